// Payloads parked under an id until the user interface collects them.
#include "engine/protocol/client/vellumcrest_client_core.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <cstdint>

namespace {

// The caller holds lock_, because nothing here guards the map or the counter. The id is the
// counter's value before the step, and neither take nor a clear of the map gives an id back.
template <class Record>
std::int32_t park(std::unordered_map<std::int32_t, std::unique_ptr<Record>>& parked, std::int32_t& counter,
                  std::unique_ptr<Record> record, const char* function, const char* overflow_reason)
{
    const std::int32_t id = counter;
    // The step is done unsigned because signed overflow is undefined. From 2147483647 the counter
    // goes to -2147483648: that call still parks its record under the last id, and the next call
    // finds the negative id and ends in the fatal error.
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
    if (id < 0)
        VC_FATAL_TEXT(function, overflow_reason);
    VC_CHECK(record != nullptr, function);
    // emplace leaves an occupied id as it is, so a clash shows up in the check below instead of
    // replacing a payload that still waits.
    const bool inserted = parked.emplace(id, std::move(record)).second;
    VC_CHECK(inserted, function);
    return id;
}

// An id can be collected once. A second try, or an id that was cleared, fails the check and is not
// reported as false.
template <class Record>
void take(std::unordered_map<std::int32_t, std::unique_ptr<Record>>& parked, std::int32_t id,
          std::unique_ptr<Record>& out, const char* function)
{
    const auto found = parked.find(id);
    VC_CHECK(found != parked.end(), function);
    out = std::move(found->second);
    parked.erase(found);
}

} // namespace

// Parking does not ask for a ready session, while collecting does.
std::int32_t
vellumcrest_client_core::store_request_data(std::unique_ptr<vellumcrest_client_request_data> record)
{
    CriticalSectionLock guard(&lock_);
    return park(parked_requests_, request_data_counter_, std::move(record),
                "vellumcrest_client::store_request_data", "request data id overflow");
}

std::int32_t
vellumcrest_client_core::store_notification_data(std::unique_ptr<vellumcrest_client_notification_data> record)
{
    CriticalSectionLock guard(&lock_);
    return park(parked_notifications_, notification_data_counter_, std::move(record),
                "vellumcrest_client::store_notification_data", "notification data id overflow");
}

// False means only that the session is not ready: out is untouched and the record stays parked.
bool vellumcrest_client_core::pop_request_data(std::int32_t id,
                                               std::unique_ptr<vellumcrest_client_request_data>& out)
{
    CriticalSectionLock guard(&lock_);
    if (!is_session_ready())
        return false;
    take(parked_requests_, id, out, "vellumcrest_client::pop_request_data");
    return true;
}

bool vellumcrest_client_core::pop_notification_data(
    std::int32_t id, std::unique_ptr<vellumcrest_client_notification_data>& out)
{
    CriticalSectionLock guard(&lock_);
    if (!is_session_ready())
        return false;
    take(parked_notifications_, id, out, "vellumcrest_client::pop_notification_data");
    return true;
}

// The counters keep their values, so an id from before the clear does not come to name a later
// record.
void vellumcrest_client_core::clear_parked_data()
{
    CriticalSectionLock guard(&lock_);
    parked_requests_.clear();
    parked_notifications_.clear();
}

std::size_t vellumcrest_client_core::parked_request_data_count() const
{
    CriticalSectionLock guard(&lock_);
    return parked_requests_.size();
}

std::size_t vellumcrest_client_core::parked_notification_data_count() const
{
    CriticalSectionLock guard(&lock_);
    return parked_notifications_.size();
}
