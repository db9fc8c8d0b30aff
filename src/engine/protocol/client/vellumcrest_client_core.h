#pragma once
// The session bookkeeping of the engine facade, apart from the transport:
// the client lock, the session state, the registered callbacks, notifications
// with their hold-back queue, parked payloads, request ids and the request
// slots, the lazily loaded parameters, user activities, the synchronisation
// bookkeeping and the frame every response handler runs in. The facade
// (vellumcrest_client) adds the connection and the database on top.
#include "engine/database/merge/vellumcrest_change_refusals.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/foundation/threading/vellumcrest_critical_section.h"
#include "engine/protocol/client/vellumcrest_client_callbacks.h"
#include "engine/protocol/client/vellumcrest_client_parameters.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "engine/protocol/messages/vellumcrest_msg.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class vellumcrest_user;
class vellumcrest_user_activity;

class vellumcrest_client_core
{
public:
    // Session states and the online sub-states of the login chain.
    enum state : std::int32_t { kClosed = 1, kOpen = 2, kOffline = 3, kOnline = 4 };
    enum online_substate : std::int32_t {
        kAwaitingInit = 1,
        kInitAnswered = 2,
        kLoginSent = 3,
        kAuthenticationSent = 4,
        kAuthenticated = 5
    };

    static constexpr std::size_t kMaximumBlockedNotifications = 10000;
    static constexpr std::int32_t kNoData = -1;

    // One held-back notification.
    struct notification_message
    {
        std::int32_t code = 0;
        std::int32_t a = 0;
        std::int32_t b = 0;
    };

    vellumcrest_client_core();
    virtual ~vellumcrest_client_core();
    vellumcrest_client_core(const vellumcrest_client_core&) = delete;
    vellumcrest_client_core& operator=(const vellumcrest_client_core&) = delete;

    // --- callbacks ---
    void set_callbacks(const vellumcrest_client_callbacks& callbacks);
    const vellumcrest_client_callbacks& get_callbacks() const { return callbacks_; }

    // --- state ---
    std::int32_t get_state() const;
    std::int32_t get_online_substate() const;
    bool is_online() const;
    bool is_offline() const;
    // Local data may be read and written: offline, or online and authenticated.
    bool is_session_ready() const;

    // --- notifications ---
    // Delivers at once, or holds back while blocked. Held bytes-sent,
    // bytes-received and progress notifications carry totals, so only the
    // newest of each code is kept; any other code beyond the queue's limit
    // ends the session with a reason (the notification is dropped).
    void send_notification(std::int32_t code, std::int32_t a, std::int32_t b);
    void notify(std::int32_t code);
    void notify(std::int32_t code, bool flag);
    void notify(std::int32_t code, std::int32_t a);
    void notify(std::int32_t code, std::int32_t a, std::int32_t b);
    // Holding back starts right after the login-complete notification.
    void block_notifications();
    // The user interface has done its login-complete work: deliver what was
    // held back, in order, and stop holding back.
    void unblock_notifications();
    void flush_blocked_notifications();
    void delete_blocked_notifications();
    bool are_notifications_blocked() const;
    std::size_t blocked_notification_count() const;

    // --- parked payloads (ids from 0 in every session) ---
    std::int32_t store_request_data(std::unique_ptr<vellumcrest_client_request_data> record);
    std::int32_t store_notification_data(std::unique_ptr<vellumcrest_client_notification_data> record);
    // False, leaving the record parked, while the session is not ready; an id
    // that is not parked is fatal.
    bool pop_request_data(std::int32_t id, std::unique_ptr<vellumcrest_client_request_data>& out);
    bool pop_notification_data(std::int32_t id, std::unique_ptr<vellumcrest_client_notification_data>& out);
    void clear_parked_data();
    std::size_t parked_request_data_count() const;
    std::size_t parked_notification_data_count() const;

    // --- security policy notices ---
    // Notices outlive the session they arose in (the office may end it right
    // after the policy) and are kept until taken, at most
    // kMaximumKeptPolicyNotices (the oldest goes first). Keeping one posts
    // code 0x34 with its reasons and id; ids are never reused while the engine
    // lives.
    static constexpr std::size_t kMaximumKeptPolicyNotices = 32;
    void keep_office_policy_notice(vellumcrest_office_policy_notice notice);
    // In any state; false when no notice is kept under the id (taken already).
    bool take_office_policy_notice(std::int32_t id, vellumcrest_office_policy_notice& out);
    // Posts 0x34 again for every notice not yet taken: the events held back
    // with the session were dropped with it.
    void repost_office_policy_notices();
    std::size_t kept_office_policy_notice_count() const;

    // --- session end ---
    // Logs the reason, keeps it for get_session_end_reason and disconnects.
    // The session ends later through the transport, as any disconnect does.
    void end_session(const std::string& reason);
    // Why the engine ended the last session itself; empty when it did not.
    std::string get_session_end_reason() const;

    // --- request ids and request slots ---
    // 1 for the first request of every session; never reused in a session.
    std::int32_t get_next_request_id();
    void clear_outstanding_requests();
    // The one ordinary request sent and not yet answered.
    void set_outstanding_request(std::unique_ptr<msg> request);
    msg* get_outstanding_request();
    bool has_outstanding_request() const;
    // A change waiting behind an upload chunk of the same object.
    void set_deferred_request(std::unique_ptr<msg> request);
    std::unique_ptr<msg> take_deferred_request();
    bool has_deferred_request() const;

    // --- office-data and transfer parameters ---
    // Current values, loaded at first use in a session (under the lock);
    // copies, since another thread may reload them. Stored office data that
    // does not read ends the session with the reason (never the process)
    // and gives the not-valid values of unreadable(), which trust no key.
    vellumcrest_office_data_parameters get_office_data_parameters();
    vellumcrest_transfer_parameters get_transfer_parameters();
    // A merge of users or office data makes the next use reload them.
    void invalidate_office_data_parameters();
    void invalidate_transfer_parameters();
    void reset_parameters();

    // --- user activities ---
    // Filled once per online session from the users synchronisation; a second
    // fill in one session is fatal.
    void update_user_activity(const std::vector<std::unique_ptr<vellumcrest_user_activity>>& activities);
    void clear_user_activities();
    // One activity from a notification replaces the user's earlier one;
    // status changed unless the earlier one had the same status text.
    void apply_user_activity(const vellumcrest_user_activity& activity, bool& status_changed);
    // While online, the user's activity (when there is one) goes into the
    // record's run-time fields; offline and without one the record keeps
    // what it had.
    void copy_user_activity(vellumcrest_user& user) const;
    // The names of the users whose activity says online, sorted without
    // regard to case.
    std::vector<std::string> online_usernames() const;
    const vellumcrest_user_activity* find_user_activity(const std::string& user_name) const;
    std::size_t user_activity_count() const;

    // --- synchronisation bookkeeping ---
    void reset_synchronization_state();
    void mark_changed_object(std::int64_t object_id);
    std::size_t changed_object_count() const;
    // The last-known timestamps when the object synchronisation began.
    void begin_object_synchronization(std::int64_t object_timestamp, std::int64_t private_data_timestamp);
    // The summary of a finished synchronisation (changed ids, the start and
    // the current timestamps); the bookkeeping is reset.
    std::unique_ptr<vellumcrest_client_notification_data>
    take_synchronization_summary(std::int64_t object_timestamp, std::int64_t private_data_timestamp);

    // Every received object change the database refused in this client's
    // sessions (synchronisation, notices and answers), counted by kind.
    void count_refused_changes(const vc::database::change_refusal_counts& refusals);
    vc::database::change_refusal_counts refused_change_counts() const;

    // --- response handlers ---
    // The frame of every response handler: online and ready or fatal (naming
    // the handler); a refusal logs the prefix and the server's text, frees the
    // slot and reports 0x12 with -1; on success the work runs, the slot is
    // freed and 0x11 reports the record the work parks (-1 for none).
    using response_work = std::function<std::unique_ptr<vellumcrest_client_request_data>()>;
    void handle_response(const char* handler_name, const char* log_prefix, std::int32_t request_id,
                         bool success, const std::string& error_text, const response_work& work);
    // The same for a response matched to its request (the request id is the
    // request's).
    void handle_response(const char* handler_name, const char* log_prefix, const msg_response& response,
                         const msg& request, const response_work& work);

    // The same where the success work may refuse what the server sent: the
    // refusal's reason follows the prefix in the log, the slot is freed and
    // 0x12 reports -1. The work may have parked nothing yet.
    using checked_response_work =
        std::function<vc::Status(std::unique_ptr<vellumcrest_client_request_data>& record)>;
    // A refusal_text, when given, goes with the server's refusal as the text
    // of a request-data record instead of -1; the server's own words stay in
    // the log.
    void handle_checked_response(const char* handler_name, const char* log_prefix,
                                 const msg_response& response, const msg& request,
                                 const checked_response_work& work, const char* refusal_text = nullptr);

    // Set by stop_online before it waits for the lock; long work watches it.
    const std::atomic<bool>& online_stop_event() const { return online_stop_; }

protected:
    CriticalSection& client_lock() const { return lock_; }
    void set_state(std::int32_t state);
    void set_online_substate(std::int32_t substate);
    void signal_online_stop() { online_stop_.store(true); }
    void reset_online_stop() { online_stop_.store(false); }
    void clear_session_end_reason();

    // The session reset: the three id counters to 0 (when asked), then the
    // parameters, held-back notifications, activities, parked data,
    // synchronisation bookkeeping, request slots, transfers and chats.
    void reset_session(bool zero_counters);
    void zero_counters();

    // Hooks of the facade. The defaults suit a core without a connection.
    virtual void disconnect_for_session_end() {}
    // The stored office data's security level and policy (the user
    // interface's default when none is stored); refused, with the reason,
    // when they cannot be read.
    virtual vc::Status read_local_office_data(std::int32_t& security_level,
                                              std::unique_ptr<vellumcrest_serialized_object>& policy);
    // The current user's options, null when the user has none stored.
    virtual std::unique_ptr<vellumcrest_serialized_object> read_current_user_private_data();
    virtual void clear_transfers() {}
    virtual void clear_chat_sessions() {}
    virtual void clear_held_object_notices() {}

private:
    void deliver(std::int32_t code, std::int32_t a, std::int32_t b) const;
    bool coalesce_held(std::int32_t code, std::int32_t a, std::int32_t b);
    void forget_held_totals();

    mutable CriticalSection lock_;
    std::atomic<bool> online_stop_{false};
    std::int32_t state_ = kClosed;
    std::int32_t online_substate_ = kAwaitingInit;
    vellumcrest_client_callbacks callbacks_;

    bool notifications_blocked_ = false;
    std::vector<notification_message> blocked_notifications_;
    // Where the held bytes-sent, bytes-received and progress totals sit; -1: none.
    std::int64_t held_total_index_[3] = {-1, -1, -1};
    bool overflow_reported_ = false;

    std::int32_t request_data_counter_ = 0;
    std::int32_t notification_data_counter_ = 0;
    std::unordered_map<std::int32_t, std::unique_ptr<vellumcrest_client_request_data>> parked_requests_;
    std::unordered_map<std::int32_t, std::unique_ptr<vellumcrest_client_notification_data>>
        parked_notifications_;

    std::string session_end_reason_;

    std::int32_t policy_notice_counter_ = 0;
    std::map<std::int32_t, vellumcrest_office_policy_notice> policy_notices_; // by id, oldest first

    std::int32_t request_id_counter_ = 0;
    std::unique_ptr<msg> outstanding_request_;
    std::unique_ptr<msg> deferred_request_;

    vellumcrest_office_data_parameters office_parameters_;
    vellumcrest_transfer_parameters transfer_parameters_;

    std::unordered_map<std::string, std::unique_ptr<vellumcrest_user_activity>> user_activities_;

    std::int64_t sync_start_object_timestamp_ = 0;
    std::int64_t sync_start_private_data_timestamp_ = 0;
    std::unordered_map<std::int64_t, bool> changed_object_ids_;
    vc::database::change_refusal_counts refused_changes_;
};
