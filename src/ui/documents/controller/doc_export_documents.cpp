// Export of many documents into one folder, in the three modes: the user's
// Export, files for Copy, attachments for e-mail. Folder and document names
// come from other users: each must stay one name inside the chosen folder.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/text/shown_outside_name.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/controller/export_targets.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/main_frame_port.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace {

constexpr std::uint32_t kExportManySummary = vellumcrest_object_info::kVersionSummary;
constexpr std::uint32_t kExportManyHeaderAndSummary =
    vellumcrest_object_info::kHeaderObject | kExportManySummary;
constexpr std::int64_t kExportManyDocumentKind = 1;
constexpr int kExportManyWarning = 3;

const char* const kExportManyChooseFolderTitle = "Select export directory...";
const char* const kExportManyNoLongerExists = "One of the selected documents no longer exists.";
// The first %s takes the mode's directory word, the second its command word. The next text takes
// the same two in the same order, and the last two texts take the command word alone.
const char* const kExportManyPathTooLong =
    "Unable to build %s directory because the path was too long.\n\n%s aborted.";
const char* const kExportManyNoStructure = "Unable to build %s directory structure.\n\n%s aborted.";
const char* const kExportManyNeedsDownload =
    "%s failed.\n\nOne or more of the selected documents needs to be downloaded.";
const char* const kExportManyWriteFailed =
    "Error: Unable to write document data to file.\n\n%s will not continue.";

const char* Plural(std::size_t count)
{
    return count > 1 ? "s" : "";
}

// The newest version that is both complete and held here: 5 complete and 3 synchronized give 3,
// while 4 complete and 5 synchronized give 4.
std::uint32_t NewestLocalVersion(const vellumcrest_object_info& info)
{
    return std::min(info.get_last_complete_version_id(), info.get_last_synchronized_version_id());
}

} // namespace

// One export from the questions to the written files. Run calls Confirm, ChooseTarget, Plan for
// every document, Place for every document, and Write, in that order, and each step relies on the
// state left by the one before. It keeps references and pointers to its caller's arguments, so it
// must not outlive the ExportDocuments call that makes it.
class CDocInterface::ExportRun
{
public:
    // Whether the caller gave a folder is recorded here, before the user can pick one.
    // ChooseTarget fills target_ later, but to_path_ stays false in that case.
    ExportRun(CDocInterface& doc, ExportMode mode, const QStringList* folder_path, const QString& target,
              bool* written)
        : doc_(doc), mode_(mode), words_(WordsOf(mode)), folder_path_(folder_path), target_(target),
          written_(written), to_path_(mode == ExportMode::Export && !target.isEmpty()),
          paths_(mode == ExportMode::Copy)
    {}

    bool Run(std::vector<std::int64_t> ids);

private:
    // Steps 4 to 7: false ends the call, with handed_over when the
    // download took it over.
    bool Confirm(std::vector<std::int64_t>& ids, bool& handed_over);
    bool HandOverToDownloads(const std::vector<std::int64_t>& ids, std::uint64_t total);
    bool ChooseTarget();
    // Where a document is written below the target, its folders and name
    // as another user chose them (shown), whether any had to change and
    // whether no name could be made of them (left out).
    struct Destination
    {
        // Ends with a slash, because it starts as target_ and each folder is added with one.
        QString directory;
        QString name;
        bool changed;
        // The names as they were given, joined by slashes. They serve the notice only; no path is
        // built from them.
        std::string shown;
        bool left_out;
    };
    Destination DestinationOf(const VellumcrestDocument& document);
    // A document to write and where, before its name is claimed.
    struct Planned
    {
        std::int64_t id;
        std::uint32_t version;
        Destination destination;
    };
    // Skipped passes over one document and the run goes on. Stop ends the run before Write, so no
    // document content has been written by then, though folders may have been made.
    enum class Placed { Written, Skipped, Stop };
    // Every folder the export makes is known before the first name is
    // claimed, so a document named as a folder beside it gets a number.
    // False ends the call.
    bool Plan(std::int64_t id, std::vector<Planned>& planned);
    Placed Place(const Planned& planned, bool several);
    void LeaveOut(const Destination& destination);
    bool Write();
    void Tell(const QString& text) { doc_.Ask(text, PromptIcon::None, PromptButtons::Ok); }
    // Silent when no name was changed and no document left out, or when the session is gone.
    void TellNameChanges()
    {
        if (!name_changes_.empty() && doc_.IsSessionUp())
            Tell(vc::documents::ExportNameChangesNotice(name_changes_));
    }
    void Status(const QString& text) { doc_.ports_.frame.ShowStatusMessage(text, {}); }
    void Status(const char* text) { Status(QString::fromLatin1(text)); }

    CDocInterface& doc_;
    const ExportMode mode_;
    const ExportModeWords& words_;
    const QStringList* const folder_path_;
    QString target_;
    bool* const written_;
    const bool to_path_;
    vc::documents::ExportPathRegistry paths_;
    // These two answers hold for the rest of this run. At most one becomes true, because the
    // dialog is not shown again once either is set.
    bool yes_to_all_ = false;
    bool no_to_all_ = false;
    // The three lists grow together at the end of Place: the same index means the same document in
    // each, as WriteDocumentToDisk receives them. Never add to one alone.
    std::vector<std::int64_t> recorded_ids_;
    std::vector<std::uint32_t> recorded_versions_;
    QStringList recorded_paths_;
    // An entry without a written name stands for a document that was left out.
    std::vector<vc::documents::ExportNameChange> name_changes_;
};

// E-mail must come with a target folder and without a folder path, and a folder path, when given,
// must not be empty, since DestinationOf subtracts one from its length. Breaking either rule ends
// in VC_FATAL. As with the single export, the result tells of further work started, and files on
// disk are reported through written.
bool CDocInterface::ExportDocuments(const std::vector<std::int64_t>& ids, const QStringList* folder_path,
                                    const QString& target_folder, bool* written, ExportMode mode)
{
    if (mode == ExportMode::Email && (target_folder.isEmpty() || folder_path != nullptr))
        VC_FATAL("CDocInterface::ExportDocuments");
    // Copy is refused unless strictly online, in line with the offline_allowed value that Confirm
    // gives to the questions.
    if (mode == ExportMode::Copy && !CanStartTransaction(true))
        return false;
    if (folder_path != nullptr && folder_path->isEmpty())
        VC_FATAL("CDocInterface::ExportDocuments");
    if (IsLockedOut())
        return false;
    if (written != nullptr)
        *written = false;
    const WaitCursor wait(ports_.waits);
    ExportRun run(*this, mode, folder_path, target_folder, written);
    return run.Run(ids);
}

// Only the documents that SelectCompleteDocuments leaves in idle go on. Nothing is written until
// every document has been planned and placed, so a refusal on the way leaves no half-made set of
// files.
bool CDocInterface::ExportRun::Run(std::vector<std::int64_t> ids)
{
    std::vector<std::int64_t> idle;
    doc_.SelectCompleteDocuments(ids, idle, true, false);
    if (idle.empty())
        return false;
    // The count is taken after the selection was narrowed: two chosen documents of which one is
    // idle also end here, and the user names that one file.
    if (idle.size() == 1 && mode_ == ExportMode::Export && !to_path_)
        return doc_.ExportDocument(idle.front(), 0, nullptr, false, written_);

    bool handed_over = false;
    // When the download has taken the work over, the call reports true although this run exports
    // nothing itself.
    if (!Confirm(idle, handed_over))
        return handed_over;
    if (mode_ == ExportMode::Export)
        doc_.ports_.central.DoWarning(kExportManyWarning, nullptr);
    if (!ChooseTarget())
        return false;

    // Plan makes nothing on disk, so a document that no longer exists ends the call before any
    // folder is made.
    std::vector<Planned> planned;
    for (const std::int64_t id : idle)
        if (!Plan(id, planned))
            return false;
    for (const Planned& one : planned)
        if (Place(one, idle.size() > 1) == Placed::Stop)
            return false;
    // All documents were skipped or left out. The notice is still given, as the user would
    // otherwise not learn why no file appeared.
    if (recorded_ids_.empty()) {
        TellNameChanges();
        return false;
    }
    return Write();
}

// A true result needs both the outcome GoOn and at least one id after the questions. handed_over
// is written only for a download; the caller sets it to false beforehand.
bool CDocInterface::ExportRun::Confirm(std::vector<std::int64_t>& ids, bool& handed_over)
{
    const CopyQuestions questions{.refused_verb = "export",
                                  .gerund = words_.gerund,
                                  .participle = words_.participle,
                                  .verb = words_.verb,
                                  .cancelled = words_.cancelled,
                                  .offline_allowed = mode_ != ExportMode::Copy,
                                  .uploading_downloads = true};
    std::uint64_t total = 0;
    const QuestionOutcome outcome = doc_.AskAboutCopies(ids, questions, total);
    if (outcome == QuestionOutcome::Download)
        handed_over = HandOverToDownloads(ids, total);
    return outcome == QuestionOutcome::GoOn && !ids.empty();
}

// False when the user declines the dialog. The target has not been asked for yet at this point, so
// a user's own export is asked for its folder when the follow-up runs.
bool CDocInterface::ExportRun::HandOverToDownloads(const std::vector<std::int64_t>& ids, std::uint64_t total)
{
    const int answer = doc_.ports_.dialogs.DownloadAndCommandPrompt(
        ids.size() > 1, QString::fromLatin1(words_.participle), QString::fromLatin1(words_.command),
        !to_path_, doc_.ports_.central, total, doc_.ports_.dialog_parent);
    if (answer != kPromptOk && answer != kIdDownloadOnly)
        return false;
    const bool download_and_run = answer == kPromptOk;
    // The dialog was given !to_path_, so OK is not expected when the caller named the folder, and
    // it ends in VC_FATAL.
    if (download_and_run && to_path_)
        VC_FATAL("CDocInterface::ExportDocuments");
    FollowUps follow_ups;
    if (download_and_run) {
        auto step = std::make_unique<Action>();
        step->type = words_.follow_up_type;
        step->object_kind = kExportManyDocumentKind;
        // The step carries what ExportDocuments was called with: the ids left after the questions,
        // the folder path if there is one, and the target, which is empty for a plain export.
        step->object_ids = ids;
        if (folder_path_ != nullptr)
            step->folder_path = *folder_path_;
        step->target_folder = target_;
        follow_ups.push_back(std::move(step));
    }
    return doc_.ConfirmDownloadContent(ids, false, true, download_and_run, follow_ups);
}

// Leaves target_ ending in one added slash if it had none. Later code appends folders and names to
// it directly and cuts its length off the front of finished paths, so both would go wrong without
// the slash. The session is tested before and after the dialog, which can stay open for long.
bool CDocInterface::ExportRun::ChooseTarget()
{
    if (!doc_.IsSessionUp())
        return false;
    if (target_.isEmpty()) {
        // ExportDocuments has already refused an e-mail export without a folder, so the user is
        // never asked for one in that mode.
        if (mode_ == ExportMode::Email)
            VC_FATAL("CDocInterface::ExportDocuments");
        QString chosen;
        if (doc_.ports_.dialogs.ChooseFolder(chosen, QString::fromLatin1(kExportManyChooseFolderTitle),
                                             doc_.ports_.dialog_parent) != kPromptOk)
            return false;
        target_ = chosen;
    }
    if (target_.isEmpty() || !doc_.IsSessionUp())
        return false;
    if (!target_.endsWith(QLatin1Char('/')))
        target_ += QLatin1Char('/');
    return true;
}

CDocInterface::ExportRun::Destination
CDocInterface::ExportRun::DestinationOf(const VellumcrestDocument& document)
{
    // Folders and names come from other users: one that is no single name
    // here is changed as the single export proposes it, and the document is
    // left out when even that is no name; the rest are exported all the same.
    const std::vector<std::string>& folders = document.GetPathFolders();
    // Without a folder path no folders are made; e-mail keeps them all. With one, the selected
    // folder itself is kept: for a document in A, B, C and the selected path A, B, the first
    // folder is min(3, 2 - 1) = 1, so B/C is made below the target.
    std::size_t first_folder = folders.size();
    if (mode_ == ExportMode::Email)
        first_folder = 0;
    else if (folder_path_ != nullptr)
        first_folder = std::min(folders.size(), static_cast<std::size_t>(folder_path_->size()) - 1);
    std::vector<std::string> chosen_names(folders.begin() + static_cast<std::ptrdiff_t>(first_folder),
                                          folders.end());
    // The document's name goes last, which is how the loop below tells it from the folders.
    chosen_names.push_back(document.GetDocumentName());
    Destination destination{
        .directory = target_, .name = {}, .changed = false, .shown = {}, .left_out = false};
    // Joined before any name is judged, so the notice can show the whole path even when the loop
    // below stops early.
    for (std::size_t i = 0; i < chosen_names.size(); ++i)
        destination.shown += (i == 0 ? "" : "/") + chosen_names[i];
    for (std::size_t i = 0; i < chosen_names.size(); ++i) {
        const std::optional<vc::documents::UsableExportName> usable =
            vc::documents::UsableExportNameOf(chosen_names[i]);
        if (!usable) {
            LogMessage("CDocInterface::ExportDocuments - left out a document whose folder or name is no "
                       "file name");
            // The directory holds only the folders handled so far. It must not be used: Plan does
            // not reserve it, and Place returns before reading it.
            destination.left_out = true;
            return destination;
        }
        destination.changed = destination.changed || usable->changed;
        if (i + 1 < chosen_names.size())
            destination.directory += usable->name + QLatin1Char('/');
        else
            destination.name = usable->name;
    }
    return destination;
}

// False ends the whole export and not just this document. The user is told first, except when the
// session has gone.
bool CDocInterface::ExportRun::Plan(std::int64_t id, std::vector<Planned>& planned)
{
    vellumcrest_object_info info;
    if (!doc_.FetchObjectInfo(info, false, id, kExportManyHeaderAndSummary)) {
        Tell(QString::fromLatin1(kExportManyNoLongerExists));
        Status(words_.failed);
        return false;
    }
    if (!doc_.IsSessionUp())
        return false;
    // The header object belongs to info, so the destination is worked out while info still exists;
    // the plan keeps only copies of the names.
    const auto* document = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
    if (document == nullptr) {
        Tell(QString::fromLatin1(kExportManyNoLongerExists));
        Status(words_.failed);
        return false;
    }

    // A document left out keeps its place, so the notice names the
    // documents in the order they were chosen.
    Destination destination = DestinationOf(*document);
    if (!destination.left_out)
        paths_.ReserveFolders(target_, destination.directory);
    // The version is settled here, so Write takes the one that was newest at planning time.
    planned.push_back({.id = id, .version = NewestLocalVersion(info), .destination = std::move(destination)});
    return true;
}

void CDocInterface::ExportRun::LeaveOut(const Destination& destination)
{
    name_changes_.push_back({.shown = ShownOutsideName(destination.shown), .written = std::nullopt});
}

// Makes the folder, settles the file's path, asks about overwriting and records the document for
// Write. The content itself is written later, for all documents together.
CDocInterface::ExportRun::Placed CDocInterface::ExportRun::Place(const Planned& planned, bool several)
{
    const Destination* const destination = &planned.destination;
    if (destination->left_out) {
        LeaveOut(*destination);
        return Placed::Skipped;
    }
    const QString& directory = destination->directory;
    // A folder that cannot be made stops the whole export, unlike a single file that cannot be
    // written, which is only left out.
    if (const int error = vc::documents::MakeExportDirectory(directory); error != 0) {
        const char* text = error == ENAMETOOLONG ? kExportManyPathTooLong : kExportManyNoStructure;
        Tell(QString::asprintf(text, words_.directory_word, words_.command));
        Status(words_.failed);
        return Placed::Stop;
    }

    QString path = paths_.Claim(directory, destination->name);
    // A folder already there is no file to overwrite: the next number is.
    while (QFileInfo(path).isDir())
        path = paths_.Claim(directory, destination->name);
    // The answer for all is looked at before the dialog: after No to all the document is skipped
    // at once, and after Yes to all it goes straight on to be recorded.
    if (FileExists(path.toStdString())) {
        if (no_to_all_)
            return Placed::Skipped;
        if (!yes_to_all_) {
            const int answer =
                doc_.ports_.dialogs.ExportOverwriteConfirm(path, several, doc_.ports_.dialog_parent);
            switch (answer) {
            case kIdYes:
                // Leaves only the switch: the document is then recorded like a new one, and a
                // later existing file is asked about again.
                break;
            case kIdYesToAll:
                yes_to_all_ = true;
                break;
            case kIdNo:
                return Placed::Skipped;
            case kIdNoToAll:
                no_to_all_ = true;
                return Placed::Skipped;
            case kPromptCancel:
                Status("Export cancelled");
                return Placed::Stop;
            // No status message here, unlike Cancel, which was the user's own choice.
            case kPromptKilled:
                return Placed::Stop;
            default:
                VC_FATAL("CDocInterface::ExportDocuments");
            }
        }
    } else if (const int error = vc::documents::ProbeNewExportFile(path); error != 0) {
        // One file that cannot be written is left out; the write of the
        // others would otherwise stop at it and remove what it wrote.
        LogMessageFormat("CDocInterface::ExportDocuments - left out a document whose file cannot be written "
                         "- errno = %d",
                         error);
        LeaveOut(*destination);
        return Placed::Skipped;
    }
    // Comes after the overwrite question, so a document the user skipped does not appear in the
    // notice.
    if (destination->changed) {
        LogMessage("CDocInterface::ExportDocuments - changed a folder or document name that is no file name");
        // The part below the target, with any number added by Claim: for the target /out/ and the
        // path /out/B/plan.txt it is B/plan.txt.
        const QString written = path.mid(target_.size());
        name_changes_.push_back({.shown = ShownOutsideName(destination->shown),
                                 .written = ShownOutsideName(written.toStdString())});
    }
    recorded_ids_.push_back(planned.id);
    recorded_versions_.push_back(planned.version);
    recorded_paths_.append(path);
    return Placed::Written;
}

// Hands all recorded documents over in one call. Run comes here only with at least one, so the
// count in the status text is never 0.
bool CDocInterface::ExportRun::Write()
{
    const std::size_t count = recorded_ids_.size();
    Status(QString::asprintf(words_.writing_status, static_cast<int>(count), Plural(count)));
    bool aborted = false;
    bool needs_download = false;
    // Cleared so that a value logged after a failure does not stem from an earlier call.
    errno = 0;
    if (doc_.WriteDocumentToDisk(aborted, recorded_versions_, recorded_ids_, recorded_paths_, nullptr, false,
                                 false, nullptr, needs_download, doc_.ports_.dialog_parent)) {
        Status(QString::asprintf(words_.success_status, Plural(count)));
        if (written_ != nullptr)
            *written_ = true;
        TellNameChanges();
        // Only the user's own export marks documents as read and sends receipts, and only online.
        // Copy and e-mail end here with false although their files were written.
        if (mode_ != ExportMode::Export || !doc_.CanStartTransaction(true))
            return false;
        // Both calls must be made, so their results are joined only afterwards.
        const bool marked = doc_.MarkAsRead(recorded_ids_, kReadContent, 0);
        const bool receipts =
            doc_.SendReceipts(recorded_ids_, recorded_versions_, true, doc_.ports_.dialog_parent, 0);
        return marked || receipts;
    }
    // Saved at once, because the calls that follow may change errno before it is logged.
    const int error = errno;
    if (!doc_.IsSessionUp())
        return false;
    if (aborted) {
        Status(words_.aborted);
    } else if (needs_download) {
        // Told to the user here, while the single export treats the same answer as a contradiction
        // and ends in VC_FATAL.
        Tell(QString::asprintf(kExportManyNeedsDownload, words_.command));
    } else {
        LogMessageFormat(
            "CDocInterface::ExportDocument - WriteDocumentToDisk returned false - GetLastError = %d", error);
        Tell(QString::asprintf(kExportManyWriteFailed, words_.command));
        Status(words_.failed);
    }
    return false;
}
