// View and Edit: a document opened in its application from a work file.
// View writes (or reuses) a read-only copy of the newest version; Edit
// checks the document out first and opens a writable copy whose changes a
// later check-in uploads. Both may first prepare the read-only work files of
// the folder's other documents, and both stop at file types the user has
// not trusted.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/shell/file_types.h"
#include "ui/components/shell/launch_native_app.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/secure_delete/rename_no_replace.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Runs one View or Edit command as a chain of steps, each of which can end it early. The steps
// share a snapshot of the document, the path of the work file, a flag saying whether that file
// must be written, and the result to return. Where a lock, a download or the preparation of other
// documents has to come first, the command queues an action with its own step number and arguments
// and ends. Otherwise it checks the file type, settles on a work file, writes it if needed,
// records it in the state object and opens it.
constexpr std::int32_t kViewStep = 35;
constexpr std::int32_t kEditStep = 36;
constexpr std::int64_t kDocumentKind = 1;
constexpr int kEditWarning = 0;
constexpr int kViewWarning = 1;
constexpr int kOptionsCommand = 10;

// Used for the first fetch and for the one after the automatic preparation, so that later steps
// find the same parts filled in either way.
constexpr std::uint32_t kSummaryHeaderLock = vellumcrest_object_info::kVersionSummary |
                                             vellumcrest_object_info::kHeaderObject |
                                             vellumcrest_object_info::kLock;

const char* const kUploadingQuestion =
    "This document currently has a new version being uploaded to the server "
    "that is not yet complete.\nThe version you will be viewing is the last "
    "complete version.\n\nDo you wish to continue?";
const char* const kNothingDownloaded = "This document has no complete version downloaded.\nPlease connect in "
                                       "online mode, download, and try again.";
const char* const kOlderDownloadQuestion =
    "This document does not have its newest version downloaded and so that version cannot be viewed.\n\n"
    "Do you wish to instead view the most recent version that you have downloaded?";
const char* const kEditNotDownloaded = "You cannot edit this document because it is not downloaded.\nPlease "
                                       "connect in online mode, download, and try again.";
const char* const kEditingCannotView = "You are currently editing this document, so you cannot open it for "
                                       "viewing.\n\nPlease use the 'Edit' command to work with the document.";
const char* const kCloseToDetermine = "It must be closed in order to determine its status.";
const char* const kCloseToRename = "It must be closed in order to rename the file on disk.";
const char* const kChangedOnDisk = "This document has changed on disk, do you wish to abort the changes?";
const char* const kMoveFailed = "Failed to move file to new name.";
const char* const kOverwriteQuestion = "A file with the name of the selected document already exists on "
                                       "disk.\n\nDo you wish to overwrite this file?";
const char* const kNeedsDownload = "Document needs to be downloaded.";
const char* const kBeingTransferred =
    "This document is currently being transferred, so it cannot be %1 now.\n"
    "Please wait until the transfer is complete and try again.";
const char* const kWriteFailedHead = "Error: Unable to write document data to file for the following "
                                     "document:\n\n";
const char* const kUnableToOpen = "Unable to open application.\n\nIf you have the file already open, use it, "
                                  "or close it and try again.\n\nThis may also be caused by a document which "
                                  "is not valid for its file type.";
// The desktop said it has no application for the file's type: the file is
// fine and open nowhere, so the person needs an application, not a hint to
// close the file.
const char* const kNoApplication = "There is no application on this desktop for files of the type %1.\n\n"
                                   "The document was written correctly to its work file:\n\n%2\n\n"
                                   "Install an application for this type, or open the work file with a "
                                   "program of your choice.";

// What differs between the two commands.
struct CommandTexts
{
    // Goes into the queued action that runs the same command again after a download or a
    // preparation.
    std::int32_t step;
    int warning;
    // Lower case because it is also set into the middle of a sentence, as in "cannot be viewed
    // now".
    const char* participle;
    const char* verb;
    const char* aborted;
    const char* failed;
    const char* will_not_continue;
    const char* write_log_line;
    const char* launch_log_line;
    const char* function;
};

constexpr CommandTexts kViewTexts{kViewStep,
                                  kViewWarning,
                                  "viewed",
                                  "View",
                                  "View aborted",
                                  "View failed",
                                  "View will not continue.",
                                  "CDocInterface::ViewDocument - WriteDocumentToDisk returned false",
                                  "CDocInterface::ViewDocument - LaunchNativeApp returned false",
                                  "CDocInterface::ViewDocument"};
constexpr CommandTexts kEditTexts{kEditStep,
                                  kEditWarning,
                                  "edited",
                                  "Edit",
                                  "Edit aborted",
                                  "Edit failed",
                                  "Edit will not continue.",
                                  "CDocInterface::EditDocument - WriteDocumentToDisk returned false",
                                  "CDocInterface::EditDocument - LaunchNativeApp returned false",
                                  "CDocInterface::EditDocument"};

// Types that run code or change the system when opened: the user can never
// trust them from the prompt, however sure they are.
constexpr std::array<const char*, 40> kNeverTrustedExtensions = {
    "exe", "com", "vbs", "pps", "bat", "pif", "js",  "shs", "scr", "chm", "dll", "hta", "bas", "lnk",
    "isn", "ade", "adp", "cmd", "cpl", "crt", "hlp", "inf", "ins", "isp", "jse", "mdb", "mde", "msc",
    "msi", "msp", "mst", "pcd", "reg", "sct", "url", "vb",  "vbe", "wsc", "wsf", "wsh"};

// Keeps the order of the path, since the names serve both to find the folder's node in the tree
// and to build the name of the work file.
QStringList FolderNamesOfDocument(const VellumcrestDocument& document)
{
    QStringList names;
    for (const std::string& folder : document.GetPathFolders())
        names.append(QString::fromStdString(folder));
    return names;
}

// The owner ties the step to other requests: the lock and its edit step share one, while the step
// after a download is made with owner 0. The two flags travel in the view arguments, so that the
// later run keeps the user's choice of Open With.
std::unique_ptr<Action> MakeCommandStep(std::int32_t step, std::uint32_t owner, std::int64_t id, bool with,
                                        bool skip_auto_work)
{
    auto action = std::make_unique<Action>();
    action->type = step;
    action->owner_id = owner;
    action->object_kind = kDocumentKind;
    action->object_ids = {id};
    action->view_argument_1 = with;
    action->view_argument_2 = skip_auto_work;
    return action;
}

} // namespace

// Expects the extension without its dot and ignores case, so "EXE" matches "exe". An empty
// extension matches nothing and can still be offered for trust.
bool CDocInterface::IsNeverTrustedExtension(const QString& extension)
{
    return std::any_of(
        kNeverTrustedExtensions.begin(), kNeverTrustedExtensions.end(),
        [&](const char* never) { return extension.compare(QLatin1String(never), Qt::CaseInsensitive) == 0; });
}

// One run of View or Edit over one document.
class CDocInterface::ViewEditRun
{
public:
    ViewEditRun(CDocInterface& doc, std::int64_t id, bool edit, bool with, bool skip_auto_work)
        : doc_(doc), id_(id), edit_(edit), with_(with), skip_auto_work_(skip_auto_work),
          texts_(edit ? kEditTexts : kViewTexts)
    {}

    bool Run();

private:
    // End makes Run stop; what it then returns is result_, except after Write, where it is false.
    enum class Next { GoOn, End };

    // Steps 1 to 3 of View and of Edit: false ends with result_.
    bool CheckView();
    // Returning false need not mean failure: when a lock or a download was queued, result_ is
    // already true.
    bool CheckEdit();
    bool QueueLockAndEdit();
    bool DownloadPrompt();
    Next PrepareAutomaticWorkFiles();
    Next CheckFileType();
    Next ChooseViewFile();
    Next ChooseEditFile();
    Next MoveToWorkingName();
    bool MakeWorkingPath(QString& path);
    bool IsBeingTransferred() const;
    Next Write();
    void MarkAndOpen();
    PromptAnswer Ask(const char* text, PromptIcon icon, PromptButtons buttons)
    {
        return doc_.Ask(QString::fromLatin1(text), icon, buttons);
    }
    // Cast anew from info_ at each call rather than kept, because a second fetch may replace the
    // header. Null when there is no header or it is not a document's.
    const VellumcrestDocument* Document() const
    {
        return dynamic_cast<const VellumcrestDocument*>(info_.get_header_object());
    }
    QString DocumentName() const
    {
        const VellumcrestDocument* document = Document();
        return document != nullptr ? QString::fromStdString(document->GetDocumentName()) : QString();
    }

    CDocInterface& doc_;
    const std::int64_t id_;
    const bool edit_;
    // Not const like its neighbours: choosing Open With at the file type prompt turns it on for
    // the rest of the run.
    bool with_;
    const bool skip_auto_work_;
    // Refers to one of the two constants at namespace scope, which outlive the run.
    const CommandTexts& texts_;
    vellumcrest_object_info info_;
    // Starts as false, so a step that just ends the run reports that nothing was started. Steps
    // that queue the command for later, or export instead, set it first.
    bool result_ = false;
    // The work file to open, and whether it must be written first.
    QString path_;
    // Set by the step that chooses the work file. Left false, it means the file at path_ is opened
    // as it stands, which is what preserves a user's edits.
    bool write_ = false;
    bool written_ = false;
    // Meaningful only once written_ is true; the receipts name this version.
    std::uint32_t written_version_ = 0;
};

bool CDocInterface::ViewDocument(std::int64_t id, bool with, bool skip_auto_work)
{
    ViewEditRun run(*this, id, false, with, skip_auto_work);
    return run.Run();
}

bool CDocInterface::EditDocument(std::int64_t id, bool with, bool skip_auto_work)
{
    ViewEditRun run(*this, id, true, with, skip_auto_work);
    return run.Run();
}

// The order matters: the lock and download checks come before the prompts, and nothing of this
// document's work file is touched before the type and the warning are settled.
bool CDocInterface::ViewEditRun::Run()
{
    if (doc_.IsLockedOut() || !doc_.HasStateObject())
        return false;
    if (!doc_.FetchObjectInfo(info_, false, id_, kSummaryHeaderLock))
        return false;
    // Later steps dereference Document() without a test of their own, so a header that is missing
    // or of another kind has to stop the run here.
    if (Document() == nullptr) {
        LogMessageFormat("CDocInterface::%s: document %lld has no readable header",
                         edit_ ? "EditDocument" : "ViewDocument", static_cast<long long>(id_));
        return false;
    }
    if (!(edit_ ? CheckEdit() : CheckView()))
        return result_;
    if (PrepareAutomaticWorkFiles() == Next::End)
        return result_;
    if (CheckFileType() == Next::End)
        return result_;
    doc_.ports_.central.DoWarning(texts_.warning, doc_.ports_.dialog_parent);
    // The warning may have waited on the user, so the connection is looked at again before any
    // file is chosen or deleted.
    if (doc_.ports_.frame.IsDisconnected(false))
        return false;
    if ((edit_ ? ChooseEditFile() : ChooseViewFile()) == Next::End)
        return result_;
    if (write_ && Write() == Next::End)
        return false;
    MarkAndOpen();
    return result_;
}

bool CDocInterface::ViewEditRun::CheckView()
{
    // Ends without a message: a locally locked document belongs to Edit, one in transfer has no
    // settled content, and without a complete version there is nothing to show.
    if (info_.get_is_locked_locally() || info_.get_is_synchronizing() || info_.get_is_uploading() ||
        info_.get_last_complete_version_id() == 0)
        return false;
    const QuestionOutcome outcome =
        doc_.AskAboutVersions(info_, {kUploadingQuestion, kNothingDownloaded, kOlderDownloadQuestion});
    // Only Download and GoOn lead anywhere. Any other outcome leaves result_ false and ends the
    // command.
    if (outcome == QuestionOutcome::Download)
        result_ = DownloadPrompt();
    return outcome == QuestionOutcome::GoOn;
}

bool CDocInterface::ViewEditRun::CheckEdit()
{
    if (!doc_.CanEdit(info_, true))
        return false;
    // Without the local lock this run only queues the lock and a second edit step. That later run
    // finds the lock in place and passes this test.
    if (!info_.get_is_locked_locally()) {
        result_ = QueueLockAndEdit();
        return false;
    }
    // Unlike View, Edit does not fall back on an older downloaded version. Online it offers the
    // download, and otherwise it can only tell the user to connect.
    if (info_.get_is_unsynchronized()) {
        if (doc_.IsOnlineStrict()) {
            result_ = DownloadPrompt();
        } else {
            Ask(kEditNotDownloaded, PromptIcon::Information, PromptButtons::Ok);
        }
        return false;
    }
    return true;
}

bool CDocInterface::ViewEditRun::QueueLockAndEdit()
{
    // The edit step runs only once the lock is granted: a refused lock
    // drops it with the rest of the owner's requests.
    vc::shell::ActionPump& pump = doc_.ports_.central.Pump();
    const std::uint32_t owner = pump.NewOwnerID();
    auto lock = std::make_unique<Action>();
    lock->SetLock(owner, kDocumentKind, {id_});
    lock->start_text = QStringLiteral("Locking document...");
    lock->completion_text = QStringLiteral("Document lock complete");
    if (!pump.EnqueueAction(std::move(lock), true))
        return false;
    // Queued second and under the lock's owner. If it cannot be queued, the lock request is failed
    // as well, since a lock without the edit would leave the document checked out for nothing. The
    // pump message is posted only after both are in.
    if (!pump.EnqueueAction(MakeCommandStep(kEditStep, owner, id_, with_, false), true)) {
        pump.OwnerFailed(owner);
        return false;
    }
    pump.PostPumpActions();
    return true;
}

bool CDocInterface::ViewEditRun::DownloadPrompt()
{
    const int answer = doc_.ports_.dialogs.DownloadAndCommandPrompt(
        false, QString::fromLatin1(texts_.participle), QString::fromLatin1(texts_.verb), true,
        doc_.ports_.central, info_.get_unsynchronized_versions_size(), doc_.ports_.dialog_parent);
    // Both accepted answers start a download; any other, closing the prompt included, ends the
    // command with nothing queued.
    if (answer != kPromptOk && answer != kIdDownloadOnly)
        return false;
    const bool download_and_run = answer == kPromptOk;
    // Stays empty for a download only. For download and run it holds one step that repeats this
    // command, with automatic preparation still allowed, since none has taken place yet.
    FollowUps continuations;
    if (download_and_run)
        continuations.push_back(MakeCommandStep(texts_.step, 0, id_, with_, false));
    // Only a download the user waits for keeps the window busy.
    return doc_.ConfirmDownloadContent({id_}, false, true, download_and_run, continuations);
}

CDocInterface::ViewEditRun::Next CDocInterface::ViewEditRun::PrepareAutomaticWorkFiles()
{
    // Set on the step queued further down. Without it, the run that follows a preparation could
    // ask about the level and start preparing again.
    if (skip_auto_work_)
        return Next::GoOn;
    std::uint32_t level = doc_.ports_.central.GetUserOptions().Items().automatic_work_files;
    // Level 3 means ask each time. The answer must be 0, 1 or 2 and serves this run only; the
    // stored option is not changed here.
    if (level == 3) {
        int chosen = -1;
        const int answer =
            doc_.ports_.dialogs.OptionAutoWorkChoice(doc_.ports_.central, chosen, doc_.ports_.dialog_parent);
        if (answer == kPromptCancel || answer == kPromptKilled)
            return Next::End;
        if (chosen < 0 || chosen > 2)
            VC_FATAL_TEXT("CDocInterface::ViewDocument", "the automatic work files prompt chose no level");
        level = static_cast<std::uint32_t>(chosen);
    }
    if (level != 1 && level != 2) {
        // A level this program does not know came with the stored options:
        // the command goes on without preparing anything.
        if (level != 0)
            LogMessageFormat("CDocInterface: unknown automatic work files level %u", level);
        return Next::GoOn;
    }

    std::vector<std::int64_t> ids;
    // The tree can be absent and the folder may not be found in it. Either way the list stays
    // empty and the command goes on without preparing anything.
    const CFolderTree* tree = doc_.ports_.folder_tree ? doc_.ports_.folder_tree() : nullptr;
    FolderTreeNode* node = nullptr;
    QTreeWidgetItem* item = nullptr;
    if (tree != nullptr && tree->FindPath(FolderNamesOfDocument(*Document()), &item, &node) &&
        node != nullptr)
        node->GetObjIDs(ids, level == 2);
    CDocState& state = doc_.GetStateObject();
    // Runs backwards so that erasing does not shift entries still to be visited: after entry 2 of
    // five is removed, entries 1 and 0 are where they were. What remains are the documents that
    // have no work file yet.
    for (std::size_t i = ids.size(); i-- > 0;) {
        std::string file;
        if (state.GetWorkFilename(ids[i], file))
            ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (ids.empty())
        return Next::GoOn;
    vc::shell::ActionPump& pump = doc_.ports_.central.Pump();
    auto continuation = MakeCommandStep(texts_.step, pump.NewOwnerID(), id_, with_, true);
    // True means the preparation took over the continuation, so this run ends as a success and the
    // queued step opens the document. On false the run carries on itself, provided the session is
    // still up and the document can be fetched again.
    if (doc_.WorkWithDocuments(ids, std::move(continuation))) {
        result_ = true;
        return Next::End;
    }
    if (!doc_.IsSessionUp())
        return Next::End;
    // The preparation may have changed what the engine knows of the document.
    if (!doc_.FetchObjectInfo(info_, true, id_, kSummaryHeaderLock) || Document() == nullptr)
        return Next::End;
    return Next::GoOn;
}

CDocInterface::ViewEditRun::Next CDocInterface::ViewEditRun::CheckFileType()
{
    // With Open With the user picks the program, so trust in the type is not asked about.
    if (with_)
        return Next::GoOn;
    const QString name = DocumentName();
    vc::shell::CentralInterface& central = doc_.ports_.central;
    if (central.GetUserOptions().IsTrustedFileType(name.toStdString()))
        return Next::GoOn;
    // Only the last part counts: "notes.tar.gz" gives "gz", while a name without a dot or ending
    // in one gives an empty extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    // Trusting a type changes the stored options, which needs an unlocked, online window with no
    // transaction running. The prompt still appears when this is false, without that choice.
    const bool offer_trust = !IsNeverTrustedExtension(extension) && !doc_.ports_.frame.IsLockedOut() &&
                             central.IsOnline() && !doc_.ports_.frame.IsTransactionRunning();
    const int answer = doc_.ports_.dialogs.UntrustedFile(extension, offer_trust, doc_.ports_.dialog_parent);
    switch (answer) {
    case kIdMakeTrusted: {
        if (!offer_trust)
            VC_FATAL_TEXT("CDocInterface::ViewDocument", "Make Trusted chosen where it was not offered");
        // The prompt's loop ran on: a request sent meanwhile, or a session
        // that went, now keeps the options unchanged. The user still asked to
        // open the file, so it opens once, its type as untrusted as before.
        if (!central.IsCommandEnabled(kOptionsCommand)) {
            LogMessageFormat("CDocInterface::%s: the options cannot be changed now, the type \"%s\" stays "
                             "untrusted",
                             edit_ ? "EditDocument" : "ViewDocument", extension.toStdString().c_str());
            return Next::GoOn;
        }
        // The current options are copied and the extension is added to the copy, which is then
        // handed to the pump; the options in use are not edited in place.
        auto options = std::make_unique<COptions>(central.GetUserOptions());
        options->AddTrustedExtension(extension.toStdString());
        // Owner 0: the options go first and the pump message is posted.
        central.Pump().UpdateUserOptions(std::move(options), 0);
        return Next::GoOn;
    }
    case kIdOpenWith:
        with_ = true;
        return Next::GoOn;
    case kIdExport:
        // Exporting replaces opening: the run ends here and the command returns what the export
        // returned.
        result_ = doc_.ExportDocument(id_, 0, nullptr, false, nullptr);
        return Next::End;
    case kPromptCancel:
    case kPromptKilled:
        return Next::End;
    default:
        VC_FATAL_TEXT("CDocInterface::ViewDocument", "unexpected unsafe file type prompt result");
    }
}

// Built from the document's present name and folders, so after a rename or a move it differs from
// the path recorded earlier. On false, the callers end the command.
bool CDocInterface::ViewEditRun::MakeWorkingPath(QString& path)
{
    const VellumcrestDocument& document = *Document();
    return doc_.ports_.central.CreateWorkingFileName(path, QString::fromStdString(document.GetDocumentName()),
                                                     FolderNamesOfDocument(document));
}

// Tells four cases apart: no recorded work file, a recorded edit copy, a record whose file is
// gone, and a viewing copy on disk. Only the last can be reused, and only after it has been
// compared with what was written.
CDocInterface::ViewEditRun::Next CDocInterface::ViewEditRun::ChooseViewFile()
{
    CDocState& state = doc_.GetStateObject();
    std::uint32_t stored_version = 0;
    bool locked = false;
    std::string file;
    if (!state.GetWorkInfo(id_, stored_version, locked, file)) {
        if (!MakeWorkingPath(path_))
            return Next::End;
        // A file at this path with no record is not known to be the program's own copy, so it is
        // overwritten only on an explicit yes.
        if (FileExists(path_.toStdString()) &&
            Ask(kOverwriteQuestion, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
            return Next::End;
        write_ = true;
        return doc_.IsSessionUp() ? Next::GoOn : Next::End;
    }
    if (locked) {
        Ask(kEditingCannotView, PromptIcon::Warning, PromptButtons::Ok);
        return Next::End;
    }
    path_ = QString::fromStdString(file);
    // The stale record goes before the new copy is written, and the display is refreshed to match.
    // The copy is written to the recorded path, not to a newly made one.
    if (!FileExists(file)) {
        state.RemoveWork(id_);
        doc_.DisplayDocument(id_);
        write_ = true;
        return Next::GoOn;
    }
    const QString reason = QString::fromLatin1(kCloseToDetermine);
    bool cancelled = false;
    if (!doc_.CanOpenFile(kOpenRead, path_, &reason, &cancelled, doc_.ports_.dialog_parent))
        return Next::End;

    // The copy may hold the user's changes, read-only or not (an editor may
    // lift the mark to save and put it back): it is compared with what was
    // written.
    bool keep_changed = false;
    // Takes the cancel flag too, so a cancelled comparison must be tested before its result is
    // believed.
    const bool changed = state.IsWorkFileChanged(id_, cancelled);
    if (cancelled || !doc_.IsSessionUp())
        return Next::End;
    // An unchanged copy gets its read-only mark again in case it was lifted. Failing to set it is
    // logged and does not stop the viewing.
    if (!changed) {
        if (!SetFileReadOnly(file, true))
            LogMessageFormat("CDocInterface::ViewDocument: the work file could not be made read-only - %s",
                             file.c_str());
    } else {
        // Yes discards the changes: the file and its record go and a fresh copy is written. No
        // keeps the changed file and opens it, and any other answer ends the command with the file
        // untouched.
        switch (Ask(kChangedOnDisk, PromptIcon::Warning, PromptButtons::YesNoCancel)) {
        case PromptAnswer::Yes:
            doc_.ports_.folders.DeleteFilesSecurely({path_}, false);
            state.RemoveWork(id_);
            doc_.DisplayDocument(id_);
            write_ = true;
            return Next::GoOn;
        case PromptAnswer::No:
            keep_changed = true;
            break;
        default:
            return Next::End;
        }
        if (!doc_.IsSessionUp())
            return Next::End;
    }
    // An unchanged copy of version 3 is replaced once version 4 is the last complete one, whereas
    // a copy of version 4 is reused. A changed copy that the user kept is reused whatever its
    // version, as replacing it would lose the changes.
    if (keep_changed || stored_version == info_.get_last_complete_version_id())
        return MoveToWorkingName();
    doc_.ports_.folders.DeleteFilesSecurely({path_}, false);
    state.RemoveWork(id_);
    doc_.DisplayDocument(id_);
    write_ = true;
    return Next::GoOn;
}

CDocInterface::ViewEditRun::Next CDocInterface::ViewEditRun::MoveToWorkingName()
{
    QString target;
    if (!MakeWorkingPath(target))
        return Next::End;
    // The usual case: neither name nor folder has changed, so the file need not be closed or
    // moved.
    if (target == path_)
        return Next::GoOn;
    const QString reason = QString::fromLatin1(kCloseToRename);
    bool cancelled = false;
    if (!doc_.CanOpenFile(kOpenExclusive, path_, &reason, &cancelled, doc_.ports_.dialog_parent))
        return Next::End;
    // Never over a file that is already at the new name.
    const int error = vc::shell::RenameNoReplace(path_.toStdString(), target.toStdString());
    // The call returns an error number, 0 for success. On failure neither the record nor path_ has
    // been altered, so both still name the file where it lies.
    if (error != 0) {
        LogMessageFormat("CDocInterface::ViewDocument: move to the new name failed - %s: %s",
                         target.toStdString().c_str(), std::strerror(error));
        Ask(kMoveFailed, PromptIcon::Warning, PromptButtons::Ok);
        return Next::End;
    }
    // Recorded only after the move has succeeded; otherwise the state would point at a name where
    // the file is not.
    doc_.GetStateObject().SetWorkFilename(id_, target.toStdString());
    path_ = target;
    return Next::GoOn;
}

CDocInterface::ViewEditRun::Next CDocInterface::ViewEditRun::ChooseEditFile()
{
    CDocState& state = doc_.GetStateObject();
    std::uint32_t stored_version = 0;
    bool locked = false;
    std::string file;
    if (state.GetWorkInfo(id_, stored_version, locked, file)) {
        // A viewing copy the lock did not take over is not this edit's.
        if (!locked)
            return Next::End;
        path_ = QString::fromStdString(file);
        // An edit copy still on disk is opened without being written, since it may hold the user's
        // only copy of the changes. Just a vanished one is written again, at its recorded path.
        if (!FileExists(file)) {
            state.RemoveWork(id_);
            doc_.DisplayDocument(id_);
            write_ = true;
        }
        return Next::GoOn;
    }
    if (!MakeWorkingPath(path_))
        return Next::End;
    if (!FileExists(path_.toStdString())) {
        write_ = true;
        return Next::GoOn;
    }
    // A file is in the way although no work is recorded for the document. It may be earlier edits,
    // so the user decides between keeping it and replacing it.
    switch (doc_.ports_.dialogs.EditDocFileExists(DocumentName(), doc_.ports_.dialog_parent)) {
    case kIdKeepChanges:
        // The user's file is the edit copy as it stands; with no checksums
        // it counts as changed from now on.
        state.AddWork(id_, info_.get_last_complete_version_id(), true, path_.toStdString(), {});
        doc_.DisplayDocument(id_);
        return Next::GoOn;
    case kIdAbortChanges:
        // Removed before Write creates the copy anew from the stored version.
        doc_.ports_.folders.DeleteFilesSecurely({path_}, false);
        write_ = true;
        return Next::GoOn;
    case kPromptCancel:
    case kPromptKilled:
        return Next::End;
    default:
        VC_FATAL_TEXT("CDocInterface::EditDocument", "unexpected file exists prompt result");
    }
}

// The transfer marks were checked before the prompts; a transfer queued
// while a prompt's loop ran makes the engine refuse the rebuild.
bool CDocInterface::ViewEditRun::IsBeingTransferred() const
{
    vellumcrest_object_info now;
    // Asks the engine for the state as it is now, in a separate snapshot, because info_ dates from
    // before the prompts. If the question itself fails, the document counts as not in transfer.
    return doc_.ports_.engine.get_object_info(id_, vellumcrest_object_info::kVersionSummary, now) &&
           (now.get_is_synchronizing() || now.get_is_uploading());
}

CDocInterface::ViewEditRun::Next CDocInterface::ViewEditRun::Write()
{
    if (path_.isEmpty())
        VC_FATAL_TEXT("CDocInterface::ViewDocument", "no work file path to write");
    // Edit has made sure that the newest version is downloaded and takes the last complete one.
    // View may have settled for an older download: with version 7 complete but only 5 downloaded,
    // it writes 5.
    written_version_ =
        edit_ ? info_.get_last_complete_version_id()
              : std::min(info_.get_last_complete_version_id(), info_.get_last_synchronized_version_id());
    ChecksumList checksum;
    bool aborted = false;
    bool needs_download = false;
    bool ok = false;
    {
        const WaitCursor wait(doc_.ports_.waits);
        ok = doc_.WriteVersionsToDisk(&checksum, id_, written_version_, path_, false, true, aborted,
                                      needs_download, doc_.ports_.dialog_parent);
    }
    // The causes are tried from the most specific to the general one, so that the user gets a
    // single explanation. A lost session ends without any message.
    if (!ok) {
        if (!doc_.IsSessionUp())
            return Next::End;
        vc::shell::MainFramePort& frame = doc_.ports_.frame;
        if (aborted) {
            frame.ShowStatusMessage(QString::fromLatin1(texts_.aborted), {});
        } else if (needs_download) {
            Ask(kNeedsDownload, PromptIcon::Warning, PromptButtons::Ok);
        } else if (IsBeingTransferred()) {
            LogMessageFormat("%s: document %lld is being transferred, not written", texts_.function,
                             static_cast<long long>(id_));
            doc_.Ask(QString::fromLatin1(kBeingTransferred).arg(QString::fromLatin1(texts_.participle)),
                     PromptIcon::Information, PromptButtons::Ok);
        } else {
            LogMessage(texts_.write_log_line);
            doc_.Ask(QString::fromLatin1(kWriteFailedHead) + DocumentName() + QStringLiteral("\n\n") +
                         QString::fromLatin1(texts_.will_not_continue),
                     PromptIcon::Error, PromptButtons::Ok);
            frame.ShowStatusMessage(QString::fromLatin1(texts_.failed), {});
        }
        return Next::End;
    }
    const std::string file = path_.toStdString();
    // A view copy is read-only so that a change of it is noticed; an edit
    // copy is the user's to change.
    if (!SetFileReadOnly(file, !edit_))
        LogMessageFormat("CDocInterface: the work file's write permission could not be set - %s",
                         file.c_str());
    // Recorded only after a successful write. The lock flag is true for Edit alone, which is how a
    // later View knows not to open this file, and the checksums are what later comparisons work
    // from.
    doc_.GetStateObject().AddWork(id_, written_version_, edit_, file, checksum);
    written_ = true;
    return Next::GoOn;
}

void CDocInterface::ViewEditRun::MarkAndOpen()
{
    doc_.DisplayDocument(id_);
    if (doc_.IsOnlineStrict()) {
        // Marking as read happens for a reused copy as well, but receipts are sent only if this
        // run wrote the file. The two calls are kept apart so that success of the first does not
        // skip the second.
        const bool marked = doc_.MarkAsRead({id_}, kReadContent, 0);
        const bool receipts =
            written_ && doc_.SendReceipts({id_}, {written_version_}, true, doc_.ports_.dialog_parent, 0);
        // The result speaks of these requests, not of the application: the outcome of opening the
        // file below does not change it, and without the online part it stays false.
        result_ = marked || receipts;
    }
    const LaunchOutcome outcome =
        OpenInNativeApp(path_, doc_.ports_.dialog_parent, with_, QString(), doc_.ports_.launcher);
    if (outcome.opened())
        return;
    LogMessage(texts_.launch_log_line);
    if (!outcome.reason.isEmpty())
        LogMessageFormat("%s - %s", texts_.function, outcome.reason.toUtf8().constData());
    // A missing application gets its own message with the type and the path. Both values go into
    // one arg call, so a "%2" inside the type text is not taken for a placeholder.
    if (outcome.no_application())
        doc_.Ask(QString::fromLatin1(kNoApplication).arg(FileTypeDescription(path_), path_),
                 PromptIcon::Warning, PromptButtons::Ok);
    else
        Ask(kUnableToOpen, PromptIcon::Warning, PromptButtons::Ok);
}
