// Editing the share lists of documents: the checks and the lock before the
// dialog, then the changed lists sent per document, keeping or releasing
// the lock taken for the edit.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/locks/lock_requests.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/private_data/private_data_texts.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::int32_t kShareListStep = 43;
constexpr std::int32_t kSetKeySignatures = 5;
constexpr std::uint32_t kLastEditMode = 3;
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
    return QString::asprintf(format, count > 1 ? "s" : "");
}

QStringList FolderPathOf(const vellumcrest_object_info& info)
{
    QStringList names;
    if (const auto* document = dynamic_cast<const VellumcrestDocument*>(info.get_header_object()))
        for (const std::string& folder : document->GetPathFolders())
            names.append(QString::fromStdString(folder));
    return names;
}

// Same count and every name equal, ASCII letters compared without case.
bool SameFolderPath(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// One document of the edit and whether it was locked here before the edit
// (its keep-lock flag): the two always travel together.
struct EditedDocument
{
    std::int64_t id = 0;
    bool locked_before = false;
};

} // namespace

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
    enum class Checked { GoOn, Stop, Queued };
    // Online: the permission and lock questions, and the lock cycle.
    Checked CheckOnline();
    Checked QueueLock();
    bool RunDialog();
    // After the dialog, the parts of the outcome.
    void QueueKeySignatures();
    // Each document once, for the read marks and the changes together:
    // infos[i] for documents_[i], pointers null for the vanished.
    std::vector<const vellumcrest_object_info*> FetchAll(std::vector<vellumcrest_object_info>& infos,
                                                         std::uint32_t mask);
    void QueueChanges(const std::vector<const vellumcrest_object_info*>* fetched);
    void QueueUnlockOfUnchanged(std::uint32_t owner, const char* start_text, const char* completion_text,
                                const std::vector<std::int64_t>& ids);
    void QueueModify(std::uint32_t owner, std::vector<std::int64_t> ids,
                     std::vector<std::uint64_t> timestamps, std::vector<ShareListChangeEntry> entries,
                     bool with_completion);
    void UnlockLockedForEdit();
    bool Enqueue(std::unique_ptr<Action> action);
    bool Ask(const char* text);
    std::vector<std::int64_t> Ids() const;
    bool KeepsLock(const EditedDocument& document) const
    {
        return doc_.KeepsLockAfterEdit(document.id, !flags_given_ || document.locked_before, true);
    }

    CDocInterface& doc_;
    std::vector<EditedDocument> documents_;
    const std::uint32_t mode_;
    bool read_only_;
    const bool flags_given_;
    vellumcrest_object_share_list combined_;
    vellumcrest_object_share_list unedited_;
    DocSecurityDlgParams params_;
    std::int64_t users_timestamp_ = 0;
    std::uint32_t read_owner_ = 0;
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
    return doc_.Ask(QString::fromLatin1(text), PromptIcon::Question, PromptButtons::YesNo) ==
               PromptAnswer::Yes &&
           doc_.IsSessionUp();
}

bool CDocInterface::ShareListEdit::Enqueue(std::unique_ptr<Action> action)
{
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
    for (const EditedDocument& document : documents_) {
        bool allowed = false;
        if (!doc_.ports_.engine.can_modify_object_share_list(document.id, allowed))
            continue;
        vellumcrest_object_info info;
        if (!doc_.FetchObjectInfo(info, true, document.id, vellumcrest_object_info::kLock))
            continue;
        all_managers = all_managers && allowed;
        all_locked = all_locked && info.get_is_locked_locally();
        any_remote = any_remote || info.get_is_locked_remotely();
    }
    if (!read_only_ && !all_managers) {
        if (!Ask(kNotManager))
            return Checked::Stop;
        read_only_ = true;
    }
    if (!read_only_ && any_remote) {
        if (!Ask(kLockedByOther))
            return Checked::Stop;
        read_only_ = true;
    }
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
    for (const EditedDocument& document : documents_) {
        vellumcrest_object_info info;
        if (!doc_.FetchObjectInfo(info, true, document.id, vellumcrest_object_info::kLock))
            continue;
        const bool locked_here = info.get_is_locked_locally();
        kept.push_back({document.id, flags_given_ ? document.locked_before : locked_here});
        if (!locked_here)
            to_lock.push_back(document.id);
    }
    documents_ = std::move(kept);
    if (documents_.empty())
        return Checked::Stop;
    auto step = std::make_unique<Action>();
    step->type = kShareListStep;
    step->object_kind = vc::documents::kDocumentKind;
    step->object_ids = Ids();
    step->sharing_argument = mode_;
    for (const EditedDocument& document : documents_)
        step->selection_flags.push_back(document.locked_before);
    const bool queued = doc_.QueueEditLock(
        to_lock, std::move(step),
        vc::documents::DocumentCountText("Locking %d document%s for sharelist editing...", to_lock.size()),
        PluralText("Document%s locked", to_lock.size()));
    return queued ? Checked::Queued : Checked::Stop;
}

bool CDocInterface::ShareListEdit::RunDialog()
{
    const std::vector<std::int64_t> ids = Ids();
    if (!doc_.ports_.engine.get_combined_share_list(ids, combined_)) {
        doc_.Ask(QString::fromLatin1(kNoLongerExists), PromptIcon::None, PromptButtons::Ok);
        return false;
    }
    combined_.copy(unedited_);
    if (!doc_.ports_.engine.get_local_users_info(params_.users) || params_.users == nullptr ||
        !doc_.ports_.engine.get_local_share_groups(params_.share_groups))
        return false;

    if (mode_ != 3) {
        const std::size_t count = mode_ == 1 ? documents_.size() : 1;
        for (std::size_t i = 0; i < count; ++i) {
            vellumcrest_object_info info;
            if (!doc_.FetchObjectInfo(info, true, ids[i], vellumcrest_object_info::kHeaderObject))
                return false;
            const QStringList path = FolderPathOf(info);
            if (i == 0) {
                params_.folder_path = path;
            } else if (!SameFolderPath(params_.folder_path, path)) {
                params_.folder_path.clear();
                break;
            }
        }
    }
    params_.controller = &doc_;
    params_.read_only = read_only_;
    params_.edit_mode = mode_;
    params_.share_list = &combined_;
    params_.main_window = doc_.ports_.dialog_parent;
    return true;
}

bool CDocInterface::ShareListEdit::Run()
{
    const WaitCursor wait(doc_.ports_.waits);
    if (doc_.IsOnlineStrict()) {
        const Checked checked = CheckOnline();
        if (checked != Checked::GoOn)
            return checked == Checked::Queued;
    } else if (doc_.IsOfflineStrict()) {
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
    if (result == kKilledResult || !doc_.IsSessionUp())
        return false;

    users_timestamp_ = params_.users->get_newest_user_timestamp();
    params_.users.reset();
    params_.share_groups.reset();
    vc::shell::ActionPump& pump = doc_.ports_.central.Pump();
    read_owner_ = pump.NewOwnerID();
    const bool marks_read = doc_.CanStartTransaction(true);
    const bool changed = !read_only_ && result == kIdOk && !combined_.is_equal(unedited_);
    // The changes read every document again: one pass serves both. A
    // vanished document's warning is a modal question, so the changes then
    // read the documents afresh after it, as they would on their own.
    std::vector<vellumcrest_object_info> infos;
    std::vector<const vellumcrest_object_info*> fetched;
    bool fetched_still_current = false;
    if (changed) {
        fetched = FetchAll(infos, marks_read ? kChangeMask | vc::documents::private_data::kReadMarkFetchMask
                                             : kChangeMask);
        fetched_still_current =
            !marks_read || std::find(fetched.begin(), fetched.end(), nullptr) == fetched.end();
        if (marks_read)
            queued_ = doc_.MarkFetchedAsRead(Ids(), fetched, CDocInterface::kReadShareList, read_owner_);
    } else if (marks_read) {
        queued_ = doc_.MarkAsRead(Ids(), CDocInterface::kReadShareList, read_owner_);
    }

    if (!read_only_) {
        if (result == kIdOk) {
            QueueKeySignatures();
            if (!changed) {
                doc_.Ask(QString::fromLatin1(kUnchanged), PromptIcon::None, PromptButtons::Ok);
                if (doc_.IsSessionUp())
                    UnlockLockedForEdit();
            } else {
                QueueChanges(fetched_still_current ? &fetched : nullptr);
            }
        } else {
            UnlockLockedForEdit();
        }
    }
    if (queued_)
        pump.PostPumpActions();
    return queued_;
}

void CDocInterface::ShareListEdit::QueueKeySignatures()
{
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

std::vector<const vellumcrest_object_info*>
CDocInterface::ShareListEdit::FetchAll(std::vector<vellumcrest_object_info>& infos, std::uint32_t mask)
{
    infos = std::vector<vellumcrest_object_info>(documents_.size());
    std::vector<const vellumcrest_object_info*> fetched(documents_.size(), nullptr);
    for (std::size_t i = 0; i < documents_.size(); ++i)
        if (doc_.FetchObjectInfo(infos[i], true, documents_[i].id, mask))
            fetched[i] = &infos[i];
    return fetched;
}

void CDocInterface::ShareListEdit::QueueChanges(const std::vector<const vellumcrest_object_info*>* fetched)
{
    const bool by_folder = mode_ == 3;
    vc::shell::ActionPump& pump = doc_.ports_.central.Pump();
    std::uint32_t owner = 0;
    const auto take_owner = [&owner, &pump] {
        if (owner == 0)
            owner = pump.NewOwnerID();
        return owner;
    };
    std::vector<std::int64_t> to_unlock;
    std::vector<std::int64_t> ids;
    std::vector<std::uint64_t> timestamps;
    std::vector<ShareListChangeEntry> entries;
    QStringList run_path;
    for (std::size_t i = 0; i < documents_.size(); ++i) {
        const EditedDocument& document = documents_[i];
        std::optional<vellumcrest_object_info> fetched_here;
        const vellumcrest_object_info* found = nullptr;
        if (fetched != nullptr) {
            found = (*fetched)[i];
        } else {
            fetched_here.emplace();
            if (doc_.FetchObjectInfo(*fetched_here, true, document.id, kChangeMask))
                found = &*fetched_here;
        }
        if (found == nullptr || !found->has(vellumcrest_object_info::kShareList))
            continue;
        const vellumcrest_object_info& info = *found;
        vellumcrest_object_share_list own;
        info.share_list.copy(own);
        const bool keeps_lock = KeepsLock(document);
        if (!own.update_from(combined_)) {
            if (flags_given_ && !keeps_lock)
                to_unlock.push_back(document.id);
            continue;
        }
        if (by_folder) {
            const QStringList path = FolderPathOf(info);
            // A new folder begins: the run before it goes now, without its
            // completion text.
            if (!ids.empty() && !SameFolderPath(run_path, path)) {
                QueueModify(take_owner(), std::move(ids), std::move(timestamps), std::move(entries), false);
                ids.clear();
                timestamps.clear();
                entries.clear();
            }
            run_path = path;
        }
        ShareListChangeEntry entry;
        entry.fields.user_directory_timestamp = users_timestamp_;
        entry.fields.object_id = document.id;
        entry.fields.keep_locked = keeps_lock;
        own.copy(entry.fields.share_list);
        entries.push_back(std::move(entry));
        ids.push_back(document.id);
        timestamps.push_back(info.timestamp);
    }
    if (by_folder) {
        if (!ids.empty())
            QueueModify(take_owner(), std::move(ids), std::move(timestamps), std::move(entries), true);
        QueueUnlockOfUnchanged(take_owner(), "Unlocking %d unchanged document%s...", "Unlock complete",
                               to_unlock);
        return;
    }
    if (ids.empty() && to_unlock.empty())
        return;
    take_owner();
    QueueUnlockOfUnchanged(owner, "Unlocking %d unchanged document%s...", "Unlock complete", to_unlock);
    if (!ids.empty())
        QueueModify(owner, std::move(ids), std::move(timestamps), std::move(entries), true);
}

void CDocInterface::ShareListEdit::QueueUnlockOfUnchanged(std::uint32_t owner, const char* start_text,
                                                          const char* completion_text,
                                                          const std::vector<std::int64_t>& ids)
{
    if (ids.empty())
        return;
    auto unlock = std::make_unique<Action>();
    unlock->SetUnlock(owner, vc::documents::kDocumentKind, ids);
    unlock->start_text = vc::documents::DocumentCountText(start_text, ids.size());
    unlock->completion_text = QString::fromLatin1(completion_text);
    Enqueue(std::move(unlock));
}

void CDocInterface::ShareListEdit::QueueModify(std::uint32_t owner, std::vector<std::int64_t> ids,
                                               std::vector<std::uint64_t> timestamps,
                                               std::vector<ShareListChangeEntry> entries,
                                               bool with_completion)
{
    auto modify = std::make_unique<Action>();
    const std::size_t count = ids.size();
    modify->SetModifySharelist(owner, vc::documents::kDocumentKind, ids, timestamps, std::move(entries));
    modify->start_text = vc::documents::DocumentCountText("Updating sharelist for %d document%s...", count);
    if (with_completion)
        modify->completion_text = QStringLiteral("Sharelist update complete");
    Enqueue(std::move(modify));
}

void CDocInterface::ShareListEdit::UnlockLockedForEdit()
{
    params_.key_signatures.reset();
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

bool CDocInterface::EditDocumentShareList(const std::vector<std::int64_t>& ids, std::uint32_t edit_mode,
                                          bool read_only, const std::vector<bool>* keep_lock_flags)
{
    if (edit_mode > kLastEditMode)
        VC_FATAL_TEXT("CDocInterface::EditDocumentShareList", "unknown edit mode");
    if (keep_lock_flags != nullptr && keep_lock_flags->size() != ids.size())
        VC_FATAL_TEXT("CDocInterface::EditDocumentShareList",
                      "the keep-lock flags do not match the documents");
    if (IsLockedOut() || ids.empty())
        return false;
    std::vector<EditedDocument> documents;
    documents.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        documents.push_back({ids[i], keep_lock_flags != nullptr && (*keep_lock_flags)[i]});
    ShareListEdit edit(*this, std::move(documents), edit_mode, read_only, keep_lock_flags != nullptr);
    return edit.Run();
}
