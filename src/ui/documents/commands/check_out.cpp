// The Check Out command: which of the selected documents may be locked by
// this user, and the one lock request for them.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/engine_port.h"

namespace {

constexpr int kCheckOutCode = 43;
constexpr std::int64_t kLockedDocumentKind = 1;

const char* const kNoneCanBeCheckedOut = "You cannot check out any of the selected documents because either\n"
                                         "you do not have sufficient permissions or because they are\n"
                                         "currently locked by other users.\n\n";
const char* const kSomeCannotBeCheckedOut = "You cannot check out %d of the selected documents.\n"
                                            "This is because either you do not have sufficient permissions,\n"
                                            "or because they are currently locked by other users.\n\n"
                                            "Do you wish to continue without these documents?";
const char* const kNeedLockPermission =
    "In order to check out a document, you must have at least lock permission (Author access).\n\n"
    "Please try again, selecting only documents for which you have the required access.";
const char* const kLockedByOthers =
    "In order to complete this action, you must be able to obtain locks on all of the selected documents.\n\n"
    "Currently one or more of the selected documents is checked out by someone else.\n\n"
    "Please try again when the documents are unlocked.";

} // namespace

// Sorts one document into a single state; the first test that applies wins. A missing permission
// therefore hides a lock held elsewhere, and a lock elsewhere hides one held here.
CDocInterface::CheckOutState CDocInterface::GetCheckOutState(std::int64_t id)
{
    bool allowed = false;
    const bool answered = ports_.engine.can_lock_object(id, allowed);
    // The question also fails for an object the engine no longer holds;
    // only a session that is not ready leaves the document unjudged.
    if (!answered && !ports_.engine.is_session_ready())
        return CheckOutState::Unanswered;
    vellumcrest_object_info info;
    if (!FetchObjectInfo(info, true, id, vellumcrest_object_info::kLock))
        return CheckOutState::Vanished;
    // The object is still known but the permission question failed. That is not a refusal:
    // QueueCheckOut puts such a document into the request like a free one.
    if (!answered)
        return CheckOutState::Unanswered;
    if (!allowed)
        return CheckOutState::NotPermitted;
    if (info.get_is_locked_remotely())
        return CheckOutState::LockedElsewhere;
    return info.get_is_locked_locally() ? CheckOutState::LockedHere : CheckOutState::Free;
}

// Returns true only when a lock request was queued. Refusal, cancel and a selection with nothing
// left to lock all give false.
bool CDocInterface::CheckOutCommand(std::uint32_t owner_id)
{
    if (IsLockedOut())
        return false;
    std::vector<std::int64_t> ids;
    if (!SelectDocumentsForCommand(kCheckOutCode, ids))
        return false;

    // Only these two states are put to the user. Vanished documents and those already locked here
    // are not counted; QueueCheckOut drops them without a question.
    const auto blocked = [](CheckOutState state) {
        return state == CheckOutState::NotPermitted || state == CheckOutState::LockedElsewhere;
    };
    std::vector<CheckOutState> states;
    std::size_t blocked_count = 0;
    {
        const WaitCursor wait(ports_.waits);
        for (const std::int64_t id : ids) {
            states.push_back(GetCheckOutState(id));
            blocked_count += blocked(states.back()) ? 1 : 0;
        }
    }
    // Nothing ran between the answers and the queuing: they still hold.
    if (blocked_count == 0)
        return QueueCheckOut(ids, states, owner_id);
    // With 5 documents selected, 5 blocked ends in this warning, while 2 blocked leads to the
    // question below, which names 2. An empty selection never gets here, as its count of 0 was
    // handled above.
    if (blocked_count == ids.size()) {
        Ask(QString::fromLatin1(kNoneCanBeCheckedOut), PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }
    const PromptAnswer answer =
        Ask(QString::asprintf(kSomeCannotBeCheckedOut, static_cast<int>(blocked_count)), PromptIcon::Question,
            PromptButtons::OkCancel);
    // The session can end while the question is open, so it is tested again before the engine is
    // asked anything more.
    if (answer != PromptAnswer::Ok || !IsSessionUp())
        return false;
    // The answers may have changed while the question was up.
    std::vector<std::int64_t> lockable;
    // Rebuilt together with lockable, so that states[i] still belongs to ids[i] when both reach
    // QueueCheckOut.
    states.clear();
    {
        const WaitCursor wait(ports_.waits);
        for (const std::int64_t id : ids) {
            const CheckOutState state = GetCheckOutState(id);
            // The second pass decides alone: a document blocked since the question is left out
            // without another prompt, and one freed meanwhile is included.
            if (!blocked(state)) {
                lockable.push_back(id);
                states.push_back(state);
            }
        }
    }
    ids = std::move(lockable);
    return QueueCheckOut(ids, states, owner_id);
}

// Takes the documents as one set and offers no way to go on without the blocked ones: a single
// refused document makes QueueCheckOut warn and queue nothing.
bool CDocInterface::CheckOutDocuments(const std::vector<std::int64_t>& ids, std::uint32_t owner_id)
{
    if (IsLockedOut())
        return false;
    std::vector<CheckOutState> states;
    {
        const WaitCursor wait(ports_.waits);
        for (const std::int64_t id : ids)
            states.push_back(GetCheckOutState(id));
    }
    return QueueCheckOut(ids, states, owner_id);
}

// Expects states to run parallel to ids. Either one request goes out for all documents that still
// need a lock, or none does.
bool CDocInterface::QueueCheckOut(const std::vector<std::int64_t>& ids,
                                  const std::vector<CheckOutState>& states, std::uint32_t owner_id)
{
    // Asked again because CheckOutCommand may have had a question open since its own test.
    if (IsLockedOut())
        return false;
    // The last document refused names the reason; nothing is queued then.
    std::vector<bool> dropped(ids.size(), false);
    // Counts down without wrapping the unsigned index: three documents are visited as 2, 1, 0, and
    // an empty list not at all. If document 0 is locked elsewhere and document 2 is not permitted,
    // the permission warning is the one shown.
    for (std::size_t i = ids.size(); i-- > 0;) {
        switch (states[i]) {
        case CheckOutState::Unanswered:
        case CheckOutState::Free:
            break;
        case CheckOutState::NotPermitted:
            Ask(QString::fromLatin1(kNeedLockPermission), PromptIcon::Warning, PromptButtons::Ok);
            return false;
        case CheckOutState::LockedElsewhere:
            Ask(QString::fromLatin1(kLockedByOthers), PromptIcon::Warning, PromptButtons::Ok);
            return false;
        case CheckOutState::Vanished:
            // It left every filter; a lock asked for it would fail the
            // request for all the others.
            LogMessageFormat("CDocInterface::CheckOutDocuments: document %lld no longer exists",
                             static_cast<long long>(ids[i]));
            dropped[i] = true;
            break;
        // The lock is already held here, so there is nothing to request for this document.
        case CheckOutState::LockedHere:
            dropped[i] = true;
            break;
        }
    }
    // Keeps the order of ids: 7, 8, 9 with 8 already locked here gives 7, 9.
    std::vector<std::int64_t> to_lock;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (!dropped[i])
            to_lock.push_back(ids[i]);
    // Everything was already locked here or has vanished. This returns false without a message, so
    // a caller cannot tell it from a refusal.
    if (to_lock.empty())
        return false;

    vc::documents::CommandOwner owner(ports_.central.Pump(), owner_id);
    auto action = std::make_unique<Action>();
    action->SetLock(owner.id(), kLockedDocumentKind, to_lock);
    // Counts the locks really requested, which can be fewer than the documents selected.
    action->start_text = vc::documents::DocumentCountText("Locking %d document%s...", to_lock.size());
    action->completion_text = QStringLiteral("Check-out complete");
    if (!owner.Enqueue(std::move(action), true))
        return false;
    owner.PumpIfOwn();
    return true;
}
