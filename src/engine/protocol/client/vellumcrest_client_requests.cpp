// Request ids, the request slots, the lazily loaded parameters and the frame
// of every response handler.
#include "engine/protocol/client/vellumcrest_client_core.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

// Counts upwards under the lock, so two threads cannot draw the same id. The counter is raised
// before it is returned.
std::int32_t vellumcrest_client_core::get_next_request_id()
{
    CriticalSectionLock guard(&lock_);
    // The addition is unsigned because signed overflow is undefined. After 2147483647 the result
    // turns negative, and the test below stops the program rather than let ids repeat.
    request_id_counter_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(request_id_counter_) + 1u);
    if (request_id_counter_ < 0)
        VC_FATAL_TEXT("vellumcrest_client::get_next_request_id", "request id overflow");
    return request_id_counter_;
}

// Empties both slots. A deferred request that is still to be sent must be taken out with
// take_deferred_request before this runs.
void vellumcrest_client_core::clear_outstanding_requests()
{
    // The response handlers call this with the lock already held, so the lock has to admit the
    // same thread again.
    CriticalSectionLock guard(&lock_);
    outstanding_request_.reset();
    deferred_request_.reset();
}

// Takes ownership of the request. Only one may be outstanding: a filled slot fails the check
// instead of being overwritten.
void vellumcrest_client_core::set_outstanding_request(std::unique_ptr<msg> request)
{
    CriticalSectionLock guard(&lock_);
    VC_CHECK(!outstanding_request_, "vellumcrest_client::set_outstanding_request");
    outstanding_request_ = std::move(request);
}

// Returns a borrowed pointer, null when the slot is empty. It stays valid only until the slot is
// cleared, so a caller should hold the client lock for as long as it uses the pointer.
msg* vellumcrest_client_core::get_outstanding_request()
{
    CriticalSectionLock guard(&lock_);
    return outstanding_request_.get();
}

bool vellumcrest_client_core::has_outstanding_request() const
{
    CriticalSectionLock guard(&lock_);
    return outstanding_request_ != nullptr;
}

void vellumcrest_client_core::set_deferred_request(std::unique_ptr<msg> request)
{
    CriticalSectionLock guard(&lock_);
    VC_CHECK(!deferred_request_, "vellumcrest_client::set_deferred_request");
    deferred_request_ = std::move(request);
}

// Hands over ownership and leaves the slot empty, so a second call returns null and a new request
// can be deferred.
std::unique_ptr<msg> vellumcrest_client_core::take_deferred_request()
{
    CriticalSectionLock guard(&lock_);
    return std::move(deferred_request_);
}

bool vellumcrest_client_core::has_deferred_request() const
{
    CriticalSectionLock guard(&lock_);
    return deferred_request_ != nullptr;
}

// Refuses without touching its arguments. With this body in effect, get_office_data_parameters
// takes its failure path.
vc::Status vellumcrest_client_core::read_local_office_data(std::int32_t&,
                                                           std::unique_ptr<vellumcrest_serialized_object>&)
{
    return vc::Status::refused("no local database");
}

// Null makes get_transfer_parameters fall back to the default user options.
std::unique_ptr<vellumcrest_serialized_object> vellumcrest_client_core::read_current_user_private_data()
{
    return nullptr;
}

// Loads the parameters on first use and after each invalidation. The result is a copy, so a caller
// keeps consistent values even if they are invalidated meanwhile.
vellumcrest_office_data_parameters vellumcrest_client_core::get_office_data_parameters()
{
    CriticalSectionLock guard(&lock_);
    if (!office_parameters_.valid) {
        std::int32_t security_level = -1;
        std::unique_ptr<vellumcrest_serialized_object> policy;
        // A failed read leaves the cached parameters not valid, so the next call tries again. The
        // session is ended only if no end reason is set yet, which keeps the first reason.
        if (const vc::Status read = read_local_office_data(security_level, policy); !read) {
            // The stored copy came from the server (or a data file that was
            // altered): no session goes on under a policy it cannot read.
            if (session_end_reason_.empty())
                end_session("the stored office data does not read: " + read.reason());
            return vellumcrest_office_data_parameters::unreadable();
        }
        // Without stored office data the user interface's default stands in.
        VC_CHECK(policy != nullptr, "vellumcrest_client::get_office_data_parameters");
        office_parameters_.load(callbacks_, security_level, *policy);
    }
    return office_parameters_;
}

// Follows the same load-on-demand pattern, but missing private data is normal here: the default
// options replace it, and only their absence too is fatal.
vellumcrest_transfer_parameters vellumcrest_client_core::get_transfer_parameters()
{
    CriticalSectionLock guard(&lock_);
    if (!transfer_parameters_.valid) {
        std::unique_ptr<vellumcrest_serialized_object> options = read_current_user_private_data();
        if (!options)
            options = callbacks_.default_user_options();
        VC_CHECK(options != nullptr, "vellumcrest_client::get_transfer_parameters");
        transfer_parameters_.load(callbacks_, *options);
    }
    return transfer_parameters_;
}

// Clears just the valid flag; nothing is read until the next get_office_data_parameters call.
void vellumcrest_client_core::invalidate_office_data_parameters()
{
    CriticalSectionLock guard(&lock_);
    office_parameters_.valid = false;
}

void vellumcrest_client_core::invalidate_transfer_parameters()
{
    CriticalSectionLock guard(&lock_);
    transfer_parameters_.valid = false;
}

void vellumcrest_client_core::reset_parameters()
{
    CriticalSectionLock guard(&lock_);
    office_parameters_.reset();
    transfer_parameters_.reset();
}

// The common course of a response: check the state, let work bring in the result, free the request
// slots, then notify. Code 0x11 reports success and 0x12 failure, both under the request's own id.
void vellumcrest_client_core::handle_response(const char* handler_name, const char* log_prefix,
                                              std::int32_t request_id, bool success,
                                              const std::string& error_text, const response_work& work)
{
    CriticalSectionLock guard(&lock_);
    if (state_ != kOnline || !is_session_ready())
        VC_FATAL(handler_name);
    if (!success) {
        LogMessage(std::string(log_prefix) + error_text);
        clear_outstanding_requests();
        send_notification(0x12, request_id, kNoData);
        return;
    }
    // Runs before the slots are cleared, so work can still look at the outstanding request. An
    // empty work or a null record is allowed and leads to kNoData.
    std::unique_ptr<vellumcrest_client_request_data> record = work ? work() : nullptr;
    clear_outstanding_requests();
    // The record is stored before the notification goes out, because the notification carries the
    // id under which it is collected.
    const std::int32_t data_id = record ? store_request_data(std::move(record)) : kNoData;
    send_notification(0x11, request_id, data_id);
}

void vellumcrest_client_core::handle_response(const char* handler_name, const char* log_prefix,
                                              const msg_response& response, const msg& request,
                                              const response_work& work)
{
    handle_response(handler_name, log_prefix, request.request_id, response.success, response.error_text,
                    work);
}

// Differs from handle_response in that work can refuse: a response the server marked as successful
// still ends in 0x12 when work returns a failed status.
void vellumcrest_client_core::handle_checked_response(const char* handler_name, const char* log_prefix,
                                                      const msg_response& response, const msg& request,
                                                      const checked_response_work& work,
                                                      const char* refusal_text)
{
    CriticalSectionLock guard(&lock_);
    if (state_ != kOnline || !is_session_ready())
        VC_FATAL(handler_name);
    // Copied because the request may be the very object in the outstanding slot; once the slots
    // are cleared the reference must not be used.
    const std::int32_t request_id = request.request_id;
    if (!response.success) {
        LogMessage(std::string(log_prefix) + response.error_text);
        clear_outstanding_requests();
        std::int32_t data_id = kNoData;
        // This text accompanies only a refusal by the server. When work refuses, the reason goes
        // to the log and 0x12 carries no data.
        if (refusal_text != nullptr) {
            auto refusal = std::make_unique<vellumcrest_client_request_data>();
            refusal->text = refusal_text;
            data_id = store_request_data(std::move(refusal));
        }
        send_notification(0x12, request_id, data_id);
        return;
    }
    std::unique_ptr<vellumcrest_client_request_data> record;
    // Must hold a callable, since it is not tested for being empty as in handle_response. A record
    // it filled before failing is dropped.
    const vc::Status outcome = work(record);
    clear_outstanding_requests();
    if (!outcome) {
        LogMessage(std::string(log_prefix) + outcome.reason());
        send_notification(0x12, request_id, kNoData);
        return;
    }
    const std::int32_t data_id = record ? store_request_data(std::move(record)) : kNoData;
    send_notification(0x11, request_id, data_id);
}
