// Archive: the versions written into a fresh temporary folder and handed to
// the archive wizard; the folder is wiped once the wizard has ended, unless
// the session closed it from outside (the session's end then wipes the
// temporary folder).
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/text/shown_outside_name.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/controller/export_targets.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/ports/archive_request.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/main_frame_port.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr std::uint32_t kArchiveSummary = vellumcrest_object_info::kVersionSummary;
constexpr std::uint32_t kArchiveHeaderAndSummary = vellumcrest_object_info::kHeaderObject | kArchiveSummary;
constexpr std::int64_t kArchiveDocumentKind = 1;
constexpr std::int32_t kArchiveStep = 38;
constexpr CopyQuestions kArchiveQuestions{.refused_verb = "archive",
                                          .gerund = "archiving",
                                          .participle = "archived",
                                          .verb = "archive",
                                          .cancelled = "Archive cancelled",
                                          .offline_allowed = true,
                                          // What a version still on its way up lacks here is no download.
                                          .uploading_downloads = false};

const char* const kArchiveNoLongerExists = "One of the selected documents no longer exists.";
const char* const kArchiveNeedsDownload =
    "Archive failed.\n\nOne or more of the selected documents needs to be "
    "downloaded.";
const char* const kArchiveWriteFailed =
    "Error: Unable to write document data to file.\n\nArchive will not continue.";
const char* const kArchiveFailed = "Archive failed";

} // namespace

// One call of ArchiveDocuments. Run settles which documents go, Prepare makes the folder and the
// names, and WriteAndArchive writes the files and opens the wizard. The lists filled by Prepare
// are not cleared between steps, so an object serves one run only.
class CDocInterface::ArchiveRun
{
public:
    ArchiveRun(CDocInterface& doc, QWidget* parent, bool no_prompt)
        : doc_(doc), parent_(parent), no_prompt_(no_prompt)
    {}

    // Takes ids by value, since the steps thin the list out and the caller's must stay as it is.
    bool Run(std::vector<std::int64_t> ids, std::uint32_t version);

private:
    // Steps 3 to 5: false ends the call, with handed_over when the download
    // took it over.
    bool Confirm(std::vector<std::int64_t>& ids, bool& handed_over);
    bool HandOverToDownloads(const std::vector<std::int64_t>& ids, std::uint64_t total);
    // Leaves out of ids each document no file name can be made for.
    bool Prepare(std::vector<std::int64_t>& ids, std::uint32_t version);
    bool WriteAndArchive(const std::vector<std::int64_t>& ids);
    void Tell(const char* text) { doc_.Ask(QString::fromLatin1(text), PromptIcon::None, PromptButtons::Ok); }
    // Silent when every name was kept, or when the session has ended and no message can be shown
    // for it.
    void TellNameChanges()
    {
        if (!name_changes_.empty() && doc_.IsSessionUp())
            doc_.Ask(vc::documents::ExportNameChangesNotice(name_changes_), PromptIcon::None,
                     PromptButtons::Ok);
    }
    void Status(const char* text) { doc_.ports_.frame.ShowStatusMessage(QString::fromLatin1(text), {}); }

    CDocInterface& doc_;
    QWidget* const parent_;
    const bool no_prompt_;
    QString folder_;
    // versions_ and paths_ run parallel to the ids that Prepare leaves: the same index means the
    // same document in all three.
    std::vector<std::uint32_t> versions_;
    QStringList paths_;
    // An entry without a written name stands for a document that was left out.
    std::vector<vc::documents::ExportNameChange> name_changes_;
};

// The result does not say whether an archive was made. It is true when the download took the call
// over, or when marking as read or sending receipts succeeded after the wizard; a finished archive
// with neither gives false.
bool CDocInterface::ArchiveDocuments(const std::vector<std::int64_t>& ids, std::int32_t version,
                                     QWidget* parent, bool no_prompt)
{
    if (IsLockedOut())
        return false;
    const WaitCursor wait(ports_.waits);
    ArchiveRun run(*this, parent != nullptr ? parent : ports_.dialog_parent, no_prompt);
    // Must come before the cast below, which would turn -1 into version 4294967295.
    if (version < 0)
        return false;
    return run.Run(ids, static_cast<std::uint32_t>(version));
}

bool CDocInterface::ArchiveRun::Run(std::vector<std::int64_t> ids, std::uint32_t version)
{
    // A given version belongs to a single document and skips the selection and the questions; 0
    // lets Prepare choose a version for each document.
    if (version != 0) {
        if (ids.size() != 1)
            VC_FATAL("CDocInterface::ArchiveDocuments");
        vellumcrest_object_info info;
        if (!doc_.FetchObjectInfo(info, false, ids.front(), kArchiveSummary))
            return false;
        // The versions dialog offers versions it lists; one not held here
        // ends the call without a word.
        if (info.get_last_synchronized_version_id() < version ||
            info.get_last_complete_version_id() < version)
            return false;
    } else {
        std::vector<std::int64_t> idle;
        doc_.SelectCompleteDocuments(ids, idle, true, false);
        ids = std::move(idle);
        bool handed_over = false;
        // When Confirm says no, handed_over tells a download that took over (true) from a plain
        // stop (false).
        if (!Confirm(ids, handed_over))
            return handed_over;
    }
    if (ids.empty() || !Prepare(ids, version))
        return false;
    return WriteAndArchive(ids);
}

bool CDocInterface::ArchiveRun::Confirm(std::vector<std::int64_t>& ids, bool& handed_over)
{
    std::uint64_t total = 0;
    const QuestionOutcome outcome = doc_.AskAboutCopies(ids, kArchiveQuestions, total);
    // With no_prompt_ the download is not offered, and the call ends with false.
    if (outcome == QuestionOutcome::Download && !no_prompt_)
        handed_over = HandOverToDownloads(ids, total);
    return outcome == QuestionOutcome::GoOn;
}

// The answer Ok downloads and then archives, kIdDownloadOnly only downloads, and any other answer
// ends the call.
bool CDocInterface::ArchiveRun::HandOverToDownloads(const std::vector<std::int64_t>& ids, std::uint64_t total)
{
    const int answer = doc_.ports_.dialogs.DownloadAndCommandPrompt(
        ids.size() > 1, QStringLiteral("archived"), QStringLiteral("Archive"), true, doc_.ports_.central,
        total, doc_.ports_.dialog_parent);
    if (answer != kPromptOk && answer != kIdDownloadOnly)
        return false;
    const bool download_and_archive = answer == kPromptOk;
    FollowUps follow_ups;
    // The follow-up carries the ids as they stand after the questions, and version 0, which
    // ArchiveDocuments reads as no particular version. For a download alone the list stays empty.
    if (download_and_archive) {
        auto step = std::make_unique<Action>();
        step->type = kArchiveStep;
        step->object_kind = kArchiveDocumentKind;
        step->object_ids = ids;
        step->version_numbers = {0};
        follow_ups.push_back(std::move(step));
    }
    return doc_.ConfirmDownloadContent(ids, false, true, download_and_archive, follow_ups);
}

bool CDocInterface::ArchiveRun::Prepare(std::vector<std::int64_t>& ids, std::uint32_t version)
{
    // The folder comes first because the names are claimed inside it. From here on, each failing
    // return of this method has to wipe it.
    folder_ = doc_.ports_.folders.MakeUniqueTempSubdir();
    if (folder_.isEmpty())
        return false;
    Status("Preparing documents for archiving...");
    // Documents of one name keep apart inside the one folder.
    vc::documents::ExportPathRegistry names(false);
    // Collects the ids that did get a path, so that ids still matches paths_ and versions_ when a
    // document is left out.
    std::vector<std::int64_t> named;
    for (const std::int64_t id : ids) {
        vellumcrest_object_info info;
        const VellumcrestDocument* document = nullptr;
        if (doc_.FetchObjectInfo(info, false, id, kArchiveHeaderAndSummary))
            document = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
        // A document that cannot be read ends the whole archive, unlike an unusable name, which
        // costs only that document.
        if (document == nullptr) {
            Tell(kArchiveNoLongerExists);
            Status(kArchiveFailed);
            doc_.ports_.folders.DeleteAllTempFiles(folder_);
            return false;
        }
        // A name another user chose that is no file name here is changed
        // as the folder export changes it, or the document left out; the
        // rest are archived all the same.
        const std::string chosen = document->GetDocumentName();
        const std::optional<vc::documents::UsableExportName> usable =
            vc::documents::UsableExportNameOf(chosen);
        if (!usable) {
            LogMessage("CDocInterface::ArchiveDocuments - left out a document whose name is no file name");
            name_changes_.push_back({.shown = ShownOutsideName(chosen), .written = std::nullopt});
            continue;
        }
        const QString path = names.Claim(folder_, usable->name);
        if (usable->changed) {
            LogMessage("CDocInterface::ArchiveDocuments - changed a document name that is no file name");
            // The name reported is taken from the claimed path, not from usable->name, because
            // Claim may have altered it again to keep equal names apart.
            name_changes_.push_back({.shown = ShownOutsideName(chosen),
                                     .written = ShownOutsideName(path.mid(folder_.size()).toStdString())});
        }
        named.push_back(id);
        paths_.append(path);
        // The newest version that is both complete and held here: last complete 5 and last
        // synchronized 3 give 3. A version asked for is used as it is, since Run has already
        // checked it against both numbers.
        versions_.push_back(version != 0 ? version
                                         : std::min(info.get_last_complete_version_id(),
                                                    info.get_last_synchronized_version_id()));
    }
    ids = std::move(named);
    // Every document was left out: the user still learns why, and no wizard opens.
    if (ids.empty()) {
        TellNameChanges();
        doc_.ports_.folders.DeleteAllTempFiles(folder_);
        return false;
    }
    return true;
}

bool CDocInterface::ArchiveRun::WriteAndArchive(const std::vector<std::int64_t>& ids)
{
    bool aborted = false;
    bool needs_download = false;
    // Cleared so that the value logged below cannot be left over from an earlier call.
    errno = 0;
    if (!doc_.WriteDocumentToDisk(aborted, versions_, ids, paths_, nullptr, false, true, nullptr,
                                  needs_download, parent_)) {
        // Saved at once, because the session check and the wiping of the folder may change errno.
        const int error = errno;
        if (!doc_.IsSessionUp())
            return false;
        doc_.ports_.folders.DeleteAllTempFiles(folder_);
        // An abort shows only a status, a missing download only a message; just the remaining case
        // is logged as a write error.
        if (aborted) {
            Status("Archive aborted");
        } else if (needs_download) {
            Tell(kArchiveNeedsDownload);
        } else {
            LogMessageFormat(
                "CDocInterface::ArchiveDocument - WriteDocumentToDisk returned false - GetLastError = %d",
                error);
            Tell(kArchiveWriteFailed);
            Status(kArchiveFailed);
        }
        return false;
    }

    Status("Archive preparation complete");
    ArchiveRequest request{&doc_, paths_, folder_, doc_.GetCurrentUserName(), parent_};
    // The wizard works on the files in folder_, so the folder may be wiped only after this call
    // has returned.
    if (doc_.ports_.dialogs.ArchiveWizard(request) == kPromptKilled)
        return false;
    doc_.ports_.folders.DeleteAllTempFiles(folder_);
    TellNameChanges();
    // With no_prompt_ the documents are neither marked as read nor receipted, even though they
    // were archived.
    if (!doc_.CanStartTransaction(true) || no_prompt_)
        return false;
    // Two separate statements on purpose: joined in one || expression, a successful marking would
    // keep the receipts from being sent.
    const bool marked = doc_.MarkAsRead(ids, kReadContent, 0);
    const bool receipts = doc_.SendReceipts(ids, versions_, true, parent_, 0);
    return marked || receipts;
}
