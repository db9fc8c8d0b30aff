#pragma once
// The messages that open a connection and log a user in: the server's
// greeting and the client's key exchange answer, the login by name, the
// challenge round and the server's disconnect notice.
//
// Every field starts at the value a message carries before anyone fills it:
// the numbers the server must send start at -1 (0xFFFFFFFF on the wire, five
// bytes), so that a greeting that forgot them cannot pass for a real one.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/protocol/messages/vellumcrest_messages_user_layouts.h"

#include <cstdint>
#include <string>

// The server's first message on every connection.
class msg_sn_init : public msg_field_table<msg_sn_init, 27, msg>
{
public:
    std::int32_t protocol_version = -1;
    // Client versions: major in bits 24-31, minor in 16-23, build in 0-15.
    std::uint32_t minimum_client_version = 0xFFFFFFFFu;
    std::uint32_t latest_client_version = 0xFFFFFFFFu;
    std::string latest_client_comment;
    std::string update_link;
    std::string third_server_text;              // kept, never shown
    std::int32_t keep_alive_interval = -1;      // seconds
    std::int32_t transport_security_level = -1; // 0, 1, 2
    ClearBuffer server_key_data;

    auto fields()
    {
        return std::tie(protocol_version, minimum_client_version, latest_client_version,
                        latest_client_comment, update_link, third_server_text, keep_alive_interval,
                        transport_security_level, server_key_data);
    }
};

// The client's answer to the greeting; the one message sent unencrypted.
class msg_cr_init : public msg_field_table<msg_cr_init, 87, msg>
{
public:
    ClearBuffer client_key_data;
    vellumcrest_crypto_manager::shared_key session_key;

    auto fields() { return std::tie(client_key_data, session_key); }
};

class msg_cr_login : public msg_field_table<msg_cr_login, 28, msg>
{
public:
    // Both lower-cased by the sender; the office comes first on the wire.
    std::string office_name;
    std::string user_name;

    auto fields() { return std::tie(office_name, user_name); }
};

class msg_sr_login : public msg_field_table<msg_sr_login, 29, msg_response>
{
public:
    ClearBuffer passphrase_salt;
    std::int32_t passphrase_round_count = -1;
    ClearBuffer server_challenge;

    auto fields() { return std::tie(passphrase_salt, passphrase_round_count, server_challenge); }
};

class msg_cr_authenticate : public msg_field_table<msg_cr_authenticate, 30, msg>
{
public:
    ClearBuffer challenge_response;
    ClearBuffer client_challenge;
    std::string status_text;

    auto fields() { return std::tie(challenge_response, client_challenge, status_text); }
};

class msg_sr_authenticate : public msg_field_table<msg_sr_authenticate, 31, msg_response>
{
public:
    ClearBuffer server_response;
    bool other_session_dropped = false;
    std::uint64_t database_magic_number = 0;

    auto fields() { return std::tie(server_response, other_session_dropped, database_magic_number); }
};

// Ends the session; its one flag is read and has no use.
class msg_sn_remote_disconnect : public msg_field_table<msg_sn_remote_disconnect, 32, msg>
{
public:
    bool unused_flag = false;

    auto fields() { return std::tie(unused_flag); }
};

// The server's acknowledgement of the client's key exchange.
using msg_sr_init = msg_sr_common_only<88>;
