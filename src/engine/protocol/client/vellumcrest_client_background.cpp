// The background request thread: long requests (managing users, the object
// requests) do their key and signature work here, one at a time in the order
// they were queued, so neither the user interface nor the transport waits.
// The queue lives under its own mutex: the stop runs without the client
// lock and must never wait for it.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_client_records.h"

void vellumcrest_client::start_background_requests()
{
    if (background_thread_.joinable())
        VC_FATAL("vellumcrest_client::start_background_requests");
    {
        std::lock_guard<std::mutex> guard(background_mutex_);
        background_stop_ = false;
    }
    background_thread_ = std::thread([this] { background_request_thread(); });
}

void vellumcrest_client::stop_background_requests()
{
    if (background_thread_.joinable()) {
        {
            std::lock_guard<std::mutex> guard(background_mutex_);
            background_stop_ = true;
        }
        background_wake_.notify_all();
        background_thread_.join();
    }
    // What was queued after the thread ended never runs and is never answered.
    std::lock_guard<std::mutex> guard(background_mutex_);
    background_queue_.clear();
}

void vellumcrest_client::enqueue_background_request(background_request record)
{
    {
        std::lock_guard<std::mutex> guard(background_mutex_);
        background_queue_.push_back(record);
    }
    background_wake_.notify_one();
}

bool vellumcrest_client::enqueue_background(background_request record, std::int32_t& request_id)
{
    CriticalSectionLock guard(&client_lock());
    if (get_state() != kOnline || has_outstanding_request())
        return false;
    record.request_id = get_next_request_id();
    request_id = record.request_id;
    enqueue_background_request(record);
    return true;
}

bool vellumcrest_client::enqueue_manage_users(const user_records& users,
                                              std::vector<ObfuscatedString>* passphrases,
                                              std::int32_t& request_id)
{
    background_request record;
    record.type = background_request::kManageUsers;
    record.users = &users;
    record.passphrases = passphrases;
    return enqueue_background(record, request_id);
}

void vellumcrest_client::background_request_thread()
{
    for (;;) {
        background_request record;
        {
            std::unique_lock<std::mutex> guard(background_mutex_);
            // Queued requests are taken before a stop is seen: each of them
            // finds the session ending and sends nothing.
            background_wake_.wait(guard, [this] { return !background_queue_.empty() || background_stop_; });
            if (background_queue_.empty())
                return;
            record = background_queue_.front();
            background_queue_.pop_front();
        }
        run_background_request(record);
    }
}

void vellumcrest_client::run_background_request(background_request& record)
{
    const std::int32_t request_id = record.request_id;
    bool sent = false;
    switch (record.type) {
    case background_request::kManageUsers:
        sent = request_manage_users(*record.users, record.passphrases, record.request_id, request_id);
        break;
    case background_request::kSetObjectPrivateData:
    case background_request::kCreateObjects:
    case background_request::kModifyObjectMetadata:
    case background_request::kModifyObjectShareLists:
        sent = run_object_background_request(record);
        break;
    default:
        VC_FATAL("background_request_thread");
    }
    if (!sent)
        report_unsent_background_request(request_id);
}

bool vellumcrest_client::is_session_continuing() const
{
    return !online_stop_event().load() && get_state() == kOnline && !disconnect_requested_;
}

void vellumcrest_client::report_unsent_background_request(std::int32_t request_id)
{
    CriticalSectionLock guard(&client_lock());
    // An ending session tells the user interface through its end instead.
    if (!is_session_continuing())
        return;
    send_notification(0x12, request_id, kNoData);
}

bool vellumcrest_client::refuse_unbuilt_request(const char* request_name, std::int32_t request_id,
                                                const std::string& reason)
{
    LogMessage(std::string(request_name) + ": " + reason);
    CriticalSectionLock guard(&client_lock());
    if (!is_session_continuing())
        return true;
    auto record = std::make_unique<vellumcrest_client_request_data>();
    record->text = reason;
    send_notification(0x12, request_id, store_request_data(std::move(record)));
    return true;
}
