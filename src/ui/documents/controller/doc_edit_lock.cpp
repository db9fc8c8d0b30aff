// The edit-lock cycle of the commands that change documents under a lock:
// the lock first, the command again once the lock is granted, and after the
// dialog which documents keep their lock.
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/locks/lock_requests.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"

bool CDocInterface::QueueEditLock(const std::vector<std::int64_t>& lock_ids,
                                  std::unique_ptr<Action> continuation, const QString& start_text,
                                  const QString& completion_text)
{
    // The continuation runs only once the lock is granted: a refused lock
    // drops it with the rest of the owner's requests.
    vc::shell::ActionPump& pump = ports_.central.Pump();
    const std::uint32_t owner = pump.NewOwnerID();
    auto lock = std::make_unique<Action>();
    lock->SetLock(owner, vc::documents::kDocumentKind, lock_ids);
    // Lock only: the granted lock refreshes the rows and writes no work file.
    lock->lock_flag = true;
    lock->start_text = start_text;
    lock->completion_text = completion_text;
    if (!pump.EnqueueAction(std::move(lock), true))
        return false;
    continuation->owner_id = owner;
    continuation->properties_flag = false;
    if (!pump.EnqueueAction(std::move(continuation), true)) {
        pump.OwnerFailed(owner);
        return false;
    }
    pump.PostPumpActions();
    return true;
}

bool CDocInterface::QueueDocumentEditLock(std::int64_t id, std::int32_t step_type,
                                          const QString& properties_text)
{
    auto step = std::make_unique<Action>();
    step->type = step_type;
    step->object_kind = vc::documents::kDocumentKind;
    step->object_ids = {id};
    step->properties_text = properties_text;
    step->version_flag = false;
    return QueueEditLock({id}, std::move(step), QStringLiteral("Locking document..."),
                         QStringLiteral("Document locked"));
}

bool CDocInterface::EnqueueDocumentUnlock(std::uint32_t owner, std::int64_t id)
{
    auto unlock = std::make_unique<Action>();
    unlock->SetUnlock(owner, vc::documents::kDocumentKind, {id});
    unlock->start_text = QStringLiteral("Unlocking document...");
    unlock->completion_text = QStringLiteral("Document unlocked");
    return ports_.central.Pump().EnqueueAction(std::move(unlock), true);
}

bool CDocInterface::AskYesWhileSessionUp(const char* text)
{
    return Ask(QString::fromLatin1(text), PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes &&
           IsSessionUp();
}

bool CDocInterface::AgreeToReadOnlyOffline(const char* question, bool& read_only)
{
    if (!IsOfflineStrict())
        return false;
    if (!read_only) {
        if (!AskYesWhileSessionUp(question))
            return false;
        read_only = true;
    }
    return true;
}

bool CDocInterface::KeepsLockAfterEdit(std::int64_t id, bool locked_before, bool upload_counts) const
{
    if (locked_before || IsOpenForEditing(id))
        return true;
    return upload_counts && state_ != nullptr && state_->IsUploading(id);
}
