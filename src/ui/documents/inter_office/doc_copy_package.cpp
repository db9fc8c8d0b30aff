// Preparing an inter-office package: every complete version of the chosen
// documents written into the package folder with its metadata trailer, and
// "documents.dat" describing them, with who last signed what in the
// descriptions (the other office cannot check our signatures, so the
// provenance travels as text). Documents still to be downloaded stop the
// package online (their downloads are offered instead) and are left out
// offline.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/inter_office/inter_office_file_names.h"
#include "ui/documents/inter_office/vellumcrest_inter_office_documents.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/main_frame_port.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr const char* kFunction = "CDocInterface::DoInterOfficeCopySend";
constexpr std::uint32_t kEveryPart = vellumcrest_object_info::kAll;
constexpr std::uint32_t kSummaryOnly = vellumcrest_object_info::kVersionSummary;
constexpr const char* kWelcomeDocumentName = "Welcome to Vellumcrest.rtf";

const char* const kSubFolders = "Do you wish to copy all sub-folders as well?";
const char* const kOfflineQuestion =
    "One or more of the selected documents is not downloaded. You cannot download these documents "
    "while you are offline.\n\nDo you wish to continue without these documents?";
const char* const kAborted = "Copy aborted";
const char* const kNeedsDownload =
    "Copy failed.\n\nOne or more of the selected documents needs to be downloaded.";
const char* const kWriteFailed = "Error: Unable to write document data to file.\n\nCopy will not continue.";
const char* const kStoreFailed = "Failed to write master copy file. Copy aborted.";

// "<text>\r\n\r\n<first><signer>, <date><second><signer>, <date>", without
// the blank line when the text is empty.
std::string WithProvenance(const std::string& text, const char* first,
                           const vellumcrest_digital_signature& first_signature, const char* second,
                           const vellumcrest_digital_signature& second_signature)
{
    // The first label follows the text directly and nothing is put between the two sentences, so a
    // caller that wants them on separate lines starts the second label with its own "\r\n", as
    // both callers here do.
    std::string extended = text;
    if (!extended.empty())
        extended += "\r\n\r\n";
    extended += first + first_signature.signer_user_name + ", " + first_signature.get_date_text();
    extended += second + second_signature.signer_user_name + ", " + second_signature.get_date_text();
    return extended;
}

// What the receiving office keeps of the user's read marks: version ids
// become positions there, and the share list is new to it.
void AdjustPrivateData(VellumcrestDocumentPrivateData& data, const vellumcrest_object_info& info,
                       const std::string& user)
{
    // The author of the last complete version counts as having read up to the current version.
    // This has to come before the loop, which looks up whatever id LastReadVersion holds by then.
    if (info.last_complete_version_creator_name == user &&
        static_cast<std::int64_t>(info.current_version_id) > data.LastReadVersion)
        data.LastReadVersion = static_cast<std::int32_t>(info.current_version_id);
    // Asked while the data still holds this office's values: the loop below rewrites
    // LastReadVersion and the last line overwrites ShareListSeen.
    const bool share_list_unread = data.IsShareListUnread(info, user);
    bool found = false;
    for (int i = 0; i < info.versions.GetSize(); ++i) {
        const vellumcrest_object_version_info* version = info.versions[i];
        if (version != nullptr && static_cast<std::int64_t>(version->version_id) == data.LastReadVersion) {
            // For id 2 at index 2 the mark becomes max(2, 3) = 3. The larger value wins, so this
            // step cannot lower the mark.
            data.LastReadVersion = std::max(data.LastReadVersion, i + 1);
            found = true;
            // Without the break the new mark could match the next version: after 2 became 3, a
            // following id 3 would match as well and push it to 4, and so on to the end.
            break;
        }
    }
    // A negative mark that matched no version is brought up to 0, nothing read; a positive one
    // that matched none stays as it is.
    if (!found && data.LastReadVersion <= 0)
        data.LastReadVersion = 0;
    data.ShareListSeen = share_list_unread ? 0 : 1;
}

// The object of the class when the snapshot holds one, taken out of it.
template <class T> std::unique_ptr<T> TakeAs(std::unique_ptr<vellumcrest_serialized_object>& object)
{
    // The type is checked before ownership moves, so an empty slot or an object of another class
    // gives null and leaves the snapshot as it was.
    if (dynamic_cast<T*>(object.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

} // namespace

// Carries one send from the chosen ids to the stored package. TakeDocument feeds one of two
// outcomes, the package with its write request or the list of downloads, and Run picks between
// them once every document has been looked at. An object serves a single run, since nothing resets
// its lists and counters.
class CDocInterface::CopyPackageRun
{
public:
    CopyPackageRun(CDocInterface& doc, const QString& folder) : doc_(doc), folder_(folder.toStdString())
    {
        if (folder_.empty() || folder_.back() != '/')
            folder_ += '/';
    }

    // The result does not tell whether a package was made: WriteAndStore returns false even after
    // storing one and reports it through done. True can come only from the download confirmation.
    bool Run(std::uint32_t scope, bool& done);

private:
    bool CollectIds(std::uint32_t scope, std::vector<std::int64_t>& ids);
    // False ends the whole operation.
    bool TakeDocument(std::int64_t id);
    void AddEntry(std::int64_t id, vellumcrest_object_info& info);
    bool IsUsersWelcomeDocument(const VellumcrestDocument& header) const;
    // True when the versions went in; false drops the entry.
    bool AddVersions(std::int64_t id, const vellumcrest_object_info& info, const std::string& name,
                     VellumcrestInterOfficeDocument& entry);
    bool HandOverToDownloads(bool several);
    bool WriteAndStore(bool& done);
    void Tell(const char* text) { doc_.Ask(QString::fromLatin1(text), PromptIcon::None, PromptButtons::Ok); }
    void Status(const QString& text) { doc_.ports_.frame.ShowStatusMessage(text, {}); }
    void Status(const char* text) { Status(QString::fromLatin1(text)); }

    CDocInterface& doc_;
    std::string folder_;
    // Initialised from doc_, so it must stay declared after it: members are set up in the order of
    // declaration.
    const std::string user_ = doc_.GetCurrentUserName().toStdString();
    VellumcrestInterOfficeDocuments package_;
    // The running number of the last version file named.
    std::uint32_t file_count_ = 0;
    // The write request, one element per version file.
    std::vector<std::int64_t> write_ids_;
    // Element k of this list and of the paths and names below belongs to element k of write_ids_.
    // AddVersions appends to all four together, and WriteAndStore stops the program if their
    // lengths differ.
    std::vector<std::uint32_t> write_versions_;
    QStringList write_paths_;
    QStringList write_names_;
    // Also the switch between the two outcomes: once it is above zero, further documents are
    // fetched as summaries, no more entries are added, and Run goes to the downloads.
    std::uint64_t download_total_ = 0;
    std::vector<std::int64_t> download_ids_;
    // Keeps the offline question to one per send, however many documents are not downloaded.
    bool offline_asked_ = false;
};

// Scope 1 takes the documents of the selected folder, 2 those in the filter tree's current filter,
// and 0 the documents selected in the view; a larger value is a programming error and fatal. The
// flag done is cleared first, so that each early return leaves it false.
bool CDocInterface::DoInterOfficeCopySend(std::uint32_t scope, const QString& folder, bool& done)
{
    done = false;
    if (scope > 2)
        VC_FATAL(kFunction);
    const WaitCursor wait(ports_.waits);
    CopyPackageRun run(*this, folder);
    return run.Run(scope, done);
}

bool CDocInterface::CopyPackageRun::Run(std::uint32_t scope, bool& done)
{
    std::vector<std::int64_t> ids;
    if (!CollectIds(scope, ids))
        return false;
    Status("Preparing to copy...");
    for (const std::int64_t id : ids)
        if (!TakeDocument(id))
            return false;
    // Up to here files have been named but not written, so turning to the downloads leaves nothing
    // to clean up in the package folder.
    if (download_total_ > 0)
        return HandOverToDownloads(ids.size() > 1);
    return WriteAndStore(done);
}

bool CDocInterface::CopyPackageRun::CollectIds(std::uint32_t scope, std::vector<std::int64_t>& ids)
{
    if (scope == 1) {
        QStringList folder_path;
        return doc_.CollectSelectedFolderDocuments(kSubFolders, ids, folder_path);
    }
    if (scope == 2) {
        const vc::shell::CHostTreeView* tree = doc_.FilterTree();
        // Without a tree the ids stay empty, and the check at the end turns that into a quiet
        // stop, the same as an empty selection.
        if (tree != nullptr)
            tree->GetObjIDsInFilter(DocFilters::kAll, ids, false);
    } else {
        doc_.View().GetSelectedObjectIDs(ids);
    }
    return !ids.empty();
}

bool CDocInterface::CopyPackageRun::TakeDocument(std::int64_t id)
{
    vellumcrest_object_info info;
    // Once a download is needed no package is written: the summary is enough.
    if (!doc_.FetchObjectInfo(info, false, id, download_total_ == 0 ? kEveryPart : kSummaryOnly))
        return false;
    // A local copy synchronized to version 3 of a document complete up to 5 lacks content and
    // cannot be packaged yet; at 5 of 5 it goes in.
    if (info.last_synchronized_version_id < info.last_complete_version_id) {
        if (doc_.IsOfflineStrict()) {
            if (!offline_asked_) {
                offline_asked_ = true;
                if (doc_.Ask(QString::fromLatin1(kOfflineQuestion), PromptIcon::Question,
                             PromptButtons::OkCancel) != PromptAnswer::Ok) {
                    Status(kAborted);
                    return false;
                }
                // The session can end while the question is open, so it is checked again before
                // any more documents are fetched.
                if (!doc_.IsSessionUp())
                    return false;
            }
            // True moves on to the next document; this one is left out of both the package and the
            // downloads.
            return true;
        }
        download_total_ += info.unsynchronized_versions_size;
        download_ids_.push_back(id);
        return true;
    }
    // After the first needed download only summaries are fetched, without the parts AddEntry
    // relies on. Entries added earlier stay in package_ but are not written.
    if (download_total_ == 0)
        AddEntry(id, info);
    return true;
}

// Builds one package entry, taking the header, metadata and private data out of the snapshot
// instead of copying them. The snapshot must not be used for those parts afterwards; AddVersions,
// called later with the same info, reads just its versions.
void CDocInterface::CopyPackageRun::AddEntry(std::int64_t id, vellumcrest_object_info& info)
{
    std::unique_ptr<VellumcrestDocument> header = TakeAs<VellumcrestDocument>(info.header_object);
    std::unique_ptr<VellumcrestDocumentMetadata> metadata =
        TakeAs<VellumcrestDocumentMetadata>(info.metadata_object);
    if (!header || !metadata || !info.has(vellumcrest_object_info::kShareList)) {
        LogMessageFormat("%s - document %lld could not be read and is left out", kFunction,
                         static_cast<long long>(id));
        return;
    }
    if (IsUsersWelcomeDocument(*header)) {
        Status("Skipping Welcome document");
        return;
    }

    auto entry = std::make_unique<VellumcrestInterOfficeDocument>();
    info.share_list.copy(entry->GetShareList());
    // A user who keeps no private data for the document has read nothing.
    std::unique_ptr<VellumcrestDocumentPrivateData> private_data =
        TakeAs<VellumcrestDocumentPrivateData>(info.private_data_object);
    if (!private_data)
        private_data = std::make_unique<VellumcrestDocumentPrivateData>();
    AdjustPrivateData(*private_data, info, user_);
    header->SetDescription(
        WithProvenance(header->GetDescription(), "Original metadata last modified: ", info.header_signature,
                       "\r\nOriginal share list last modified: ", info.share_list_signature));
    const std::string name = header->GetDocumentName();
    // AddVersions gives false only before it has queued the document's first file. Dropping the
    // entry here therefore leaves no file in the write request that the package does not name.
    if (!AddVersions(id, info, name, *entry))
        return;
    entry->SetDocument(std::move(header));
    entry->SetDocumentMetadata(std::move(metadata));
    entry->SetDocumentPrivateData(std::move(private_data));
    package_.Add(std::move(entry));
}

// Name and folder must both match, so a document of the same name kept elsewhere is copied like
// the others.
bool CDocInterface::CopyPackageRun::IsUsersWelcomeDocument(const VellumcrestDocument& header) const
{
    return header.GetDocumentName() == kWelcomeDocumentName &&
           header.GetFullPathText("\\") == doc_.GetUsersDocumentsPath().toStdString();
}

// Takes the versions in order and ends at the first one that is incomplete or has no readable
// metadata, so the entry holds an unbroken run from the first version. With the second of three
// incomplete, just the first goes in, even if the third is complete.
bool CDocInterface::CopyPackageRun::AddVersions(std::int64_t id, const vellumcrest_object_info& info,
                                                const std::string& name,
                                                VellumcrestInterOfficeDocument& entry)
{
    // The other office makes a document from its first version: without one
    // there is nothing to copy.
    if (info.versions.GetSize() == 0) {
        Status(QString::fromStdString("Document is incomplete and will be skipped: " + name));
        return false;
    }
    for (int i = 0; i < info.versions.GetSize(); ++i) {
        const vellumcrest_object_version_info* version = info.versions[i];
        if (version == nullptr || !version->complete) {
            if (i == 0) {
                Status(QString::fromStdString("Document is incomplete and will be skipped: " + name));
                return false;
            }
            Status(QString::asprintf("Document version is incomplete and will be skipped: %s, version %d",
                                     name.c_str(),
                                     version != nullptr ? static_cast<int>(version->version_id) : 0));
            return true;
        }
        const auto* stored =
            dynamic_cast<const VellumcrestDocumentVersionMetadata*>(version->metadata_object.get());
        if (stored == nullptr) {
            // Without its metadata the other office could not rebuild the
            // version, nor any delta after it.
            LogMessageFormat("%s - the metadata of version %u of document %lld could not be read; it and "
                             "the versions after it are left out",
                             kFunction, version->version_id, static_cast<long long>(id));
            // At the first version there is nothing to keep and the entry is dropped; later, the
            // versions already added stand.
            return i != 0;
        }
        // Incremented before use, so the first file is number 1. The count runs on across
        // documents, which keeps the names distinct within the package.
        const std::string file_name = InterOfficeVersionFileName(++file_count_);
        write_names_.append(QString::fromStdString(name));
        write_ids_.push_back(id);
        write_versions_.push_back(version->version_id);
        write_paths_.append(QString::fromStdString(JoinInterOfficePath(folder_, file_name)));

        // A copy, because the snapshot's version is read-only here and still owns its metadata;
        // the description and receipt flag are changed for the package alone.
        auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>(*stored);
        metadata->Description = WithProvenance(
            metadata->Description.str(), "Original version created: ", version->datastream_signature,
            "\r\nOriginal version metadata last modified: ", version->metadata_signature);
        // Nobody in the other office owes the author a receipt.
        metadata->ReceiptRequested = 0;
        // The entry keeps the relative name with its backslashes, while write_paths_ received the
        // full path with "/".
        entry.AddDocumentVersion(file_name, version->parent_version_id != 0, std::move(metadata));
    }
    return true;
}

// The argument several reflects how many documents were chosen, not how many need a download.
bool CDocInterface::CopyPackageRun::HandOverToDownloads(bool several)
{
    if (!doc_.IsOnlineStrict())
        return false;
    const int answer = doc_.ports_.dialogs.DownloadAndCommandPrompt(
        several, QStringLiteral("copied"), QStringLiteral("Copy"), false, doc_.ports_.central,
        download_total_, doc_.ports_.dialog_parent);
    // Shown whatever the answer, since this copy ends here even when the downloads go ahead.
    Status(kAborted);
    if (answer == kPromptKilled || answer == kPromptCancel)
        return false;
    // The user copies again once the downloads are done.
    FollowUps none;
    return doc_.ConfirmDownloadContent(download_ids_, false, false, false, none);
}

// Writes the version files first and "documents.dat" last, so the description is stored only after
// the files it names were written.
bool CDocInterface::CopyPackageRun::WriteAndStore(bool& done)
{
    const std::size_t count = write_ids_.size();
    if (write_versions_.size() != count || static_cast<std::size_t>(write_paths_.size()) != count ||
        static_cast<std::size_t>(write_names_.size()) != count)
        VC_FATAL(kFunction);
    bool aborted = false;
    bool needs_download = false;
    // Cleared so that the number logged after a failure is not left over from an earlier call.
    errno = 0;
    if (!doc_.WriteDocumentToDisk(aborted, write_versions_, write_ids_, write_paths_, &write_names_, true,
                                  true, nullptr, needs_download, doc_.ports_.dialog_parent)) {
        // Saved at once, because the calls that follow may change errno before it is logged.
        const int error = errno;
        // The session ended under the dialog: nobody is left to tell.
        if (!doc_.IsSessionUp())
            return false;
        if (aborted) {
            Status(kAborted);
        } else if (needs_download) {
            Tell(kNeedsDownload);
        } else {
            LogMessageFormat("CDocInterface::DoInterofficeCopySend - WriteDocumentToDisk returned false - "
                             "GetLastError = %d",
                             error);
            Tell(kWriteFailed);
            Status("Copy failed");
        }
        return false;
    }

    if (!package_.StoreToFile(folder_)) {
        Tell(kStoreFailed);
        if (doc_.IsSessionUp()) {
            Status(kAborted);
            // Without a stored description the version files are of no use to the other office, so
            // those just written are wiped.
            doc_.ports_.folders.DeleteFilesSecurely(write_paths_, false);
        }
        return false;
    }
    Status("Copy preparation complete");
    done = true;
    return false;
}
