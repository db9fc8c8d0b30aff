// The login chain: the server's greeting and the key exchange that turns
// packet encryption on, the login by name, the mutual pass-phrase proof and
// the first request of the synchronisation.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/office/vellumcrest_office_data_history.h"
#include "engine/foundation/diagnostics/vellumcrest_printable_text.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_client_messages.h"
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "platform/vc_file.h"

#include <cerrno>
#include <chrono>
#include <ctime>

namespace {

// Takes a session step by step from the server's greeting to its first synchronisation request.
// Each response handler accepts its message only in the substate set by the step before, clears
// the outstanding request, sends the next one and moves the substate on: kAwaitingInit,
// kInitAnswered, kLoginSent, kAuthenticationSent, kAuthenticated. The steps share
// server_key_data_, login_key_ and client_challenge_, which the last handler needs to check the
// server's proof. A local database that belongs to another office database ends the session and is
// marked for move_database_aside, which may start a fresh one.
std::string lower_case(std::string text)
{
    // Only A to Z change, whatever the locale: 'C' becomes 2 + 'a', which is 'c', and the bytes of
    // accented letters pass through unchanged.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// 20261212T212400Z: sorts by time, fits every file system.
std::string utc_time_stamp()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    // The stamp has 16 characters, 17 with the closing zero, so 32 is enough.
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

} // namespace

// Gives the name in the same lower-case form that handle_init_response sends, so look-ups by it
// match the name the server was given.
std::string vellumcrest_client::session_user_name() const
{
    return lower_case(user_name_);
}

bool vellumcrest_client::take_passphrase(ObfuscatedString& passphrase, const char* function)
{
    passphrase.GetFromProtectedBuffer(passphrase_);
    if (passphrase.IsEmpty())
        VC_FATAL(function);
    return true;
}

void vellumcrest_client::handle_init(msg& message)
{
    auto& init = vc::client_messages::as<msg_sn_init>(message);
    // A greeting counts only at the start, with no request under way; a later one would replace
    // the server key data of a running session.
    if (get_online_substate() != kAwaitingInit || has_outstanding_request()) {
        end_session("init message out of order");
        return;
    }
    set_keep_alive(init.keep_alive_interval);
    notify(0x04, init.keep_alive_interval);

    // Stored before the version test, so they are kept also when that test ends the session.
    protocol_version_ = init.protocol_version;
    minimum_client_version_ = static_cast<std::int32_t>(init.minimum_client_version);
    latest_client_version_ = static_cast<std::int32_t>(init.latest_client_version);
    latest_client_comment_ = init.latest_client_comment;
    client_update_link_ = init.update_link;
    server_text_ = init.third_server_text;
    // Exactly this client's version: an older minimum means a server that
    // would let older clients in, which this one does not talk to either.
    if (init.protocol_version != kProtocolVersion || init.minimum_client_version != kClientVersion) {
        notify(0x02);
        disconnect_session();
        return;
    }
    // With a client version of 5, a server with minimum 5 and latest 6 gets here: the notice goes
    // out and the login carries on.
    if (init.latest_client_version > kClientVersion)
        notify(0x33);

    if (init.transport_security_level < 0 || init.transport_security_level > 2) {
        end_session("invalid transport security level");
        return;
    }
    set_transport_security_level(init.transport_security_level);
    server_key_data_ = init.server_key_data;

    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    auto request = std::make_unique<msg_cr_init>();
    symmetric_reference session_key;
    {
        // The inner block ends the life of transport_key as soon as it has been used. The call
        // fills two things: the request field for the server and the local session_key installed
        // below.
        asymmetric_reference transport_key = get_transport_key();
        if (!crypto.make_transport_session_key(transport_key, server_key_data_, request->session_key,
                                               session_key)) {
            end_session("invalid server key");
            return;
        }
    }
    request->request_id = get_next_request_id();
    request->client_key_data = get_transport_key_data();
    send_request(std::move(request));
    // Out of the queue before the key is installed: this one packet leaves
    // unencrypted.
    if (!prepare_send_data())
        VC_FATAL("vellumcrest_client::handle_init");
    if (!set_session_key(session_key)) {
        // The transport ends the connection with the reason it logged.
        disconnect_requested_ = true;
        return;
    }
    // Reached only with the key installed, so handle_init_response cannot accept an answer before
    // that.
    set_online_substate(kInitAnswered);
}

void vellumcrest_client::handle_init_response(msg& message)
{
    auto& response = vc::client_messages::as<msg_sr_init>(message);
    if (get_online_substate() != kInitAnswered) {
        end_session("init response out of order");
        return;
    }
    clear_outstanding_requests();
    if (!response.success) {
        LogMessage("vellumcrest_client::handle_init_response: " + response.error_text);
        notify(0x07);
        disconnect_session();
        return;
    }
    auto request = std::make_unique<msg_cr_login>();
    request->request_id = get_next_request_id();
    request->office_name = lower_case(office_name_);
    request->user_name = lower_case(user_name_);
    send_request(std::move(request));
    set_online_substate(kLoginSent);
    notify(0x06, get_transport_security_level());
}

void vellumcrest_client::handle_login_response(msg& message)
{
    auto& response = vc::client_messages::as<msg_sr_login>(message);
    if (get_online_substate() != kLoginSent) {
        end_session("login response out of order");
        return;
    }
    clear_outstanding_requests();
    if (!response.success) {
        LogMessage("vellumcrest_client::handle_login_response: " + response.error_text);
        notify(0x09);
        disconnect_session();
        return;
    }
    auto request = std::make_unique<msg_cr_authenticate>();
    request->request_id = get_next_request_id();
    request->status_text = "Logging In";

    // The server chooses salt and rounds: values outside the accepted range
    // would make a weak hash or stall this thread for ever.
    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    ObfuscatedString passphrase;
    take_passphrase(passphrase, "vellumcrest_client::handle_login_response");
    // login_key_ is a member because handle_authenticate_response needs it again to check the
    // server's answer.
    if (!crypto.make_login_digest(passphrase, response.passphrase_salt, response.passphrase_round_count,
                                  login_key_)) {
        end_session("invalid login parameters");
        return;
    }
    const std::int32_t level = get_transport_security_level();
    // The level and both sides' key data go in beside the challenge; handle_authenticate_response
    // passes the same values to check_response, so they must stay unchanged until then.
    if (!crypto.make_login_response(level, get_transport_key_data(), server_key_data_, login_key_,
                                    response.server_challenge, request->challenge_response)) {
        login_key_.Empty();
        end_session("invalid login parameters");
        return;
    }
    // Kept in a member, as the server's answer is checked against exactly this challenge.
    crypto.make_challenge(client_challenge_);
    request->client_challenge = client_challenge_;
    send_request(std::move(request));
    set_online_substate(kAuthenticationSent);
    notify(0x08);
}

void vellumcrest_client::handle_authenticate_response(msg& message)
{
    auto& response = vc::client_messages::as<msg_sr_authenticate>(message);
    if (get_online_substate() != kAuthenticationSent) {
        end_session("authenticate response out of order");
        return;
    }
    if (!response.success) {
        // The text comes from the server, so it is made printable and held to a maximum length
        // before it is logged or returned by get_login_refusal.
        login_refusal_ = vc::printable_text(response.error_text, kMaximumLoginRefusalLength);
        LogMessage("vellumcrest_client::handle_authenticate_response: " + login_refusal_);
        clear_outstanding_requests();
        notify(0x0b);
        disconnect_session();
        return;
    }
    // Only a server that holds the user's pass-phrase hash can answer.
    const bool proven = get_crypto_manager().check_response(
        get_transport_security_level(), get_transport_key_data(), server_key_data_, login_key_,
        client_challenge_, response.server_response);
    // Emptied before the result is looked at, so neither outcome leaves it behind.
    login_key_.Empty();
    if (!proven) {
        end_session("invalid challenge response");
        return;
    }

    vellumcrest_database& local = database();
    const std::uint64_t stored_magic = local.fetch_magic_number();
    // 0 means that no number is stored yet, and the first login adopts the server's. If 7 was
    // stored then, a server sending 9 later is turned down here, before any synchronisation
    // request goes out.
    if (stored_magic == 0) {
        local.write_magic_number(response.database_magic_number);
    } else if (stored_magic != response.database_magic_number) {
        discard_database_at_session_end("the local database belongs to another office database");
        return;
    }

    clear_outstanding_requests();
    send_sync_users_request();
    set_online_substate(kAuthenticated);
    notify(0x0a, response.other_session_dropped);
}

void vellumcrest_client::handle_remote_disconnect_notification(msg&)
{
    notify(0x05);
    disconnect_session();
}

void vellumcrest_client::send_sync_users_request()
{
    vellumcrest_database& local = database();
    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    auto request = std::make_unique<msg_cr_sync_users>();
    request->request_id = get_next_request_id();
    // The timestamp, the counter and the two hashes describe what the local copy already holds.
    request->last_known_user_timestamp = local.fetch_last_known_user_timestamp();
    request->user_sync_counter = local.fetch_user_sync_counter(session_user_name());
    local.get_local_office_data_hash(crypto, request->office_data_hash);
    local.get_local_share_groups_hash(crypto, request->share_groups_hash);
    send_request(std::move(request));
}

void vellumcrest_client::discard_database_at_session_end(const std::string& reason)
{
    // Set before end_session, so that the flag is in place by the time the session ends. The
    // database itself is not touched here.
    move_database_aside_ = true;
    notify(0x32);
    end_session(reason);
}

// The folder keeps work files the user may still want (packed versions not
// yet uploaded): it is renamed, never deleted. The next login builds afresh,
// on what the old database knew of the office's policy.
void vellumcrest_client::move_database_aside()
{
    if (!database_)
        return;
    const std::string folder = database_->folder();
    // Folder and history are read while the database is still open; after close_database they
    // could no longer be asked for.
    const vellumcrest_office_data_history history = database_->fetch_office_data_history();
    close_database();
    if (folder.empty())
        return;
    vc::platform::FileSystem& fs = vc::platform::real_file_system();
    const std::string stamped = folder + ".moved-" + utc_time_stamp();
    std::string target = stamped;
    for (int attempt = 2;; ++attempt) {
        // Only a name already taken leads to another try: first the plain stamp, then -2, -3 and
        // so on up to -100, which makes 100 tries. Any other error gives up at once, with the
        // database closed and the folder where it was.
        const int error = fs.rename(folder, target, false);
        if (error == 0)
            break;
        if (error != EEXIST || attempt > 100) {
            LogMessage("vellumcrest_client::move_database_aside: cannot move " + folder + " aside: errno " +
                       std::to_string(error));
            return;
        }
        target = stamped + "-" + std::to_string(attempt);
    }
    LogMessage("vellumcrest_client::move_database_aside: " + folder + " moved to " + target);
    moved_database_folder_ = target;
    if (!history.is_empty())
        start_fresh_database(history);
}

std::string vellumcrest_client::get_moved_database_folder() const
{
    // The copy is made while the lock is held, so the caller's string cannot change under it.
    CriticalSectionLock guard(&client_lock());
    return moved_database_folder_;
}

std::string vellumcrest_client::get_login_refusal() const
{
    CriticalSectionLock guard(&client_lock());
    return login_refusal_;
}
