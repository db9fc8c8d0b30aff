// The short requests on users, office data and share groups: each is built
// and sent at once on the caller's thread, under the client lock, so no
// response can slip between the check of the outstanding slot and the send.
// Nothing local changes here; the response handlers merge what the server
// accepted.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"

namespace {

// The office data a security officer sends: present, the policy's security
// level and the serialized policy, signature still to be made.
vellumcrest_office_data make_office_data(std::int32_t security_level, vellumcrest_serialized_object& policy)
{
    ClearBuffer bytes;
    serialize_object_to_array(&policy, bytes);
    vellumcrest_office_data data;
    data.set_policy(security_level, bytes);
    return data;
}

} // namespace

template <typename Build> bool vellumcrest_client::send_short_request(std::int32_t& request_id, Build&& build)
{
    CriticalSectionLock guard(&client_lock());
    if (get_state() != kOnline || has_outstanding_request())
        return false;
    std::unique_ptr<msg> request = build();
    request->request_id = get_next_request_id();
    request_id = request->request_id;
    send_request(std::move(request));
    return true;
}

bool vellumcrest_client::request_modify_current_user(const vellumcrest_user& user, std::int32_t& request_id)
{
    return send_short_request(request_id, [&] {
        if (user.get_username() != session_user_name())
            VC_FATAL("vellumcrest_client::request_modify_current_user");
        auto request = std::make_unique<msg_cr_modify_user>();
        request->user = user.clone();
        return request;
    });
}

bool vellumcrest_client::request_modify_current_user_and_office_data(const vellumcrest_user& user,
                                                                     std::int32_t security_level,
                                                                     vellumcrest_serialized_object& policy,
                                                                     std::int32_t& request_id)
{
    return send_short_request(request_id, [&] {
        if (user.get_username() != session_user_name())
            VC_FATAL("vellumcrest_client::request_modify_current_user_and_office_data");
        vellumcrest_crypto_manager& crypto = get_crypto_manager();
        auto request = std::make_unique<msg_cr_modify_user>();
        request->user = user.clone();
        request->office_data_included = true;
        request->office_data = make_office_data(security_level, policy);
        // Signed by the record being sent: a first key set signs its own policy.
        database().sign_office_data(crypto, request->office_data, *request->user);
        database().get_local_office_data_hash(crypto, request->office_data_hash);
        return request;
    });
}

bool vellumcrest_client::request_change_user_status(const std::string& status_text, std::int32_t& request_id)
{
    return send_short_request(request_id, [&] {
        auto request = std::make_unique<msg_cr_change_user_status>();
        request->status_text = status_text;
        return request;
    });
}

bool vellumcrest_client::request_modify_current_user_private_data(vellumcrest_serialized_object& options,
                                                                  std::int32_t& request_id)
{
    return send_short_request(request_id, [&] {
        auto request = std::make_unique<msg_cr_modify_user_private_data>();
        request->user = database().make_current_user_private_data_change(&options, get_crypto_manager());
        VC_CHECK(request->user != nullptr, "vellumcrest_client::request_modify_current_user_private_data");
        return request;
    });
}

bool vellumcrest_client::request_set_user_key_signatures(
    const std::vector<std::unique_ptr<vellumcrest_user_key_signature>>& signatures, std::int32_t& request_id)
{
    return send_short_request(request_id, [&] {
        if (signatures.empty())
            VC_FATAL("vellumcrest_client::request_set_user_key_signatures");
        auto request = std::make_unique<msg_cr_set_user_key_signatures>();
        request->last_known_user_timestamp = database().fetch_last_known_user_timestamp();
        for (const auto& signature : signatures) {
            VC_CHECK(signature != nullptr, "vellumcrest_client::request_set_user_key_signatures");
            request->signatures.push_back(signature->clone());
        }
        return request;
    });
}

bool vellumcrest_client::request_get_user_key_recovery_material(const std::string& user_name,
                                                                std::int64_t user_timestamp,
                                                                std::int32_t& request_id)
{
    return send_short_request(request_id, [&] {
        auto request = std::make_unique<msg_cr_get_user_key_recovery_material>();
        request->user_name = user_name;
        request->user_timestamp = static_cast<std::uint64_t>(user_timestamp);
        return request;
    });
}

bool vellumcrest_client::request_disclose_user_key_recovery_material(const vellumcrest_user& user,
                                                                     std::int32_t& request_id)
{
    return send_short_request(request_id, [&] {
        auto request = std::make_unique<msg_cr_disclose_user_key_recovery_material>();
        request->user = user.clone();
        return request;
    });
}

bool vellumcrest_client::request_recover_user_key(const vellumcrest_user& user, std::int32_t& request_id)
{
    return send_short_request(request_id, [&] {
        auto request = std::make_unique<msg_cr_recover_user_key>();
        request->user = user.clone();
        return request;
    });
}

bool vellumcrest_client::request_set_office_data(std::int32_t security_level,
                                                 vellumcrest_serialized_object& policy,
                                                 std::int32_t& request_id)
{
    return send_short_request(request_id, [&] {
        vellumcrest_crypto_manager& crypto = get_crypto_manager();
        auto request = std::make_unique<msg_cr_set_office_data>();
        request->office_data = make_office_data(security_level, policy);
        database().sign_office_data(crypto, request->office_data);
        database().get_local_office_data_hash(crypto, request->office_data_hash);
        return request;
    });
}

bool vellumcrest_client::request_set_share_groups(const vellumcrest_share_groups& groups,
                                                  std::int32_t& request_id)
{
    return send_short_request(request_id, [&] {
        vellumcrest_crypto_manager& crypto = get_crypto_manager();
        auto request = std::make_unique<msg_cr_set_share_groups>();
        groups.copy(request->share_groups);
        database().sign_share_groups(crypto, request->share_groups);
        database().get_local_share_groups_hash(crypto, request->share_groups_hash);
        return request;
    });
}
