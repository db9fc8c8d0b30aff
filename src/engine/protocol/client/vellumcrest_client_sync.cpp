// The synchronisation after login: users with office data, share groups
// and activities; then the changed objects in rounds; then the user's
// private data on objects; a summary for the user interface at the end.
// Each step asks only for what is newer than the local database's
// last-known timestamps, so a round that leaves them where they were while
// the server says there is more would loop for ever: it ends the session.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/merge/vellumcrest_object_merge_request.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_client_messages.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"

#include <algorithm>

namespace {

constexpr const char* kNoProgress = "synchronisation makes no progress";

} // namespace

void vellumcrest_client::send_sync_objects_request()
{
    auto request = std::make_unique<msg_cr_sync_objects>();
    request->request_id = get_next_request_id();
    request->last_known_timestamp = database().fetch_last_known_object_timestamp();
    send_request(std::move(request));
}

void vellumcrest_client::send_sync_private_data_request()
{
    auto request = std::make_unique<msg_cr_sync_object_private_data>();
    request->request_id = get_next_request_id();
    request->last_known_timestamp = database().fetch_last_known_object_private_data_timestamp();
    send_request(std::move(request));
}

namespace {

// Ready online session or a broken invariant: only requests of a ready
// session can be matched by these responses.
void require_ready(const vellumcrest_client& client, const char* handler)
{
    if (!client.is_online() || !client.is_session_ready())
        VC_FATAL(handler);
}

} // namespace

// A refusal ends the session (0x10); a database out of step with the
// server is moved aside (0x32). True when the handler goes on.
bool vellumcrest_client::begin_sync_step(const msg_response& response, bool out_of_step, const char* handler)
{
    require_ready(*this, handler);
    if (!response.success) {
        LogMessage(std::string(handler) + ": " + response.error_text);
        clear_outstanding_requests();
        notify(0x10);
        disconnect_session();
        return false;
    }
    if (out_of_step) {
        discard_database_at_session_end("the local database is out of step with the server");
        return false;
    }
    return true;
}

void vellumcrest_client::handle_sync_users_response(msg& message)
{
    auto& response = vc::client_messages::as<msg_sr_sync_users>(message);
    if (!begin_sync_step(response, response.database_out_of_step,
                         "vellumcrest_client::handle_sync_users_response"))
        return;
    vellumcrest_database& local = database();
    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    const std::uint64_t timestamp_before = local.fetch_last_known_user_timestamp();

    // A record stored for the first time has not changed for the user
    // interface: 0x31 only reports a change to one it already shows.
    bool own_record_changed = false;
    bool own_record_stored = false;
    bool own_record_enabled = false;
    local.is_user_enabled(session_user_name(), own_record_stored, own_record_enabled);
    if (!response.users.empty()) {
        ObfuscatedString passphrase;
        take_passphrase(passphrase, "vellumcrest_client::handle_sync_users_response");
        // Users that may not be stored are skipped one by one, logged.
        local.merge_local_users(crypto, false, session_user_name(), passphrase, response.users,
                                own_record_changed);
        invalidate_transfer_parameters();
    }
    // Badly signed office data or share groups, or a policy that does not
    // read, are refused (logged) and the stored ones kept; the rest of the
    // synchronisation goes on.
    if (response.office_data_included) {
        static_cast<void>(store_office_data(response.office_data));
        invalidate_office_data_parameters();
    }
    if (response.share_groups_included)
        static_cast<void>(local.set_local_share_groups(crypto, response.share_groups));
    if (own_record_changed && own_record_stored)
        notify(0x31);
    if (!response.user_activities.empty()) {
        if (user_activity_count() == 0) {
            update_user_activity(response.user_activities);
        } else {
            // A later round: each activity replaces the user's earlier one.
            for (const auto& activity : response.user_activities) {
                bool status_changed = false;
                if (activity)
                    apply_user_activity(*activity, status_changed);
            }
        }
    }

    clear_outstanding_requests();
    if (!response.complete) {
        if (local.fetch_last_known_user_timestamp() == timestamp_before) {
            end_session(kNoProgress);
            return;
        }
        send_sync_users_request();
        return;
    }
    finish_users_synchronisation();
}

bool vellumcrest_client::finish_users_synchronisation()
{
    vellumcrest_database& local = database();
    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    const std::string name = session_user_name();
    bool exists = false;
    bool enabled = false;
    local.is_user_enabled(name, exists, enabled);
    if (!exists) {
        end_session("the server did not send the signed-in user");
        return false;
    }
    ObfuscatedString passphrase;
    take_passphrase(passphrase, "vellumcrest_client::handle_sync_users_response");
    if (const vc::Status status = local.set_current_local_user(name, crypto, passphrase); !status) {
        end_session("the signed-in user's keys do not open: " + status.reason());
        return false;
    }
    const vellumcrest_office_data_parameters parameters = get_office_data_parameters();
    // Stored office data that does not read has ended the session.
    if (!parameters.valid)
        return false;
    // Users whose links do not verify only count as untrusted; the database
    // logs why.
    static_cast<void>(local.update_trust_paths(crypto, parameters.key_expiry_months));
    begin_object_synchronization(
        static_cast<std::int64_t>(local.fetch_last_known_object_timestamp()),
        static_cast<std::int64_t>(local.fetch_last_known_object_private_data_timestamp()));
    send_sync_objects_request();
    notify(0x0c);
    return true;
}

void vellumcrest_client::handle_sync_objects_response(msg& message)
{
    auto& response = vc::client_messages::as<msg_sr_sync_objects>(message);
    if (!begin_sync_step(response, response.database_out_of_step,
                         "vellumcrest_client::handle_sync_objects_response"))
        return;
    clear_outstanding_requests();
    if (!response.complete) {
        auto request = std::make_unique<msg_cr_get_changed_objects>();
        request->request_id = get_next_request_id();
        database().get_object_audit_timestamps(response.changed_object_ids, request->audit_timestamps);
        send_request(std::move(request));
        return;
    }
    if (!end_object_synchronisation())
        return;
    send_sync_private_data_request();
    notify(0x0d);
}

void vellumcrest_client::handle_get_changed_objects_response(msg& message)
{
    auto& response = vc::client_messages::as<msg_sr_get_changed_objects>(message);
    if (!begin_sync_step(response, false, "vellumcrest_client::handle_get_changed_objects_response"))
        return;
    vellumcrest_database& local = database();
    const std::uint64_t server_time = response.last_known_object_timestamp;
    const std::uint64_t timestamp_before = local.fetch_last_known_object_timestamp();

    response.objects.erase(std::remove(response.objects.begin(), response.objects.end(), nullptr),
                           response.objects.end());
    for (const auto& object : response.objects) {
        mark_changed_object(static_cast<std::int64_t>(object->get_object_id()));
        // A server clock ahead of the batch must not push the last-known
        // timestamp past what the server has handed out.
        if (object->get_timestamp() > server_time)
            object->set_timestamp(server_time);
    }
    for (const std::uint64_t id : response.deleted_object_ids)
        mark_changed_object(static_cast<std::int64_t>(id));

    const vellumcrest_office_data_parameters parameters = get_office_data_parameters();
    if (!parameters.valid)
        return;
    const vellumcrest_client_callbacks& callbacks = get_callbacks();
    vellumcrest_object_merge_request request(get_crypto_manager(), response.objects);
    request.key_lifetime = parameters.key_expiry_months;
    request.skip_signature_check = true;
    request.server_timestamp = server_time;
    request.deleted_ids = &response.deleted_object_ids;
    request.deleted_timestamp = server_time;
    request.builder = callbacks.object_builder;
    request.header_class = [&callbacks](std::uint32_t type) { return callbacks.header_class(type); };
    request.unique_id = [&callbacks](std::uint32_t type, const vellumcrest_serialized_object& header,
                                     vellumcrest_object_unique_id& out) {
        callbacks.unique_id(type, header, out);
        return true;
    };
    request.cancel = &online_stop_event();
    request.progress = [this](std::uint64_t, std::uint64_t, std::uint32_t per_mille, std::uint32_t) {
        send_notification(0x30, static_cast<std::int32_t>(per_mille), 0);
    };
    vellumcrest_object_merge_outcome outcome;
    if (const vc::Status status = local.merge_local_objects(request, outcome); !status) {
        end_session("changed objects refused: " + status.reason());
        return;
    }
    count_refused_changes(outcome.refusals);
    if (outcome.cancelled) {
        // stop_online asked for the end; its disconnect ends the session.
        disconnect_requested_ = true;
        return;
    }

    clear_outstanding_requests();
    if (!response.complete) {
        if (local.fetch_last_known_object_timestamp() == timestamp_before) {
            end_session(kNoProgress);
            return;
        }
        send_sync_objects_request();
        return;
    }
    if (!end_object_synchronisation())
        return;
    send_sync_private_data_request();
    notify(0x0d);
}

void vellumcrest_client::handle_sync_object_private_data_response(msg& message)
{
    auto& response = vc::client_messages::as<msg_sr_sync_object_private_data>(message);
    if (!begin_sync_step(response, response.database_out_of_step,
                         "vellumcrest_client::handle_sync_object_private_data_response"))
        return;
    vellumcrest_database& local = database();
    const std::uint64_t timestamp_before = local.fetch_last_known_object_private_data_timestamp();
    bool any = false;
    for (const auto& record : response.private_data) {
        if (!record)
            continue;
        mark_changed_object(static_cast<std::int64_t>(record->get_object_id()));
        any = true;
    }
    if (any) {
        // Records the database may not take are refused one by one, logged.
        std::vector<std::uint64_t> refused;
        local.merge_local_object_private_data(response.private_data, refused);
    }

    clear_outstanding_requests();
    if (!response.complete) {
        if (local.fetch_last_known_object_private_data_timestamp() == timestamp_before) {
            end_session(kNoProgress);
            return;
        }
        send_sync_private_data_request();
        return;
    }
    notify(0x0e);
    finish_synchronisation();
}

void vellumcrest_client::finish_synchronisation()
{
    vellumcrest_database& local = database();
    std::unique_ptr<vellumcrest_client_notification_data> summary = take_synchronization_summary(
        static_cast<std::int64_t>(local.fetch_last_known_object_timestamp()),
        static_cast<std::int64_t>(local.fetch_last_known_object_private_data_timestamp()));
    const std::int32_t id = store_notification_data(std::move(summary));
    notify(0x0f, -1, id);
    // Held back until the user interface has done its login work.
    block_notifications();
}
