// Editing the share lists of documents: the checks and the lock before the
// dialog, then the changed lists sent per document, keeping or releasing
// the lock taken for the edit.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/controller/doc_row_removal_scope.h"
#include "ui/documents/locks/lock_requests.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/private_data/private_data_texts.h"
#include "ui/documents/private_data/read_mark_gatherer.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Carries one share list edit from the first checks to the queued actions, as a ShareListEdit that
// EditDocumentShareList creates for a single run. Online, documents not yet locked here end that
// run early: a lock is queued with a step that carries the ids, the mode and the earlier lock
// states. Otherwise the dialog edits one combined list, which is then merged into each document's
// own list, and only documents altered by the merge are sent. Locks taken for the edit are
// released along the way where they need not be kept, and the pump is posted once, at the end.
constexpr std::int32_t kShareListStep = 43;
constexpr std::int32_t kSetKeySignatures = 5;
// Modes run from 0 to this value, and EditDocumentShareList treats a higher one as fatal.
constexpr std::uint32_t kLastEditMode = 3;
// The share list is what the combined list is merged into, and the header object gives the folder
// path by which mode 3 groups its requests.
constexpr std::uint32_t kChangeMask =
    vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kShareList;

const char* const kNotManager =
    "You do not have sufficient permissions (Manager access) to change the share list "
    "of at least one of the selected documents.\n\nDo you wish to view the share "
    "list in read-only mode?";
const char* const kLockedByOther =
    "At least one of the selected documents is currently locked by another user, "
    "and so cannot be edited at this time.\n\nDo you wish to view the share list "
    "in read-only mode?";
const char* const kOfflineShareLists =
    "You are currently in offline mode and so cannot edit share list(s).\n\nIf "
    "you choose to continue, the share list(s) will be read-only.\n\nDo you "
    "wish to continue?\n";
const char* const kNoLongerExists = "One of the selected documents no longer exists.";
const char* const kUnchanged = "The share list was not changed. The selected documents will not be modified.";

// "s" after a counted word when the count is above one.
QString PluralText(const char* format, std::size_t count)
{
    // The format must hold a single %s and no other placeholder. "Document%s locked" gives
    // "Document locked" for a count of 1 and "Documents locked" for 3; a count of 0 adds no "s"
    // either.
    return QString::asprintf(format, count > 1 ? "s" : "");
}

// The folders of the document's header, top first; none when its header did
// not come or is not a document's.
std::vector<std::string> FoldersOf(const vellumcrest_object_info& info)
{
    if (!info.has(vellumcrest_object_info::kHeaderObject))
        return {};
    // The cast yields null both for a missing header object and for one of another kind, so both
    // end in the empty list.
    if (const auto* document = dynamic_cast<const VellumcrestDocument*>(info.header_object.get()))
        return document->GetPathFolders();
    return {};
}

QStringList FolderPathOf(const std::vector<std::string>& folders)
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(folders.size()));
    for (const std::string& folder : folders)
        names.append(QString::fromStdString(folder));
    return names;
}

bool IsAscii(std::string_view text)
{
    // Without the cast, bytes of 0x80 and above would be negative where char is signed and would
    // pass as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal ignoring case as Qt folds it. Names are mostly plain ASCII, which
// is compared here without building a QString for each.
bool SameFolderName(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    // The sizes are compared first because this form of std::equal takes no end for the second
    // range and would read past a shorter b.
    if (IsAscii(a) && IsAscii(b))
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return AsciiLower(x) == AsciiLower(y);
               });
    // One name outside ASCII is enough to come here, since such a letter can fold to an ASCII one:
    // the Kelvin sign equals "k".
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Same count and every name equal ignoring case.
bool SameFolderPath(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // The count check also guards the read of b, which has no end iterator here. "Sales/North"
    // matches "sales/NORTH" but not "Sales".
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameFolderName);
}

// One document of the edit and whether it was locked here before the edit
// (its keep-lock flag): the two always travel together.
struct EditedDocument
{
    std::int64_t id = 0;
    // Has no meaning while the edit's flags_given_ is false: it is then filled with false, and
    // QueueLock puts the real lock state in its place when it builds the step.
    bool locked_before = false;
};

} // namespace

// State of one edit, used for a single Run. It refers to the CDocInterface that created it, and
// params_ points back into it at combined_, so it must stay in place while the dialog is open.
class CDocInterface::ShareListEdit
{
public:
    ShareListEdit(CDocInterface& doc, std::vector<EditedDocument> documents, std::uint32_t mode,
                  bool read_only, bool flags_given)
        : doc_(doc), documents_(std::move(documents)), mode_(mode), read_only_(read_only),
          flags_given_(flags_given)
    {}

    bool Run();

private:
    // GoOn leads to the dialog in the same run. Stop ends the run with nothing queued, while
    // Queued ends it because a lock has to come first, and Run then returns true.
    enum class Checked { GoOn, Stop, Queued };
    // Online: the permission and lock questions, and the lock cycle.
    Checked CheckOnline();
    Checked QueueLock();
    bool RunDialog();
    // After the dialog, the parts of the outcome.
    void QueueKeySignatures();
    // The changed lists of one change request, in the documents' order.
    struct ChangeRun
    {
        std::vector<std::int64_t> ids;
        std::vector<std::uint64_t> timestamps;
        std::vector<ShareListChangeEntry> entries;
    };
    // What one read of every document after OK found: the change requests
    // (mode 3 one per run of equal folder paths, otherwise at most one), the
    // unchanged documents to unlock, and whether one vanished.
    struct Changes
    {
        std::vector<ChangeRun> runs;
        std::vector<std::int64_t> to_unlock;
        bool vanished = false;
    };
    // Reads each document with the mask; marks, when given, gathers the read
    // marks from the same read.
    Changes CollectChanges(std::uint32_t mask, vc::documents::private_data::ReadMarkGatherer* marks);
    void QueueChanges(Changes changes);
    void QueueUnlockOfUnchanged(std::uint32_t owner, const char* start_text, const char* completion_text,
                                const std::vector<std::int64_t>& ids);
    void QueueModify(std::uint32_t owner, ChangeRun run, bool with_completion);
    void UnlockLockedForEdit();
    bool Enqueue(std::unique_ptr<Action> action);
    bool Ask(const char* text);
    std::vector<std::int64_t> Ids() const;
    // An edit without flags has queued no lock of its own, as QueueLock ends the run, so each of
    // its documents counts as locked beforehand. With flags, the recorded state decides what is
    // passed on.
    bool KeepsLock(const EditedDocument& document) const
    {
        return doc_.KeepsLockAfterEdit(document.id, !flags_given_ || document.locked_before, true);
    }

    CDocInterface& doc_;
    std::vector<EditedDocument> documents_;
    const std::uint32_t mode_;
    bool read_only_;
    const bool flags_given_;
    // The dialog works on combined_ directly, and unedited_ keeps the state from before it, so
    // comparing the two tells whether anything was changed.
    vellumcrest_object_share_list combined_;
    vellumcrest_object_share_list unedited_;
    DocSecurityDlgParams params_;
    // Taken from the users shown in the dialog and sent with each changed list.
    std::int64_t users_timestamp_ = 0;
    // Owner id shared by the read marks and by the unlock that follows a dialog without changes.
    std::uint32_t read_owner_ = 0;
    // Becomes the result of Run, and decides whether the pump is posted.
    bool queued_ = false;
    bool stopped_ = false;
};

std::vector<std::int64_t> CDocInterface::ShareListEdit::Ids() const
{
    std::vector<std::int64_t> ids;
    ids.reserve(documents_.size());
    for (const EditedDocument& document : documents_)
        ids.push_back(document.id);
    return ids;
}

bool CDocInterface::ShareListEdit::Ask(const char* text)
{
    return doc_.AskYesWhileSessionUp(text);
}

bool CDocInterface::ShareListEdit::Enqueue(std::unique_ptr<Action> action)
{
    // The first refusal sets stopped_, and later actions of this edit are then dropped without
    // being offered, so none is queued after one that failed.
    if (stopped_ || !doc_.ports_.central.Pump().EnqueueAction(std::move(action), true)) {
        stopped_ = true;
        return false;
    }
    queued_ = true;
    return true;
}

CDocInterface::ShareListEdit::Checked CDocInterface::ShareListEdit::CheckOnline()
{
    bool all_managers = true;
    bool all_locked = true;
    bool any_remote = false;
    const std::vector<std::int64_t> ids = Ids();
    // Whether to take the locks first or offer the list read-only: the
    // office judges the lock of every change sent.
    const std::vector<vellumcrest_object_summary> locks = doc_.FetchUnverifiedSummaries(ids);
    {
        // The rows of documents that vanished leave the list together.
        const RowRemovalScope removals(doc_);
        // The summaries are matched to the ids by position, so they must come back one per id and
        // in the same order.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            bool allowed = false;
            // A document for which the engine gives no answer is left out of all three results, so
            // it neither raises a question nor asks for a lock.
            if (!doc_.ports_.engine.can_modify_object_share_list(ids[i], allowed))
                continue;
            // Such a document loses its row but stays in documents_ for now; QueueLock is where it
            // leaves the edit.
            if (!locks[i].stored) {
                doc_.RemoveFromAllFilters(ids[i]);
                continue;
            }
            // Two documents the user manages, one locked here and one not locked at all, give
            // all_managers true, all_locked false and any_remote false: no question is asked and
            // the lock is queued.
            all_managers = all_managers && allowed;
            all_locked = all_locked && locks[i].is_locked_locally;
            any_remote = any_remote || locks[i].is_locked_remotely;
        }
    }
    if (!read_only_ && !all_managers) {
        if (!Ask(kNotManager))
            return Checked::Stop;
        read_only_ = true;
    }
    // Skipped once the first question has turned the edit read-only, so the user answers one of
    // the two questions at most.
    if (!read_only_ && any_remote) {
        if (!Ask(kLockedByOther))
            return Checked::Stop;
        read_only_ = true;
    }
    // A read-only view needs no lock, and with every lock already held here there is nothing to
    // queue.
    if (read_only_ || all_locked)
        return Checked::GoOn;
    return QueueLock();
}

CDocInterface::ShareListEdit::Checked CDocInterface::ShareListEdit::QueueLock()
{
    // Judged again now; a document that vanished leaves the edit together
    // with its flag, so the flags stay one per id.
    std::vector<EditedDocument> kept;
    std::vector<std::int64_t> to_lock;
    const std::vector<vellumcrest_object_summary> locks = doc_.FetchUnverifiedSummaries(Ids());
    {
        // The rows of documents that vanished leave the list together.
        const RowRemovalScope removals(doc_);
        for (std::size_t i = 0; i < documents_.size(); ++i) {
            const EditedDocument& document = documents_[i];
            if (!locks[i].stored) {
                doc_.RemoveFromAllFilters(document.id);
                continue;
            }
            const bool locked_here = locks[i].is_locked_locally;
            // Flags that were given win over the present state. By the time an edit resumes after
            // its lock, the document shows as locked here, and only the recorded false still tells
            // that the lock was taken for this edit.
            kept.push_back({document.id, flags_given_ ? document.locked_before : locked_here});
            if (!locked_here)
                to_lock.push_back(document.id);
        }
    }
    documents_ = std::move(kept);
    // With every document gone there is nothing left to lock or to edit.
    if (documents_.empty())
        return Checked::Stop;
    auto step = std::make_unique<Action>();
    step->type = kShareListStep;
    step->object_kind = vc::documents::kDocumentKind;
    // Read after documents_ was replaced, so the ids match the flags added below in number and
    // order. EditDocumentShareList treats a mismatch in number as fatal.
    step->object_ids = Ids();
    step->sharing_argument = mode_;
    for (const EditedDocument& document : documents_)
        step->selection_flags.push_back(document.locked_before);
    // Only the documents not yet locked here are in to_lock, while the step names all that remain,
    // so both kinds come back to the same edit.
    const bool queued = doc_.QueueEditLock(
        to_lock, std::move(step),
        vc::documents::DocumentCountText("Locking %d document%s for sharelist editing...", to_lock.size()),
        PluralText("Document%s locked", to_lock.size()));
    return queued ? Checked::Queued : Checked::Stop;
}

bool CDocInterface::ShareListEdit::RunDialog()
{
    const std::vector<std::int64_t> ids = Ids();
    // The dialog shows one list for all the documents, and a failure here ends the edit with a
    // message.
    if (!doc_.ports_.engine.get_combined_share_list(ids, combined_)) {
        doc_.Ask(QString::fromLatin1(kNoLongerExists), PromptIcon::None, PromptButtons::Ok);
        return false;
    }
    // Must come before the dialog gets its pointer to combined_, or there would be nothing left to
    // compare the edited list with.
    combined_.copy(unedited_);
    if (!doc_.ports_.engine.get_local_users_info(params_.users) || params_.users == nullptr ||
        !doc_.ports_.engine.get_local_share_groups(params_.share_groups))
        return false;

    // Mode 3 may span several folders, so no single path is passed to the dialog for it.
    if (mode_ != 3) {
        // Mode 1 compares all the documents, as they may lie in different folders; modes 0 and 2
        // take the path of the first one. Reading ids[0] relies on EditDocumentShareList turning
        // away an empty list.
        const std::size_t count = mode_ == 1 ? documents_.size() : 1;
        std::vector<std::string> shared;
        for (std::size_t i = 0; i < count; ++i) {
            vellumcrest_object_info info;
            if (!doc_.FetchObjectInfo(info, true, ids[i], vellumcrest_object_info::kHeaderObject))
                return false;
            std::vector<std::string> folders = FoldersOf(info);
            if (i == 0) {
                shared = std::move(folders);
            } else if (!SameFolderPath(shared, folders)) {
                // One differing folder is enough to show no path. With "A/B", "a/b" and "A/C" the
                // first two agree and the third clears it.
                shared.clear();
                break;
            }
        }
        params_.folder_path = FolderPathOf(shared);
    }
    params_.controller = &doc_;
    params_.read_only = read_only_;
    params_.edit_mode = mode_;
    // A pointer to the member and not a copy, so what the user edits is what Run compares and
    // CollectChanges merges.
    params_.share_list = &combined_;
    params_.main_window = doc_.ports_.dialog_parent;
    return true;
}

bool CDocInterface::ShareListEdit::Run()
{
    const WaitCursor wait(doc_.ports_.waits);
    if (doc_.IsOnlineStrict()) {
        const Checked checked = CheckOnline();
        // A queued lock counts as success although no dialog has been shown yet.
        if (checked != Checked::GoOn)
            return checked == Checked::Queued;
    } else if (doc_.IsOfflineStrict()) {
        // An edit already asked for as read-only goes on offline without a question.
        if (!read_only_) {
            if (!Ask(kOfflineShareLists))
                return false;
            read_only_ = true;
        }
    } else {
        // The command is not offered then; a session that just fell back to
        // disconnected while the step waited simply ends it.
        LogMessage("CDocInterface::EditDocumentShareList: the session is neither online nor offline");
        return false;
    }

    if (!RunDialog())
        return false;
    const int result = doc_.ports_.dialogs.DocSecurity(params_);
    // The session may have ended while the dialog was open, and then nothing more may be queued.
    if (result == kKilledResult || !doc_.IsSessionUp())
        return false;

    // Has to be read before the users are released on the next line.
    users_timestamp_ = params_.users->get_newest_user_timestamp();
    params_.users.reset();
    params_.share_groups.reset();
    vc::shell::ActionPump& pump = doc_.ports_.central.Pump();
    read_owner_ = pump.NewOwnerID();
    const bool marks_read = doc_.CanStartTransaction(true);
    // Needs all three: an editable dialog, OK, and a list that differs from the copy. Adding a
    // user and taking the same one out again should leave nothing to send, provided the lists
    // compare equal.
    const bool changed = !read_only_ && result == kIdOk && !combined_.is_equal(unedited_);
    std::optional<Changes> changes;
    if (changed && marks_read) {
        // The changes read every document again: the same read serves the
        // read marks. A vanished document's warning is a modal question, so
        // the changes then read the documents afresh after it, as they would
        // on their own.
        vc::documents::private_data::ReadMarkGatherer marks(CDocInterface::kReadShareList,
                                                            doc_.GetCurrentUserName().toStdString());
        changes = CollectChanges(kChangeMask | vc::documents::private_data::kReadMarkFetchMask, &marks);
        // Plain assignment loses nothing, because no action of this edit has been queued before
        // this point.
        queued_ = doc_.MarkFetchedAsRead(std::move(marks), read_owner_);
        if (changes->vanished)
            changes = CollectChanges(kChangeMask, nullptr);
    } else if (changed) {
        changes = CollectChanges(kChangeMask, nullptr);
    } else if (marks_read) {
        queued_ = doc_.MarkAsRead(Ids(), CDocInterface::kReadShareList, read_owner_);
    }

    if (!read_only_) {
        if (result == kIdOk) {
            // Key signatures are separate from the share list, so they are queued after OK even
            // when the list itself is unchanged.
            QueueKeySignatures();
            if (!changed) {
                doc_.Ask(QString::fromLatin1(kUnchanged), PromptIcon::None, PromptButtons::Ok);
                // The message above is modal, so the session is checked again before an unlock is
                // queued.
                if (doc_.IsSessionUp())
                    UnlockLockedForEdit();
            } else {
                QueueChanges(std::move(*changes));
            }
        } else {
            // Leaving the dialog without OK sends no change, so locks taken for the edit are given
            // back here.
            UnlockLockedForEdit();
        }
    }
    // Posted once after all actions are in the queue, so the read marks, signatures, changes and
    // unlocks of this edit go out in the order they were added.
    if (queued_)
        pump.PostPumpActions();
    return queued_;
}

void CDocInterface::ShareListEdit::QueueKeySignatures()
{
    // Ownership leaves params_ here, so the signatures cannot be queued a second time.
    std::unique_ptr<DocSecurityDlgParams::KeySignatures> signatures = std::move(params_.key_signatures);
    if (signatures == nullptr || signatures->empty())
        return;
    auto action = std::make_unique<Action>();
    action->type = kSetKeySignatures;
    action->owner_id = 0;
    action->key_signatures = std::move(*signatures);
    action->start_text = QStringLiteral("Updating key signatures...");
    action->completion_text = QStringLiteral("Key signatures updated");
    Enqueue(std::move(action));
}

// Reads each document once and sorts it: the merge altered its list, so it joins a change request;
// it did not, so it may need an unlock; or it could not be read. Nothing is queued here, which
// lets Run throw the result away and collect again.
CDocInterface::ShareListEdit::Changes
CDocInterface::ShareListEdit::CollectChanges(std::uint32_t mask,
                                             vc::documents::private_data::ReadMarkGatherer* marks)
{
    const bool by_folder = mode_ == 3;
    Changes changes;
    std::vector<std::string> run_path;
    for (const EditedDocument& document : documents_) {
        vellumcrest_object_info info;
        if (!doc_.FetchObjectInfo(info, true, document.id, mask)) {
            // One unreadable document does not stop the others; it is only noted, both here and in
            // the read marks.
            changes.vanished = true;
            if (marks != nullptr)
                marks->AddVanished();
            continue;
        }
        if (marks != nullptr)
            marks->Add(document.id, info);
        // Without its own list there is nothing to merge into, so the document is neither changed
        // nor unlocked.
        if (!info.has(vellumcrest_object_info::kShareList))
            continue;
        // The information is this read's own: the document's list is updated
        // in place and then moved into its change.
        const bool keeps_lock = KeepsLock(document);
        // False means the combined list brings nothing new to this document. It is then unlocked
        // only if flags were given, as otherwise its lock was there before the edit.
        if (!info.share_list.update_from(combined_)) {
            if (flags_given_ && !keeps_lock)
                changes.to_unlock.push_back(document.id);
            continue;
        }
        bool new_run = changes.runs.empty();
        if (by_folder) {
            // A new folder begins a new request.
            std::vector<std::string> path = FoldersOf(info);
            // Only neighbours are compared, so documents in folders A, A, B, A make three requests
            // of 2, 1 and 1. Documents of one folder share a request only when they stand next to
            // each other.
            if (new_run || !SameFolderPath(run_path, path)) {
                new_run = true;
                run_path = std::move(path);
            }
        }
        if (new_run) {
            ChangeRun& run = changes.runs.emplace_back();
            // Outside mode 3 a single request takes all the changes, so its final size is bounded
            // by the number of documents; a folder's share is not known in advance.
            if (!by_folder) {
                run.ids.reserve(documents_.size());
                run.timestamps.reserve(documents_.size());
                run.entries.reserve(documents_.size());
            }
        }
        ChangeRun& run = changes.runs.back();
        ShareListChangeEntry& entry = run.entries.emplace_back();
        entry.fields.user_directory_timestamp = users_timestamp_;
        entry.fields.object_id = document.id;
        // Whether to keep the lock travels with the change, so a changed document is not also put
        // in to_unlock.
        entry.fields.keep_locked = keeps_lock;
        // The list is moved out, so info.share_list must not be read after this.
        entry.fields.share_list = std::move(info.share_list);
        // The ids, timestamps and entries belong together by position, so each document must add
        // one to all three.
        run.ids.push_back(document.id);
        run.timestamps.push_back(info.timestamp);
    }
    return changes;
}

void CDocInterface::ShareListEdit::QueueChanges(Changes changes)
{
    vc::shell::ActionPump& pump = doc_.ports_.central.Pump();
    std::uint32_t owner = 0;
    // The owner id is made on first use and then repeated, so all requests of this outcome share
    // it.
    const auto take_owner = [&owner, &pump] {
        if (owner == 0)
            owner = pump.NewOwnerID();
        return owner;
    };
    // Mode 3 queues its changes before the unlock, the other modes the unlock before the change.
    if (mode_ == 3) {
        // The requests in the documents' order; only the last carries the
        // completion text.
        for (std::size_t i = 0; i < changes.runs.size(); ++i)
            QueueModify(take_owner(), std::move(changes.runs[i]), i + 1 == changes.runs.size());
        QueueUnlockOfUnchanged(take_owner(), "Unlocking %d unchanged document%s...", "Unlock complete",
                               changes.to_unlock);
        return;
    }
    if (changes.runs.empty() && changes.to_unlock.empty())
        return;
    take_owner();
    QueueUnlockOfUnchanged(owner, "Unlocking %d unchanged document%s...", "Unlock complete",
                           changes.to_unlock);
    // Outside mode 3 there is never a second run, so taking the front one sends all the changes.
    if (!changes.runs.empty())
        QueueModify(owner, std::move(changes.runs.front()), true);
}

void CDocInterface::ShareListEdit::QueueUnlockOfUnchanged(std::uint32_t owner, const char* start_text,
                                                          const char* completion_text,
                                                          const std::vector<std::int64_t>& ids)
{
    // Callers may pass an empty list, and no empty unlock is queued for it.
    if (ids.empty())
        return;
    auto unlock = std::make_unique<Action>();
    unlock->SetUnlock(owner, vc::documents::kDocumentKind, ids);
    unlock->start_text = vc::documents::DocumentCountText(start_text, ids.size());
    unlock->completion_text = QString::fromLatin1(completion_text);
    Enqueue(std::move(unlock));
}

void CDocInterface::ShareListEdit::QueueModify(std::uint32_t owner, ChangeRun run, bool with_completion)
{
    auto modify = std::make_unique<Action>();
    const std::size_t count = run.ids.size();
    modify->SetModifySharelist(owner, vc::documents::kDocumentKind, run.ids, run.timestamps,
                               std::move(run.entries));
    modify->start_text = vc::documents::DocumentCountText("Updating sharelist for %d document%s...", count);
    // With three folder requests only the third sets this text, so completion is reported once and
    // not per folder.
    if (with_completion)
        modify->completion_text = QStringLiteral("Sharelist update complete");
    Enqueue(std::move(modify));
}

void CDocInterface::ShareListEdit::UnlockLockedForEdit()
{
    // Drops signatures left by a dialog that was not confirmed. After OK they have already been
    // moved out, so this changes nothing.
    params_.key_signatures.reset();
    // No flags means no lock was taken for this edit, so the locks the user already held stay.
    if (!flags_given_)
        return;
    std::vector<std::int64_t> to_unlock;
    for (const EditedDocument& document : documents_)
        if (!KeepsLock(document))
            to_unlock.push_back(document.id);
    if (to_unlock.empty())
        return;
    auto unlock = std::make_unique<Action>();
    unlock->SetUnlock(read_owner_, vc::documents::kDocumentKind, to_unlock);
    unlock->start_text = vc::documents::DocumentCountText("Unlocking %d document%s...", to_unlock.size());
    unlock->completion_text = PluralText("Document%s unlocked", to_unlock.size());
    Enqueue(std::move(unlock));
}

// Returns true when anything was queued, which may be only a lock or read marks, so it does not
// mean that a share list changed. Without flags the lock states are found out when a lock is
// needed; with flags there must be one per id, in the same order.
bool CDocInterface::EditDocumentShareList(const std::vector<std::int64_t>& ids, std::uint32_t edit_mode,
                                          bool read_only, const std::vector<bool>* keep_lock_flags)
{
    if (edit_mode > kLastEditMode)
        VC_FATAL_TEXT("CDocInterface::EditDocumentShareList", "unknown edit mode");
    if (keep_lock_flags != nullptr && keep_lock_flags->size() != ids.size())
        VC_FATAL_TEXT("CDocInterface::EditDocumentShareList",
                      "the keep-lock flags do not match the documents");
    // Nothing to edit, or the user is locked out: an ordinary refusal, unlike the fatal checks
    // above for calls that are wrong in themselves.
    if (IsLockedOut() || ids.empty())
        return false;
    std::vector<EditedDocument> documents;
    documents.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        documents.push_back({ids[i], keep_lock_flags != nullptr && (*keep_lock_flags)[i]});
    ShareListEdit edit(*this, std::move(documents), edit_mode, read_only, keep_lock_flags != nullptr);
    return edit.Run();
}
