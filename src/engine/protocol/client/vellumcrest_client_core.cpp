/*
 * Keeps the session's bookkeeping behind one client lock: state and sub-state, the reason a
 * session ended, the counters, the synchronisation record, refusal totals and user activities.
 * Methods call one another with the lock already held, as reset_session does with zero_counters,
 * so the lock must allow re-entry by the thread that holds it. A synchronisation runs from
 * begin_object_synchronization through mark_changed_object to take_synchronization_summary, which
 * hands over the result and empties the record. Activities are filled once and must be cleared
 * before the next fill.
 */
#include "engine/protocol/client/vellumcrest_client_core.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user_activity.h"

// Defined here because the activity map destroys vellumcrest_user_activity objects, which needs
// the complete type; the header only forward-declares it.
vellumcrest_client_core::vellumcrest_client_core() = default;
vellumcrest_client_core::~vellumcrest_client_core() = default;

void vellumcrest_client_core::set_callbacks(const vellumcrest_client_callbacks& callbacks)
{
    CriticalSectionLock guard(&lock_);
    callbacks_ = callbacks;
}

std::int32_t vellumcrest_client_core::get_state() const
{
    CriticalSectionLock guard(&lock_);
    return state_;
}

std::int32_t vellumcrest_client_core::get_online_substate() const
{
    CriticalSectionLock guard(&lock_);
    return online_substate_;
}

bool vellumcrest_client_core::is_online() const
{
    return get_state() == kOnline;
}

bool vellumcrest_client_core::is_offline() const
{
    return get_state() == kOffline;
}

bool vellumcrest_client_core::is_session_ready() const
{
    CriticalSectionLock guard(&lock_);
    // Both fields are read under one lock, so a change between two separate getters cannot give a
    // mixed answer. State 4 with sub-state 4 is not ready, 4 with 5 is, and state 3 is ready
    // whatever the sub-state.
    return state_ == kOffline || (state_ == kOnline && online_substate_ == kAuthenticated);
}

void vellumcrest_client_core::set_state(std::int32_t state)
{
    CriticalSectionLock guard(&lock_);
    state_ = state;
}

void vellumcrest_client_core::set_online_substate(std::int32_t substate)
{
    CriticalSectionLock guard(&lock_);
    online_substate_ = substate;
}

void vellumcrest_client_core::end_session(const std::string& reason)
{
    CriticalSectionLock guard(&lock_);
    LogMessage("vellumcrest_client::end_session: " + reason);
    // Stored before the disconnect hook runs, so whatever the hook sets off can already read it. A
    // second call replaces the first reason.
    session_end_reason_ = reason;
    disconnect_for_session_end();
}

std::string vellumcrest_client_core::get_session_end_reason() const
{
    CriticalSectionLock guard(&lock_);
    return session_end_reason_;
}

void vellumcrest_client_core::clear_session_end_reason()
{
    CriticalSectionLock guard(&lock_);
    session_end_reason_.clear();
}

void vellumcrest_client_core::zero_counters()
{
    CriticalSectionLock guard(&lock_);
    // policy_notice_counter_ stays out of this: notices outlive the session, and a reused id would
    // clash with one still kept.
    request_id_counter_ = 0;
    request_data_counter_ = 0;
    notification_data_counter_ = 0;
}

void vellumcrest_client_core::reset_session(bool zero)
{
    CriticalSectionLock guard(&lock_);
    // Parked payloads still hold old ids when the counters restart, but the lock is held until
    // clear_parked_data has run, so no other thread can park under a reused id.
    if (zero)
        zero_counters();
    reset_parameters();
    delete_blocked_notifications();
    clear_user_activities();
    clear_parked_data();
    reset_synchronization_state();
    clear_outstanding_requests();
    clear_transfers();
    clear_chat_sessions();
    clear_held_object_notices();
}

void vellumcrest_client_core::reset_synchronization_state()
{
    CriticalSectionLock guard(&lock_);
    sync_start_object_timestamp_ = 0;
    sync_start_private_data_timestamp_ = 0;
    changed_object_ids_.clear();
}

void vellumcrest_client_core::mark_changed_object(std::int64_t object_id)
{
    CriticalSectionLock guard(&lock_);
    // The map serves as a set: marking 7, 7 and 9 leaves two entries. The stored flag is never
    // read.
    changed_object_ids_[object_id] = true;
}

void vellumcrest_client_core::begin_object_synchronization(std::int64_t object_timestamp,
                                                           std::int64_t private_data_timestamp)
{
    CriticalSectionLock guard(&lock_);
    sync_start_object_timestamp_ = object_timestamp;
    sync_start_private_data_timestamp_ = private_data_timestamp;
}

std::unique_ptr<vellumcrest_client_notification_data>
vellumcrest_client_core::take_synchronization_summary(std::int64_t object_timestamp,
                                                      std::int64_t private_data_timestamp)
{
    CriticalSectionLock guard(&lock_);
    auto summary = std::make_unique<vellumcrest_client_notification_data>();
    summary->object_ids.reserve(changed_object_ids_.size());
    // The ids come out in the hash map's order, not in the order they were marked.
    for (const auto& [id, changed] : changed_object_ids_)
        summary->object_ids.push_back(id);
    summary->previous_object_timestamp = sync_start_object_timestamp_;
    summary->previous_private_data_timestamp = sync_start_private_data_timestamp_;
    summary->last_known_object_timestamp = object_timestamp;
    summary->last_known_private_data_timestamp = private_data_timestamp;
    // Must follow the copies above, since it sets both start timestamps to 0 and drops the ids.
    reset_synchronization_state();
    return summary;
}

void vellumcrest_client_core::count_refused_changes(const vc::database::change_refusal_counts& refusals)
{
    CriticalSectionLock guard(&lock_);
    // Adds to running totals, which reset_session does not list among the things it clears.
    refused_changes_.add(refusals);
}

vc::database::change_refusal_counts vellumcrest_client_core::refused_change_counts() const
{
    CriticalSectionLock guard(&lock_);
    return refused_changes_;
}

std::size_t vellumcrest_client_core::changed_object_count() const
{
    CriticalSectionLock guard(&lock_);
    return changed_object_ids_.size();
}

void vellumcrest_client_core::update_user_activity(
    const std::vector<std::unique_ptr<vellumcrest_user_activity>>& activities)
{
    CriticalSectionLock guard(&lock_);
    VC_CHECK(user_activities_.empty(), "vellumcrest_client::update_user_activity");
    for (const auto& activity : activities) {
        // Null entries are skipped, and of two entries with the same username the later wins. The
        // clone leaves the caller's objects with the caller.
        if (activity)
            user_activities_[activity->username] = activity->clone();
    }
}

void vellumcrest_client_core::clear_user_activities()
{
    CriticalSectionLock guard(&lock_);
    user_activities_.clear();
}

const vellumcrest_user_activity*
vellumcrest_client_core::find_user_activity(const std::string& user_name) const
{
    CriticalSectionLock guard(&lock_);
    const auto found = user_activities_.find(user_name);
    // The pointer is borrowed from the map and ends with its entry, for instance when
    // clear_user_activities runs.
    return found == user_activities_.end() ? nullptr : found->second.get();
}

std::size_t vellumcrest_client_core::user_activity_count() const
{
    CriticalSectionLock guard(&lock_);
    return user_activities_.size();
}
