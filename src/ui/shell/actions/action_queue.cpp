/*
 * Holds the waiting records in a deque of owning pointers, apart from the one record in flight.
 * Searches by type, owner or object id walk the deque from the head and never look at the
 * in-flight record, so a caller that cares about that one has to ask CurrentAction as well. A
 * record taken out passes to the caller, while a dropped one is destroyed only after the deque is
 * in order again.
 */
#include "ui/shell/actions/action_queue.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/shell/actions/action_types.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vc::shell {

ActionQueue::~ActionQueue()
{
    RemoveAll();
}

std::uint32_t ActionQueue::NewOwnerID()
{
    ++owner_counter_;
    // The unsigned increment wraps 0xFFFFFFFF to 0, which RemoveOwnerActions reads as no owner, so
    // 1 is used instead.
    if (owner_counter_ == 0)
        owner_counter_ = 1;
    return owner_counter_;
}

void ActionQueue::Add(std::unique_ptr<Action> action, bool at_tail)
{
    if (at_tail)
        queue_.push_back(std::move(action));
    else
        queue_.push_front(std::move(action));
}

Action* ActionQueue::Head() const
{
    return queue_.empty() ? nullptr : queue_.front().get();
}

std::unique_ptr<Action> ActionQueue::RemoveHead()
{
    if (queue_.empty())
        return nullptr;
    std::unique_ptr<Action> head = std::move(queue_.front());
    queue_.pop_front();
    return head;
}

std::unique_ptr<Action> ActionQueue::Remove(const Action* action)
{
    const auto found =
        std::find_if(queue_.begin(), queue_.end(),
                     [action](const std::unique_ptr<Action>& queued) { return queued.get() == action; });
    if (found == queue_.end())
        return nullptr;
    // The record is moved out before the erase, which would otherwise destroy it with its slot.
    // The null left behind must not stay, since the searches dereference each element untested.
    std::unique_ptr<Action> taken = std::move(*found);
    queue_.erase(found);
    return taken;
}

Action* ActionQueue::FindQueued(std::int32_t type) const
{
    const auto found =
        std::find_if(queue_.begin(), queue_.end(),
                     [type](const std::unique_ptr<Action>& queued) { return queued->type == type; });
    return found == queue_.end() ? nullptr : found->get();
}

bool ActionQueue::HasConflictingAction(const Action& action) const
{
    // The new ids sorted once, so that a queue of many large requests (a
    // folder tree's changes, one per folder) costs one range test per
    // queued id, and a lookup only for those within the new ids' range.
    std::vector<std::int64_t> wanted;
    for (const std::unique_ptr<Action>& queued : queue_) {
        if (queued->type != action.type)
            continue;
        if (action.object_ids.empty())
            return true;
        // An empty list means not yet filled, because the new record is known to have ids here;
        // front() and back() below rely on that. With new ids {7, 3} the list is {3, 7}: a queued
        // 5 lies in range but is not found, a queued 3 is a conflict. A queued record without ids
        // adds nothing to this loop.
        if (wanted.empty()) {
            wanted = action.object_ids;
            std::sort(wanted.begin(), wanted.end());
        }
        for (const std::int64_t id : queued->object_ids)
            if (id >= wanted.front() && id <= wanted.back() &&
                std::binary_search(wanted.begin(), wanted.end(), id))
                return true;
    }
    return false;
}

void ActionQueue::RemoveOwnerActions(std::uint32_t owner_id)
{
    if (owner_id == 0)
        return;
    // Taken out first: a record's destruction must not see a half-edited queue.
    std::vector<std::unique_ptr<Action>> dropped;
    for (auto it = queue_.begin(); it != queue_.end();) {
        if ((*it)->owner_id == owner_id) {
            dropped.push_back(std::move(*it));
            it = queue_.erase(it);
        } else {
            ++it;
        }
    }
}

// The whole list replaces the ids of each waiting record. The pending flag stays set, so a later
// call for the same owner replaces them again.
void ActionQueue::SetCreatedObjectIds(const std::vector<std::int64_t>& created_ids, std::uint32_t owner_id)
{
    for (const std::unique_ptr<Action>& queued : queue_)
        if (queued->owner_id == owner_id && queued->ids_pending && queued->type != kCreateObjects)
            queued->object_ids = created_ids;
}

void ActionQueue::SetCreatedVersionNumber(std::uint32_t owner_id, std::int64_t object_id,
                                          std::int32_t version_number)
{
    for (const std::unique_ptr<Action>& queued : queue_)
        if (queued->owner_id == owner_id && queued->version_pending && queued->object_ids.size() == 1 &&
            queued->object_ids.front() == object_id)
            queued->version_numbers.assign(1, version_number);
}

void ActionQueue::SetCurrentAction(std::unique_ptr<Action> action)
{
    if (current_)
        FatalError(kCentralInterfaceFile, "ActionQueue::SetCurrentAction", __LINE__);
    current_ = std::move(action);
}

void ActionQueue::RemoveAll()
{
    std::unique_ptr<Action> current = std::move(current_);
    std::deque<std::unique_ptr<Action>> queued = std::move(queue_);
    // A moved-from deque is valid but its content is unspecified, hence the clear. The records die
    // with the two locals on return, when both members are already empty.
    queue_.clear();
}

} // namespace vc::shell
