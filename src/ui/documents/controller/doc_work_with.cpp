// Work with documents: the read-only work files of many documents brought up
// to the newest version (or, offline, the newest downloaded one), and the
// Work with Latest Version command that starts it. Checked-out copies are
// never touched; a file the user changed or put at the working path is
// replaced only on the user's word.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/commands/file_name_part.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/secure_delete/rename_no_replace.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

constexpr int kWorkWithLatestCode = 19;
constexpr std::int32_t kWorkWithDocumentsStep = 40;
constexpr std::int64_t kWorkWithDocumentKind = 1;
constexpr int kWorkFilesWarning = 4;

const char* const kNoCompleteVersionOnline = "One or more of the selected documents has no complete version "
                                             "uploaded.\nYou cannot work with these documents.\n\n"
                                             "Do you wish to continue without these documents?";
const char* const kWorkWithUploadingOnline =
    "One or more of the selected documents currently has a new version\n"
    "being uploaded to the server that is not yet complete.\n"
    "The version you will be working with is the last complete version.\n\n"
    "Do you wish to continue?";
const char* const kNoCompleteVersionOffline =
    "One or more of the selected documents has no complete version "
    "downloaded or uploaded.\nYou cannot work with these documents.\n\n"
    "Do you wish to continue without these documents?";
const char* const kNewestNotDownloadedOffline =
    "One or more of the selected documents does not have its newest version downloaded\n"
    "and so that version cannot be worked with.\n\n"
    "Do you wish to instead work with the most recent version that you have downloaded?";
const char* const kWorkWithUploadingOffline =
    "One or more of the selected documents currently has a new version being "
    "uploaded\nto the server that is not yet complete.\n"
    "The version you will be working with is the last complete version.\n\n"
    "Do you wish to continue?";
const char* const kWorkWithNoLongerExists = "One of the selected documents no longer exists.";
const char* const kCloseToUpdate = "It must be closed in order to update the file on disk.";
const char* const kCloseToCheck = "It must be closed in order to check the status of the file on disk.";
const char* const kWorkWithCloseToRename = "It must be closed in order to rename the file on disk.";
const char* const kWorkWithMoveFailed = "Failed to move file to new name";
const char* const kWorkWithNeedsDownload =
    "Work preparation failed.\n\nOne or more of the selected documents needs to be downloaded.";
const char* const kWriteFailed = "Error: Unable to write document data to file.\n\nWork preparation will not "
                                 "continue.";

const char* const kWorkCancelled = "Work cancelled";
const char* const kPreparing = "Preparing documents for working...";
const char* const kPreparationAborted = "Work preparation aborted";
const char* const kPreparationFailed = "Work preparation failed";
const char* const kPreparationComplete = "Work preparation complete";

// One mask for each fetch in this run, so a cached answer serves the steps that want versions,
// those that want the header and those that want the lock alike.
constexpr std::uint32_t kFacts = vellumcrest_object_info::kVersionSummary |
                                 vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kLock;

// What one look at a work file tells: whether an entry of its name exists
// (a dangling link counts, as for FileExists) and whether it is read-only
// on this system (the owner may not write).
struct WorkFileLook
{
    // Both members start as false, the look of a path with nothing there.
    bool exists = false;
    bool read_only = false;
};

// A failed stat does not yet mean that nothing is there. With a folder on the way that may not be
// searched, errno is EACCES: the entry counts as existing and writable, so ClassifyExisting sends
// it through the open check instead of taking the path for free.
WorkFileLook LookAt(const std::string& path)
{
    struct stat status
    {
    };
    // stat follows links, so the permission read here is that of the link's target. Mode 0444
    // gives read-only, 0644 does not.
    if (::stat(path.c_str(), &status) == 0)
        return {true, (status.st_mode & S_IWUSR) == 0};
    // ENOENT and ENOTDIR are the two errors that can mean an empty path. lstat then looks at the
    // entry itself and still finds a link whose target is gone.
    return {(errno != ENOENT && errno != ENOTDIR) || ::lstat(path.c_str(), &status) == 0, false};
}

QStringList FolderNamesOf(const VellumcrestDocument& document)
{
    QStringList names;
    for (const std::string& folder : document.GetPathFolders())
        names.append(QString::fromStdString(folder));
    return names;
}

// The version a work file is written from: the newest one both complete
// and in the local store.
std::uint32_t WrittenVersion(const vellumcrest_object_info& info)
{
    // With version 7 complete and version 5 downloaded this gives 5; with 5 complete and 6
    // downloaded it gives 5 too. Zero on either side gives 0.
    return std::min(info.get_last_complete_version_id(), info.get_last_synchronized_version_id());
}

} // namespace

// One run of WorkWithDocuments: the documents' lists as the steps sort them.
class CDocInterface::WorkWithBatch
{
public:
    explicit WorkWithBatch(CDocInterface& doc) : doc_(doc), state_(doc.GetStateObject()) {}

    bool Run(std::vector<std::int64_t> ids, std::unique_ptr<Action> follow_up);

private:
    // A work file that may have been changed by the user since it was written.
    struct PossiblyChanged
    {
        std::int64_t id;
        // True when the stored version is not the one this run wants. It also decides what happens
        // to a file that proves unchanged: replaced if true, kept if false.
        bool version_differs;
    };
    // A file found at a document's working path that no entry knows.
    struct Collision
    {
        // The id stays in the write list while the collision is open; keeping the user's file is
        // what drops it.
        std::int64_t id;
        std::string path;
    };
    // Stop ends the whole run, not just the document at hand. GoOn moves to the next document,
    // whether or not this one is still to be written.
    enum class Outcome { GoOn, Stop };

    bool KeepWorkable(std::vector<std::int64_t>& ids);
    // Steps 3 to 6: false ends the run; true with handed_over when downloads
    // took the run over.
    bool ConfirmContent(std::vector<std::int64_t>& ids, std::unique_ptr<Action>& follow_up,
                        bool& handed_over);
    bool AskToGoOn(const char* text, PromptButtons buttons, PromptAnswer wanted);
    bool HandOverToDownloads(const std::vector<std::int64_t>& ids, std::uint64_t total,
                             std::unique_ptr<Action> follow_up);
    Outcome Classify(std::int64_t id);
    Outcome ClassifyExisting(std::int64_t id, std::uint32_t stored_version, const std::string& file,
                             bool read_only);
    bool SettleCollisions();
    bool SettlePossiblyChanged();
    void DeleteReplaced();
    bool MoveRenamed();
    bool Write();
    // The services of the download walk and of the private data.
    bool QueueDownloads(const std::vector<std::int64_t>& ids, bool force_busy,
                        std::vector<std::unique_ptr<Action>> continuations);
    void MarkWrittenAsRead(const std::vector<std::uint32_t>& versions);
    // Dropped ids leave the list together when it is next read: one pass
    // over it, not one per id.
    void Drop(std::int64_t id) { dropped_.insert(id); }
    const std::vector<std::int64_t>& ToWrite();
    // The document's version summary, header and lock as last fetched, or
    // null when it vanished (it then left every filter). Fetched once until
    // the next question to the user: what the engine says cannot change
    // while nobody waits for an answer.
    const vellumcrest_object_info* Info(std::int64_t id);
    // Before every question: whatever the user's pause lets change is
    // fetched again afterwards, the folders of the state included.
    void BeforeQuestion()
    {
        // Pointers handed out by Info die here, and so do the header objects reached through them.
        // Copy what is needed past the question before calling this.
        infos_.clear();
        ReleaseFolders();
    }
    // The state's folders are asked for (and made) once while the entries
    // are looked at, not once per document; never kept while the event loop
    // may run.
    void KeepFolders()
    {
        // Does nothing while the folders are already held, so it can be called for each document;
        // after a release the next call takes them again.
        if (!kept_folders_)
            kept_folders_.emplace(state_);
    }
    void ReleaseFolders() { kept_folders_.reset(); }
    // Whether the stored work file is where the document's current name and
    // folders put it.
    bool IsAtWorkingName(const VellumcrestDocument& document, const std::string& stored);

    CDocInterface& doc_;
    CDocState& state_;
    // Set once in ConfirmContent and kept for the run, so that all work files are measured against
    // the same kind of target version.
    bool online_ = false;
    // In the order of the given ids; read through ToWrite.
    std::vector<std::int64_t> to_write_;
    // Ids wait here until ToWrite takes them out of the list. Code that reads to_write_ directly
    // must come after a ToWrite call with no Drop in between.
    std::unordered_set<std::int64_t> dropped_;
    // Left as they are, with their work files (expanded).
    std::vector<std::pair<std::int64_t, std::string>> unchanged_;
    // Entries match replaced_files_ by position. The ids remain in the write list, because their
    // files are deleted first and then written anew.
    std::vector<std::int64_t> replaced_ids_;
    QStringList replaced_files_;
    std::vector<PossiblyChanged> possibly_changed_;
    std::vector<Collision> collisions_;
    // Files the user gave up at a working path. They have no entry in the state, so DeleteReplaced
    // removes just the files.
    QStringList aborted_collision_files_;
    // Held by pointer so that an info stays at its address when the map grows; a caller may hold
    // one while another is fetched.
    std::unordered_map<std::int64_t, std::unique_ptr<vellumcrest_object_info>> infos_;
    std::optional<CDocState::KeptFolders> kept_folders_;
    // The work folder as it was at the start ("/" at the end), or empty.
    std::string work_folder_;
};

bool CDocInterface::WorkWithLatestCommand()
{
    std::vector<std::int64_t> ids;
    if (!SelectDocumentsForCommand(kWorkWithLatestCode, ids))
        return false;
    return WorkWithDocuments(ids, nullptr);
}

// The return value tells whether downloads took the work over. A run that wrote its files on the
// spot also returns false.
bool CDocInterface::WorkWithDocuments(const std::vector<std::int64_t>& ids, std::unique_ptr<Action> follow_up)
{
    if (IsLockedOut())
        return false;
    // Made before the batch and so destroyed after it: the wait cursor covers the whole run.
    const WaitCursor wait(ports_.waits);
    WorkWithBatch batch(*this);
    return batch.Run(ids, std::move(follow_up));
}

// Order matters here: first the content is confirmed, then each document is sorted, then the open
// cases are settled with the user, and after that files are deleted, moved and written. Each step
// relies on the lists left by the one before.
bool CDocInterface::WorkWithBatch::Run(std::vector<std::int64_t> ids, std::unique_ptr<Action> follow_up)
{
    work_folder_ = doc_.ports_.folders.GetWorkingFolder(false).toStdString();
    if (!KeepWorkable(ids))
        return false;
    // Stays false unless the download prompt was reached and the downloads were queued, so a plain
    // refusal and a hand-over can share the return below.
    bool handed_over = false;
    if (!ConfirmContent(ids, follow_up, handed_over))
        return handed_over;

    // Each document counts as to be written until a later step drops it. The list must be filled
    // before Classify runs, since that is where the first drops happen.
    to_write_ = ids;
    // Goes from last to first, which is why SettleCollisions walks its list in reverse to ask in
    // the given order.
    for (std::size_t i = ids.size(); i-- > 0;)
        if (Classify(ids[i]) == Outcome::Stop)
            return false;
    // Classify can return with the folders still held, and the next steps open prompts.
    ReleaseFolders();
    if (!SettleCollisions())
        return false;
    // Documents that may have been changed are still in the write list at this point, so they keep
    // the run alive until they are settled.
    if (ToWrite().empty() && unchanged_.empty())
        return false;
    if (!SettlePossiblyChanged())
        return false;
    // Deleting waits until both rounds of questions are through; a cancel in either leaves the
    // files to be replaced on disk.
    DeleteReplaced();
    if (!MoveRenamed())
        return false;
    // Checked again after the moves: when all files were kept, renaming them was still worth
    // doing, but there is nothing to write.
    if (ToWrite().empty())
        return false;
    // The warning may wait for the user, so cached facts go first and the connection is looked at
    // again afterwards.
    BeforeQuestion();
    doc_.ports_.central.DoWarning(kWorkFilesWarning, doc_.ports_.dialog_parent);
    if (doc_.ports_.frame.IsDisconnected(false))
        return false;
    Write();
    return false;
}

// Thins the list without a question: vanished documents, those with no complete version and those
// in the middle of an upload or a synchronization are left out. The order of the rest is kept.
// Returns false when nothing remains.
bool CDocInterface::WorkWithBatch::KeepWorkable(std::vector<std::int64_t>& ids)
{
    infos_.reserve(ids.size());
    std::vector<std::int64_t> kept;
    for (const std::int64_t id : ids) {
        const vellumcrest_object_info* info = Info(id);
        if (info != nullptr && info->get_last_complete_version_id() != 0 && !info->get_is_synchronizing() &&
            !info->get_is_uploading())
            kept.push_back(id);
    }
    ids = std::move(kept);
    return !ids.empty();
}

// Any answer but the wanted one, a closed prompt included, cancels the run and says so in the
// status bar.
bool CDocInterface::WorkWithBatch::AskToGoOn(const char* text, PromptButtons buttons, PromptAnswer wanted)
{
    BeforeQuestion();
    if (doc_.Ask(QString::fromLatin1(text), PromptIcon::Question, buttons) != wanted) {
        doc_.ports_.frame.ShowStatusMessage(QString::fromLatin1(kWorkCancelled), {});
        return false;
    }
    // A yes does not count if the session ended while the question was open.
    return doc_.IsSessionUp();
}

// Returns true when the run should go on locally with the thinned list. A hand-over to downloads
// returns false as well, and handed_over then tells the caller whether it worked.
bool CDocInterface::WorkWithBatch::ConfirmContent(std::vector<std::int64_t>& ids,
                                                  std::unique_ptr<Action>& follow_up, bool& handed_over)
{
    online_ = doc_.IsOnlineStrict();
    // Neither state may hold, for instance when no session is up; the last branch below then ends
    // the run.
    const bool offline = !online_ && doc_.IsOfflineStrict();
    bool incomplete = false;
    bool uploading = false;
    std::uint64_t total = 0;
    // Walks backwards so that an erase does not shift entries still to be visited. Erasing index 1
    // of 3 moves index 2 down to 1, and that one has been looked at already.
    for (std::size_t i = ids.size(); i-- > 0;) {
        const vellumcrest_object_info* info = Info(ids[i]);
        if (info == nullptr) {
            ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Offline, a document with version 7 complete but nothing downloaded is left out. Online
        // the same document stays, and its size counts towards the download.
        if (info->get_last_complete_version_id() == 0 ||
            (offline && info->get_last_synchronized_version_id() == 0)) {
            ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
            incomplete = true;
            continue;
        }
        uploading = uploading || info->get_has_incomplete_version();
        // Reached by documents that stay in the list, so those left out add nothing to the size
        // shown to the user. Zero means that no content has to be fetched.
        total += info->get_unsynchronized_versions_size();
    }

    if (online_) {
        if (incomplete && !AskToGoOn(kNoCompleteVersionOnline, PromptButtons::OkCancel, PromptAnswer::Ok))
            return false;
        if (uploading && !AskToGoOn(kWorkWithUploadingOnline, PromptButtons::YesNo, PromptAnswer::Yes))
            return false;
        // The local run ends here whatever the user answers. If the work is wanted, the queued
        // step starts it afresh once the content has arrived.
        if (total > 0) {
            handed_over = HandOverToDownloads(ids, total, std::move(follow_up));
            return false;
        }
    } else if (offline) {
        if (incomplete && !AskToGoOn(kNoCompleteVersionOffline, PromptButtons::OkCancel, PromptAnswer::Ok))
            return false;
        // Nothing can be fetched offline, so the same total that starts a download online leads
        // here to a question about using the older downloaded version.
        if (total > 0 && !AskToGoOn(kNewestNotDownloadedOffline, PromptButtons::YesNo, PromptAnswer::Yes))
            return false;
        if (uploading && !AskToGoOn(kWorkWithUploadingOffline, PromptButtons::YesNo, PromptAnswer::Yes))
            return false;
    } else {
        return false;
    }
    // The loop may have left out each document, and agreeing to go on without them then leaves
    // nothing to do.
    return !ids.empty();
}

bool CDocInterface::WorkWithBatch::HandOverToDownloads(const std::vector<std::int64_t>& ids,
                                                       std::uint64_t total, std::unique_ptr<Action> follow_up)
{
    BeforeQuestion();
    const int answer = doc_.ports_.dialogs.DownloadAndCommandPrompt(
        ids.size() > 1, QStringLiteral("worked with"), QStringLiteral("Work"), true, doc_.ports_.central,
        total, doc_.ports_.dialog_parent);
    // Other answers queue nothing, and the run ends with false.
    if (answer != kPromptOk && answer != kIdDownloadOnly)
        return false;
    // Download only fetches the content: the continuation list stays empty, and follow_up is
    // released when this method returns.
    const bool download_and_work = answer == kPromptOk;
    std::vector<std::unique_ptr<Action>> continuations;
    if (download_and_work) {
        // Once the content is here the work step runs this again, then
        // whatever the caller wanted done after it.
        auto work_step = std::make_unique<Action>();
        work_step->type = kWorkWithDocumentsStep;
        work_step->object_kind = kWorkWithDocumentKind;
        // The full list, not just the documents that lack content, so that the later run handles
        // the batch as a whole.
        work_step->object_ids = ids;
        continuations.push_back(std::move(work_step));
        // Placed behind the work step, because it is meant to run on finished work files.
        if (follow_up != nullptr)
            continuations.push_back(std::move(follow_up));
    }
    return QueueDownloads(ids, download_and_work, std::move(continuations));
}

// Sorts one document. A checked-out copy is dropped, an entry with a file goes to
// ClassifyExisting, an entry without one is removed, and a document with no entry left is checked
// for a foreign file at its working path. Whatever is not dropped stays to be written.
CDocInterface::WorkWithBatch::Outcome CDocInterface::WorkWithBatch::Classify(std::int64_t id)
{
    std::uint32_t version = 0;
    bool locked = false;
    std::string file;
    KeepFolders();
    if (state_.GetWorkInfo(id, version, locked, file)) {
        if (locked) {
            // A checked-out copy is the user's work in progress.
            Drop(id);
            return Outcome::GoOn;
        }
        const WorkFileLook look = LookAt(file);
        if (look.exists)
            return ClassifyExisting(id, version, file, look.read_only);
        // A store the engine refuses is told to the user.
        ReleaseFolders();
        // With the stale entry gone the document goes on below as if it had never been worked
        // with.
        state_.RemoveWork(id);
    }

    const vellumcrest_object_info* info = Info(id);
    if (info == nullptr) {
        // There is no file to fall back on here, so the run stops. In ClassifyExisting a vanished
        // document is merely dropped, and its file is left alone.
        BeforeQuestion();
        doc_.Ask(QString::fromLatin1(kWorkWithNoLongerExists), PromptIcon::Warning, PromptButtons::Ok);
        return Outcome::Stop;
    }
    const auto* document = dynamic_cast<const VellumcrestDocument*>(info->get_header_object());
    // A folder that cannot be made is told to the user.
    ReleaseFolders();
    QString path;
    if (document == nullptr ||
        !doc_.ports_.central.CreateWorkingFileName(path, QString::fromStdString(document->GetDocumentName()),
                                                   FolderNamesOf(*document)))
        return Outcome::Stop;
    // Nothing in the state points to this file, so it may be the user's own. It is noted now and
    // asked about once all documents are sorted.
    if (FileExists(path.toStdString()))
        collisions_.push_back({id, path.toStdString()});
    return Outcome::GoOn;
}

// Decides by two facts, version and write permission. With version 3 stored and 5 wanted, a
// read-only file is replaced and a writable one is checked for changes. With 5 stored and 5
// wanted, a read-only file is left as it is and a writable one is checked.
CDocInterface::WorkWithBatch::Outcome
CDocInterface::WorkWithBatch::ClassifyExisting(std::int64_t id, std::uint32_t stored_version,
                                               const std::string& file, bool read_only)
{
    const vellumcrest_object_info* info = Info(id);
    if (info == nullptr) {
        Drop(id);
        return Outcome::GoOn;
    }
    // Stored 3, complete 5, downloaded 3: online the file is out of date, offline it is current.
    const std::uint32_t target =
        online_ ? info->get_last_complete_version_id() : info->get_last_synchronized_version_id();
    const bool version_differs = stored_version != target;
    // The quick way out: nothing is opened and no checksum is read for files already in the wanted
    // state.
    if (!version_differs && read_only) {
        unchanged_.emplace_back(id, file);
        Drop(id);
        return Outcome::GoOn;
    }

    const QString reason = QString::fromLatin1(version_differs ? kCloseToUpdate : kCloseToCheck);
    // Clears the cache, so info is no longer valid below; version_differs was worked out before
    // for that reason.
    BeforeQuestion();
    bool cancelled = false;
    // A file to be replaced must be free of other users, while for comparing its content read
    // access is enough.
    const bool openable =
        doc_.CanOpenFile(version_differs ? kOpenExclusive : kOpenRead, QString::fromStdString(file), &reason,
                         &cancelled, doc_.ports_.dialog_parent);
    if (cancelled || !doc_.IsSessionUp())
        return Outcome::Stop;
    // A file that stays in use is kept in its present version and the rest of the batch goes on.
    // Only a cancel or a lost session stops the run.
    if (!openable) {
        unchanged_.emplace_back(id, file);
        Drop(id);
        return Outcome::GoOn;
    }
    if (version_differs && read_only) {
        replaced_ids_.push_back(id);
        replaced_files_.append(QString::fromStdString(file));
    } else {
        possibly_changed_.push_back({id, version_differs});
    }
    return Outcome::GoOn;
}

bool CDocInterface::WorkWithBatch::SettleCollisions()
{
    const bool several = collisions_.size() > 1;
    // Zero stands for no answer given for all yet. Once set, it answers the remaining files
    // without another prompt.
    int all_answer = 0;
    std::vector<std::int64_t> adopted;
    // Found from the last document to the first: asked in the documents' order.
    for (auto it = collisions_.rbegin(); it != collisions_.rend(); ++it) {
        const Collision& collision = *it;
        int answer = all_answer;
        if (answer == 0) {
            BeforeQuestion();
            answer = doc_.ports_.dialogs.EditDocViewFileChanged(
                GetFileNamePart(QString::fromStdString(collision.path)), false, true, several, false,
                doc_.ports_.dialog_parent);
            if (answer == kIdAbortChangesAll || answer == kIdKeepChangesAll)
                all_answer = answer;
        }
        switch (answer) {
        case kIdAbortChanges:
        case kIdAbortChangesAll:
            // Only noted here; the file is deleted in DeleteReplaced, and the document stays in
            // the write list.
            aborted_collision_files_.append(QString::fromStdString(collision.path));
            break;
        case kIdKeepChanges:
        case kIdKeepChangesAll: {
            // The user's file becomes the work file as it is; with no
            // checksums it counts as changed from now on.
            Drop(collision.id);
            // Fetched after the answer, because the question emptied the cache. If the document
            // has vanished meanwhile, the file stays on disk without an entry.
            const vellumcrest_object_info* info = Info(collision.id);
            if (info == nullptr)
                break;
            state_.AddWork(collision.id, WrittenVersion(*info), info->get_is_locked_locally(), collision.path,
                           {});
            adopted.push_back(collision.id);
            break;
        }
        case kPromptCancel:
        case kPromptKilled:
            return false;
        default:
            VC_FATAL_TEXT("CDocInterface::WorkWithDocuments", "unexpected prompt result");
        }
    }
    if (!adopted.empty())
        doc_.DisplayDocument(adopted);
    return true;
}

// Compares the writable files with what was written, asks about those that differ, and sorts each
// into replaced or unchanged. Nothing on disk is deleted here.
bool CDocInterface::WorkWithBatch::SettlePossiblyChanged()
{
    if (possibly_changed_.empty())
        return true;
    std::vector<std::int64_t> ids;
    for (const PossiblyChanged& candidate : possibly_changed_)
        ids.push_back(candidate.id);
    std::vector<bool> changed;
    bool cancelled = false;
    BeforeQuestion();
    // One call for the whole batch, so the user can cancel the check as a whole. The results come
    // back in the order of ids, which is the order of possibly_changed_.
    state_.CheckWorkFilesChanged(ids, changed, cancelled);
    if (cancelled || !doc_.IsSessionUp())
        return false;

    // Counts the files that really changed, not the candidates: with three candidates and one
    // changed file there is just one question.
    const bool several = std::count(changed.begin(), changed.end(), true) > 1;
    int all_answer = 0;
    for (std::size_t i = 0; i < possibly_changed_.size(); ++i) {
        const PossiblyChanged& candidate = possibly_changed_[i];
        std::string file;
        state_.GetWorkFilename(candidate.id, file);
        // Holds as it is for a file the user did not change: an outdated one is replaced without a
        // question, while a current one is kept and made read-only again, so that the next run can
        // take the quick way in ClassifyExisting.
        bool replace = candidate.version_differs;
        if (changed[i]) {
            int answer = all_answer;
            if (answer == 0) {
                BeforeQuestion();
                answer = doc_.ports_.dialogs.EditDocViewFileChanged(
                    GetFileNamePart(QString::fromStdString(file)), candidate.version_differs, true, several,
                    true, doc_.ports_.dialog_parent);
                if (answer == kIdAbortChangesAll || answer == kIdKeepChangesAll)
                    all_answer = answer;
            }
            switch (answer) {
            case kIdAbortChanges:
            case kIdAbortChangesAll:
                replace = true;
                break;
            case kIdKeepChanges:
            case kIdKeepChangesAll:
                // Keeps the user's changes even when the version is outdated; the entry then goes
                // on naming the old version.
                replace = false;
                break;
            case kPromptCancel:
            case kPromptKilled:
                return false;
            default:
                VC_FATAL_TEXT("CDocInterface::WorkWithDocuments", "unexpected prompt result");
            }
        } else if (!replace && !SetFileReadOnly(file, true)) {
            // A failure does no more than leave the file writable, so the next run checks it for
            // changes again.
            LogMessageFormat(
                "CDocInterface::WorkWithDocuments: the work file could not be made read-only - %s",
                file.c_str());
        }
        if (replace) {
            replaced_ids_.push_back(candidate.id);
            replaced_files_.append(QString::fromStdString(file));
        } else {
            // Kept files go on to MoveRenamed, which brings them to the document's current name.
            unchanged_.emplace_back(candidate.id, file);
            Drop(candidate.id);
        }
    }
    return true;
}

void CDocInterface::WorkWithBatch::DeleteReplaced()
{
    if (!replaced_files_.isEmpty()) {
        doc_.ports_.folders.DeleteFilesSecurely(replaced_files_, false);
        // The old entries go together with their files. Write adds new ones with the new version
        // and checksums.
        state_.RemoveWork(replaced_ids_);
        doc_.DisplayDocument(replaced_ids_);
    }
    if (!aborted_collision_files_.isEmpty())
        doc_.ports_.folders.DeleteFilesSecurely(aborted_collision_files_, false);
}

// Brings kept work files to the place the document's current name and folders give them. Trouble
// with a single file skips it and leaves it under its old name; false comes from a cancel or a
// lost session.
bool CDocInterface::WorkWithBatch::MoveRenamed()
{
    for (const auto& [id, stored] : unchanged_) {
        const vellumcrest_object_info* info = Info(id);
        if (info == nullptr)
            continue;
        const auto* document = dynamic_cast<const VellumcrestDocument*>(info->get_header_object());
        // The cheap comparison comes first, so files already in place do not need a working name
        // made for them.
        if (document == nullptr || IsAtWorkingName(*document, stored))
            continue;
        QString path;
        if (!doc_.ports_.central.CreateWorkingFileName(
                path, QString::fromStdString(document->GetDocumentName()), FolderNamesOf(*document)))
            continue;
        const std::string target = path.toStdString();
        // The full working name may differ from the plain spelling compared above and still be the
        // stored one; then there is nothing to move.
        if (target == stored)
            continue;
        const QString reason = QString::fromLatin1(kWorkWithCloseToRename);
        // Empties the cache and so ends the life of info and document; target was copied out
        // before.
        BeforeQuestion();
        bool cancelled = false;
        const bool openable = doc_.CanOpenFile(kOpenExclusive, QString::fromStdString(stored), &reason,
                                               &cancelled, doc_.ports_.dialog_parent);
        if (cancelled || !doc_.IsSessionUp())
            return false;
        if (!openable)
            continue;
        // Never over a file that is already at the new name.
        const int error = vc::shell::RenameNoReplace(stored, target);
        if (error == 0) {
            // The state follows only a move that worked, so the entry keeps pointing at the file
            // that is really there.
            state_.SetWorkFilename(id, target);
            continue;
        }
        LogMessageFormat("CDocInterface::WorkWithDocuments: move to the new name failed - %s: %s",
                         target.c_str(), std::strerror(error));
        BeforeQuestion();
        doc_.Ask(QString::fromLatin1(kWorkWithMoveFailed), PromptIcon::Warning, PromptButtons::Ok);
        if (!doc_.IsSessionUp())
            return false;
    }
    return true;
}

// Gathers what is needed for the whole batch, writes the files in one call, then records them in
// the state. If one document has vanished or gets no working name, it returns before anything is
// written.
bool CDocInterface::WorkWithBatch::Write()
{
    std::vector<std::uint32_t> versions;
    std::vector<bool> locked_locally;
    QStringList paths;
    // Reading the list directly is correct here, since Run has just called ToWrite and nothing was
    // dropped after that. versions, locked_locally and paths grow in step with it and are matched
    // by index below.
    for (const std::int64_t id : to_write_) {
        const vellumcrest_object_info* info = Info(id);
        if (info == nullptr) {
            BeforeQuestion();
            doc_.Ask(QString::fromLatin1(kWorkWithNoLongerExists), PromptIcon::Warning, PromptButtons::Ok);
            return false;
        }
        const auto* document = dynamic_cast<const VellumcrestDocument*>(info->get_header_object());
        QString path;
        if (document == nullptr ||
            !doc_.ports_.central.CreateWorkingFileName(
                path, QString::fromStdString(document->GetDocumentName()), FolderNamesOf(*document)))
            return false;
        paths.append(path);
        versions.push_back(WrittenVersion(*info));
        locked_locally.push_back(info->get_is_locked_locally());
    }

    vc::shell::MainFramePort& frame = doc_.ports_.frame;
    frame.ShowStatusMessage(QString::fromLatin1(kPreparing), {});
    bool aborted = false;
    bool needs_download = false;
    std::vector<ChecksumList> checksums;
    // Cleared so that the number logged on failure does not stem from an earlier call.
    errno = 0;
    if (!doc_.WriteDocumentToDisk(aborted, versions, to_write_, paths, nullptr, false, true, &checksums,
                                  needs_download, doc_.ports_.dialog_parent)) {
        // Saved at once, because the calls that follow may change errno.
        const int error = errno;
        if (!doc_.IsSessionUp())
            return false;
        // An abort came from the user and needs just the status line, while the other two outcomes
        // are explained in a prompt.
        if (aborted) {
            frame.ShowStatusMessage(QString::fromLatin1(kPreparationAborted), {});
        } else if (needs_download) {
            BeforeQuestion();
            doc_.Ask(QString::fromLatin1(kWorkWithNeedsDownload), PromptIcon::Warning, PromptButtons::Ok);
        } else {
            LogMessageFormat("CDocInterface::WorkWithDocuments - WriteDocumentToDisk returned false - "
                             "GetLastError = %d",
                             error);
            BeforeQuestion();
            doc_.Ask(QString::fromLatin1(kWriteFailed), PromptIcon::Error, PromptButtons::Ok);
            frame.ShowStatusMessage(QString::fromLatin1(kPreparationFailed), {});
        }
        return false;
    }

    {
        // The whole batch is one change of the stored state.
        const bool was_suspended = state_.IsStoringSuspended();
        // Holds back storing while the loop adds its entries. The earlier setting is put back
        // afterwards, and if storing was already suspended, the store is left to whoever suspended
        // it.
        state_.SetStoringSuspended(true);
        {
            const CDocState::KeptFolders kept(state_);
            for (std::size_t i = 0; i < to_write_.size(); ++i) {
                const std::string path = paths[static_cast<qsizetype>(i)].toStdString();
                // A document locked locally gets a writable file, any other a read-only one. The
                // read-only mark is what ClassifyExisting later takes as a sign that the user did
                // not edit the file.
                if (!SetFileReadOnly(path, !locked_locally[i]))
                    LogMessageFormat(
                        "CDocInterface::WorkWithDocuments: the work file's write permission could not "
                        "be set - %s",
                        path.c_str());
                // The checksums are stored with the entry so that a later run can tell whether the
                // file was changed.
                state_.AddWork(to_write_[i], versions[i], locked_locally[i], path, checksums[i]);
            }
        }
        state_.SetStoringSuspended(was_suspended);
        if (!was_suspended && state_.IsStorePending())
            state_.Store();
    }
    doc_.DisplayDocument(to_write_);
    frame.ShowStatusMessage(QString::fromLatin1(kPreparationComplete), {});

    // Asked afresh instead of using online_, because the connection may have changed during the
    // prompts and the writing.
    if (doc_.IsOnlineStrict())
        MarkWrittenAsRead(versions);
    return true;
}

bool CDocInterface::WorkWithBatch::QueueDownloads(const std::vector<std::int64_t>& ids, bool force_busy,
                                                  std::vector<std::unique_ptr<Action>> continuations)
{
    return doc_.ConfirmDownloadContent(ids, false, true, force_busy, continuations);
}

void CDocInterface::WorkWithBatch::MarkWrittenAsRead(const std::vector<std::uint32_t>& versions)
{
    doc_.MarkAsRead(to_write_, kReadContent, 0);
    // versions must match to_write_ entry by entry, so the receipts name the version that was
    // written for each document.
    doc_.SendReceipts(to_write_, versions, true, doc_.ports_.dialog_parent, 0);
}

// With 4, 7, 9 in the list and 7 dropped this leaves 4, 9 in their old order. The result refers to
// the member itself, so a later Drop shows in it only after the next call.
const std::vector<std::int64_t>& CDocInterface::WorkWithBatch::ToWrite()
{
    if (!dropped_.empty()) {
        std::erase_if(to_write_, [this](std::int64_t id) { return dropped_.contains(id); });
        dropped_.clear();
    }
    return to_write_;
}

const vellumcrest_object_info* CDocInterface::WorkWithBatch::Info(std::int64_t id)
{
    if (const auto found = infos_.find(id); found != infos_.end())
        return found->second.get();
    auto info = std::make_unique<vellumcrest_object_info>();
    // A failed fetch is not cached, so the next call for the same id asks again.
    if (!doc_.FetchObjectInfo(*info, true, id, kFacts))
        return nullptr;
    return infos_.emplace(id, std::move(info)).first->second.get();
}

// A cheap test that may say no for a file in the right place, but yes only on an exact match. With
// work folder /w/, folders a and b and name x.txt it compares against /w/a/b/x.txt.
bool CDocInterface::WorkWithBatch::IsAtWorkingName(const VellumcrestDocument& document,
                                                   const std::string& stored)
{
    // The working name as the folders and the name spell it; a name the
    // working name would refuse or change never matches, and the full
    // check decides.
    if (work_folder_.empty() || work_folder_.back() != '/')
        return false;
    std::string path = work_folder_;
    for (const std::string& folder : document.GetPathFolders())
        path += folder + '/';
    path += document.GetDocumentName();
    return path == stored;
}
