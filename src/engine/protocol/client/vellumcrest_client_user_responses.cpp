// The answers to the requests on users, office data and share groups. Each
// runs in the common response frame (transport thread, client lock held):
// a refusal by the server is logged and reported 0x12; on success the
// accepted change is merged and reported 0x11. Lists in a response that do
// not fit its request are a protocol violation: nothing is merged and the
// session ends with the reason. Server data a merge refuses is logged and
// reported 0x12.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/merge/vellumcrest_object_merge_request.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_client_messages.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"

#include <algorithm>

namespace {

using request_data = std::unique_ptr<vellumcrest_client_request_data>;

// The cast ties the response being handled to the kind of request that waits in the outstanding
// slot. An empty slot and a request of another type both give null and fail the check under the
// handler's name. The reference points into the slot, so it must not be used once the outstanding
// request is cleared.
template <class Request> Request& outstanding_as(vellumcrest_client_core& core, const char* handler)
{
    auto* request = dynamic_cast<Request*>(core.get_outstanding_request());
    VC_CHECK(request != nullptr, handler);
    return *request;
}

} // namespace

void vellumcrest_client::refresh_trust()
{
    // Read anew on each call, so a caller that has just changed the office data must invalidate
    // the parameters first, or the paths are computed with the old expiry.
    const std::int32_t key_expiry_months = get_office_data_parameters().key_expiry_months;
    // Users whose links do not verify count as untrusted; the database logs why.
    static_cast<void>(database().update_trust_paths(get_crypto_manager(), key_expiry_months));
}

// Takes ownership of the user. The callers pass a clone stamped with the server's timestamp, so
// the request keeps its own user.
void vellumcrest_client::merge_user_with_passphrase(std::unique_ptr<vellumcrest_user> user,
                                                    const ObfuscatedString& passphrase)
{
    user_records users;
    users.push_back(std::move(user));
    bool current_keys_changed = false;
    // The merge reports through the last argument whether the current keys changed; nothing here
    // depends on it, so the flag ends with this call.
    database().merge_local_users(get_crypto_manager(), false, session_user_name(), passphrase, users,
                                 current_keys_changed);
}

// Checks the shape of the answer before the common frame runs, because the merge takes the
// signatures, their timestamps and the returned users as lists that belong together. Trust is
// refreshed only after the merge, so that the paths are computed over the new signatures.
void vellumcrest_client::handle_set_user_key_signatures_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_set_user_key_signatures_response";
    auto& response = vc::client_messages::as<msg_sr_set_user_key_signatures>(message);
    auto& request = outstanding_as<msg_cr_set_user_key_signatures>(*this, kHandler);
    if (response.success) {
        // A zero timestamp stands for an entry answered with a whole user instead. For four
        // signatures, timestamps 5, 0, 7, 0 give a count of two, so the response must carry
        // exactly four timestamps and two users.
        const auto whole_users = static_cast<std::size_t>(
            std::count(response.signature_timestamps.begin(), response.signature_timestamps.end(), 0u));
        if (response.signature_timestamps.size() != request.signatures.size() ||
            response.users.size() != whole_users) {
            end_session("invalid signature timestamp count");
            return;
        }
    }
    handle_checked_response(kHandler,
                            "vellumcrest_client::handle_set_user_key_signatures_user_response: ", response,
                            request, [&](request_data&) {
                                database().merge_local_user_key_signatures(
                                    request.signatures, response.signature_timestamps, response.users);
                                refresh_trust();
                                return vc::Status::ok();
                            });
}

// Merges nothing into the database: the user that the server sent is moved into a request data
// record, which is handed back through the frame's record argument.
void vellumcrest_client::handle_get_user_key_recovery_material_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_get_user_key_recovery_material_response";
    auto& response = vc::client_messages::as<msg_sr_get_user_key_recovery_material>(message);
    auto& request = outstanding_as<msg_cr_get_user_key_recovery_material>(*this, kHandler);
    // Checked ahead of the frame, so the step below can move the user without testing it for null.
    // A refusal may come without a user and still goes to the frame.
    if (response.success && !response.user) {
        end_session("recovery material without its user");
        return;
    }
    handle_checked_response(kHandler,
                            "vellumcrest_client::handle_get_user_key_recovery_material_response: ", response,
                            request, [&](request_data& record) {
                                record = std::make_unique<vellumcrest_client_request_data>();
                                record->user = std::move(response.user);
                                return vc::Status::ok();
                            });
}

void vellumcrest_client::handle_disclose_user_key_recovery_material_response(msg& message)
{
    constexpr const char* kHandler =
        "vellumcrest_client::handle_disclose_user_key_recovery_material_response";
    auto& response = vc::client_messages::as<msg_sr_disclose_user_key_recovery_material>(message);
    auto& request = outstanding_as<msg_cr_disclose_user_key_recovery_material>(*this, kHandler);
    handle_checked_response(
        kHandler, "vellumcrest_client::handle_disclose_user_key_recovery_material_response: ", response,
        request, [&](request_data&) {
            // The server's timestamp must be on the user before it is cloned below, since the
            // clone is what gets merged.
            request.user->set_timestamp(static_cast<std::int64_t>(response.user_timestamp));
            ObfuscatedString passphrase;
            take_passphrase(passphrase, kHandler);
            merge_user_with_passphrase(request.user->clone(), passphrase);
            return vc::Status::ok();
        });
}

// Works like the disclose handler: stamp the user, take the pass phrase, merge a clone. It then
// also refreshes trust, which has to follow the merge so that the paths are computed with the
// recovered user in the database.
void vellumcrest_client::handle_recover_user_key_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_recover_user_key_response";
    auto& response = vc::client_messages::as<msg_sr_recover_user_key>(message);
    auto& request = outstanding_as<msg_cr_recover_user_key>(*this, kHandler);
    handle_checked_response(kHandler, "vellumcrest_client::handle_recover_user_key_response: ", response,
                            request, [&](request_data&) {
                                request.user->set_timestamp(
                                    static_cast<std::int64_t>(response.user_timestamp));
                                ObfuscatedString passphrase;
                                take_passphrase(passphrase, kHandler);
                                merge_user_with_passphrase(request.user->clone(), passphrase);
                                refresh_trust();
                                return vc::Status::ok();
                            });
}

// The steps depend on their order: stamp and merge the user, make it the current user again with
// the right pass phrase, let the session take over a changed pass phrase, store office data if the
// request carried it, and refresh trust last.
void vellumcrest_client::handle_modify_user_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_modify_user_response";
    auto& response = vc::client_messages::as<msg_sr_modify_user>(message);
    auto& request = outstanding_as<msg_cr_modify_user>(*this, kHandler);
    handle_checked_response(
        kHandler, "vellumcrest_client::handle_modify_user_response: ", response, request, [&](request_data&) {
            vellumcrest_database& local = database();
            vellumcrest_crypto_manager& crypto = get_crypto_manager();
            request.user->set_timestamp(static_cast<std::int64_t>(response.user_timestamp));
            // A changed pass phrase travels in the record; the session takes
            // it over once the record opens with it.
            ObfuscatedString passphrase;
            // False means that the request did not change the pass phrase; the one to merge with
            // then comes from take_passphrase.
            const bool changed_passphrase = request.user->get_protected_passphrase(passphrase);
            if (changed_passphrase) {
                // A request that says it changed the pass phrase but yields an empty one breaks an
                // invariant of the client, so this is fatal and not reported as a refusal.
                if (passphrase.IsEmpty())
                    VC_FATAL(kHandler);
            } else {
                take_passphrase(passphrase, kHandler);
            }
            merge_user_with_passphrase(request.user->clone(), passphrase);
            invalidate_transfer_parameters();
            bool stored = false;
            bool enabled = false;
            // Asked after the merge, so it tells whether the signed-in user is in the database
            // now. Only the stored flag decides here.
            local.is_user_enabled(session_user_name(), stored, enabled);
            if (!stored)
                return vc::Status::refused("the signed-in user is not stored");
            // A failure leaves the handler at this point, before passphrase_ or the office data
            // have been touched.
            if (const vc::Status current =
                    local.set_current_local_user(session_user_name(), crypto, passphrase);
                !current)
                return current;
            if (changed_passphrase)
                passphrase.SetToProtectedBuffer(passphrase_);
            // The new office data before the trust refresh reads its key expiry.
            vc::Status office = vc::Status::ok();
            // The result is kept instead of returned at once, so that the parameters are
            // invalidated and trust is refreshed even when the office data is refused; the refusal
            // is returned at the end.
            if (request.office_data_included) {
                office = store_office_data(request.office_data);
                invalidate_office_data_parameters();
            }
            refresh_trust();
            return office;
        });
}

// Nothing is merged on success: the handler changes no local data, and the frame only reports that
// the server accepted the request.
void vellumcrest_client::handle_change_user_status_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_change_user_status_response";
    auto& response = vc::client_messages::as<msg_sr_change_user_status>(message);
    auto& request = outstanding_as<msg_cr_change_user_status>(*this, kHandler);
    handle_checked_response(kHandler, "vellumcrest_client::handle_change_user_status_response: ", response,
                            request, [](request_data&) { return vc::Status::ok(); });
}

void vellumcrest_client::handle_modify_user_private_data_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_modify_user_private_data_response";
    auto& response = vc::client_messages::as<msg_sr_modify_user_private_data>(message);
    auto& request = outstanding_as<msg_cr_modify_user_private_data>(*this, kHandler);
    handle_checked_response(
        kHandler, "vellumcrest_client::handle_modify_user_private_data_response: ", response, request,
        [&](request_data&) {
            // The counter from the response becomes the private data number, and it has to be set
            // before the merge reads the user.
            request.user->set_private_data_number(response.user_sync_counter);
            // The status is held until the transfer parameters are invalidated, so that this
            // happens after a refused merge too.
            const vc::Status merged = database().merge_current_user_private_data(*request.user);
            invalidate_transfer_parameters();
            return merged;
        });
}

// Has three ways out. A failure with details bypasses the common frame and is reported 0x14 with
// the server's text, a wrong number of timestamps ends the session, and everything else, a plain
// refusal included, goes through the frame. On success the users are merged first, then the log
// object that the request carried.
void vellumcrest_client::handle_manage_users_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_manage_users_response";
    constexpr const char* kPrefix = "vellumcrest_client::handle_manage_users_response: ";
    auto& response = vc::client_messages::as<msg_sr_manage_users>(message);
    auto& request = outstanding_as<msg_cr_manage_users>(*this, kHandler);
    if (!response.success && response.details) {
        // The server names the users that failed: its text goes to the user
        // interface as it is.
        LogMessage(kPrefix + response.error_text);
        auto record = std::make_unique<vellumcrest_client_request_data>();
        record->text = response.error_text;
        // The request goes with the outstanding slot: keep its id first.
        const std::int32_t request_id = request.request_id;
        // From here on the request reference is dead; only the copied id and the record are used.
        clear_outstanding_requests();
        // The record is stored before the notification goes out, because the notification carries
        // the id under which the text can be fetched.
        const std::int32_t data_id = store_request_data(std::move(record));
        send_notification(0x14, request_id, data_id);
        return;
    }
    // The merge below indexes the timestamps by the position of the user, so a shorter list would
    // be read past its end.
    if (response.success && response.user_timestamps.size() != request.users.size()) {
        end_session("invalid timestamp count");
        return;
    }
    handle_checked_response(kHandler, kPrefix, response, request, [&](request_data& record) {
        vellumcrest_database& local = database();
        // A null user is skipped but still holds its place. With users A, null, C and timestamps
        // 10, 11, 12, A gets 10 and C gets 12.
        for (std::size_t i = 0; i < request.users.size(); ++i)
            if (request.users[i])
                request.users[i]->set_timestamp(static_cast<std::int64_t>(response.user_timestamps[i]));
        local.merge_local_user(request.users);
        refresh_trust();

        VC_CHECK(request.log_object != nullptr, kHandler);
        // The server assigns the id and the times of the log object, so they are set before the
        // object is moved into the merge list.
        request.log_object->set_object_id(response.log_object_id);
        request.log_object->set_timestamp(response.log_object_timestamp);
        request.log_object->set_audit_timestamps(response.audit_time.value);
        vellumcrest_object_merge_request::object_list objects;
        // The move takes the log object out of the request; the code below therefore reads its id
        // from the response.
        objects.push_back(std::move(request.log_object));
        const vellumcrest_client_callbacks& callbacks = get_callbacks();
        vellumcrest_object_merge_request merge(get_crypto_manager(), objects);
        merge.key_lifetime = get_office_data_parameters().key_expiry_months;
        merge.builder = callbacks.object_builder;
        // The callbacks are captured by reference, which holds because the merge request lives no
        // longer than this function body.
        merge.header_class = [&callbacks](std::uint32_t type) { return callbacks.header_class(type); };
        // Adapts the callback to the form the merge expects: the id goes out through the argument,
        // and the answer is true whatever the callback wrote.
        merge.unique_id = [&callbacks](std::uint32_t type, const vellumcrest_serialized_object& header,
                                       vellumcrest_object_unique_id& out) {
            callbacks.unique_id(type, header, out);
            return true;
        };
        vellumcrest_object_merge_outcome outcome;
        // The status speaks for the merge as a whole. Single objects turned away are listed in the
        // outcome and need the separate test below.
        if (const vc::Status merged = local.merge_local_objects(merge, outcome); !merged)
            return merged;
        // Counted before the test, so that refusals are recorded even when the handler returns one
        // itself.
        count_refused_changes(outcome.refusals);
        // The list held only the log object, so a refused id can only be that one.
        if (!outcome.refused_object_ids.empty())
            return vc::Status::refused("the log object was refused");
        // Built only once everything is merged, so the two timestamps read from the database
        // already take the log object into account.
        record = std::make_unique<vellumcrest_client_request_data>();
        record->object_id = static_cast<std::int64_t>(response.log_object_id);
        record->last_known_object_timestamp =
            static_cast<std::int64_t>(local.fetch_last_known_object_timestamp());
        record->last_known_private_data_timestamp =
            static_cast<std::int64_t>(local.fetch_last_known_object_private_data_timestamp());
        return vc::Status::ok();
    });
}

void vellumcrest_client::handle_set_office_data_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_set_office_data_response";
    auto& response = vc::client_messages::as<msg_sr_set_office_data>(message);
    auto& request = outstanding_as<msg_cr_set_office_data>(*this, kHandler);
    handle_checked_response(kHandler, "vellumcrest_client::handle_set_office_data_response: ", response,
                            request, [&](request_data&) {
                                // The status waits until the parameters are invalidated, so the
                                // next reader does not get values from before this change,
                                // whatever the outcome.
                                const vc::Status stored = store_office_data(request.office_data);
                                invalidate_office_data_parameters();
                                return stored;
                            });
}

void vellumcrest_client::handle_set_share_groups_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_set_share_groups_response";
    auto& response = vc::client_messages::as<msg_sr_set_share_groups>(message);
    auto& request = outstanding_as<msg_cr_set_share_groups>(*this, kHandler);
    handle_checked_response(kHandler, "vellumcrest_client::handle_set_share_groups_response: ", response,
                            request, [&](request_data&) {
                                // The groups come from the request, since the response only
                                // confirms them. The database's status goes back to the frame
                                // unchanged, so a refusal there is reported like any other.
                                return database().set_local_share_groups(get_crypto_manager(),
                                                                         request.share_groups);
                            });
}
