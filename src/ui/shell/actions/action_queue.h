#pragma once
// The queued Action records, the single in-flight slot and the owner-id
// counter. A container only: the pump decides what enters and leaves. Lives
// on the user-interface thread and takes no lock.
//
// Owner ids group the records of one user operation; 0 means none and is
// never handed out (after 0xFFFFFFFF comes 1). A second record for the
// in-flight slot is the program's own bug and fatal.
#include "ui/shell/actions/action.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace vc::shell {

class ActionQueue
{
public:
    // The counter's start value; the first id handed out is the next one.
    explicit ActionQueue(std::uint32_t owner_counter = 0) : owner_counter_(owner_counter) {}
    ActionQueue(const ActionQueue&) = delete;
    ActionQueue& operator=(const ActionQueue&) = delete;
    ~ActionQueue();

    std::uint32_t NewOwnerID();

    void Add(std::unique_ptr<Action> action, bool at_tail);
    bool IsEmpty() const { return queue_.empty(); }
    std::size_t Count() const { return queue_.size(); }
    // Null when the queue is empty.
    Action* Head() const;
    std::unique_ptr<Action> RemoveHead();
    // The queued record at the position (0 is the head).
    const Action& At(std::size_t index) const { return *queue_.at(index); }
    Action& At(std::size_t index) { return *queue_.at(index); }
    // Takes the queued record out wherever it stands; null when it is not queued.
    std::unique_ptr<Action> Remove(const Action* action);
    // The first queued record of the type, or null.
    Action* FindQueued(std::int32_t type) const;
    // A queued record of the same type whose object ids meet the record's;
    // a record without ids meets every record of its type.
    bool HasConflictingAction(const Action& action) const;
    // Destroys every queued record of the owner (none for owner 0).
    void RemoveOwnerActions(std::uint32_t owner_id);
    // Hands the ids a create request of the owner brought to the owner's
    // queued records that wait for them (ids-pending flag, any type but 9).
    void SetCreatedObjectIds(const std::vector<std::int64_t>& created_ids, std::uint32_t owner_id);
    // Hands a new version number to the owner's queued records of that one
    // object that wait for it (version-pending flag).
    void SetCreatedVersionNumber(std::uint32_t owner_id, std::int64_t object_id, std::int32_t version_number);

    // Fatal while a record is in flight.
    void SetCurrentAction(std::unique_ptr<Action> action);
    Action* CurrentAction() const { return current_.get(); }
    std::unique_ptr<Action> TakeCurrentAction() { return std::move(current_); }

    // Destroys the in-flight record and every queued record.
    void RemoveAll();

private:
    std::deque<std::unique_ptr<Action>> queue_;
    std::unique_ptr<Action> current_;
    std::uint32_t owner_counter_ = 0;
};

} // namespace vc::shell
