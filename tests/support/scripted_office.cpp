/*
 * Plays the server's half of a login, one call per message, each step leaving in members what
 * later steps need. accept has to succeed first, because it creates the peer that sending,
 * receiving and the crypto manager go through. send_init makes the transport key, answer_init
 * opens the client's session key with it, answer_login issues the salt and challenge, and
 * answer_authenticate checks the client's proof against them and returns the server's own.
 */
#include "support/scripted_office.h"

#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

namespace vc::test {

namespace {

class vector_sink : public msg_sink
{
public:
    void send_message(const std::uint8_t* bytes, std::uint32_t length) override
    {
        // Replaces what was there, so the sink holds the last call's bytes only and a message has
        // to come in one call.
        out.assign(bytes, bytes + length);
    }
    std::vector<std::uint8_t> out;
};

} // namespace

std::vector<std::uint8_t> encode_message(msg& message)
{
    vector_sink sink;
    msg::send(message, sink);
    return sink.out;
}

scripted_office::scripted_office(std::string passphrase) : passphrase_(std::move(passphrase))
{
    // Defaults only: greeting is public, and a script may change it up to the call of send_init.
    greeting.protocol_version = 15;
    greeting.minimum_client_version = 0x0300013E;
    greeting.latest_client_version = 0x0300013E;
    greeting.keep_alive_interval = 30;
    greeting.transport_security_level = 0;
}

scripted_office::~scripted_office()
{
    transport_key_ = {};
}

bool scripted_office::accept()
{
    vc::platform::TcpSocket socket = listener_.accept();
    if (!socket.valid())
        return false;
    // A further accept replaces the peer, and with it the codec and the crypto manager, while salt
    // and digest_ stay.
    peer_ = std::make_unique<transport_peer>(std::move(socket));
    return true;
}

bool scripted_office::send(msg& message)
{
    return peer_->send_message(encode_message(message));
}

std::unique_ptr<vellumcrest_serialized_object> scripted_office::receive_object()
{
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<vellumcrest_serialized_object> object;
    // Null covers both cases: no bytes received, and bytes that do not decode to an object.
    if (!peer_->receive_message(bytes) ||
        !msg::recv(static_cast<std::uint32_t>(bytes.size()), bytes.data(), object))
        return nullptr;
    return object;
}

bool scripted_office::nothing_arrives(std::chrono::milliseconds wait)
{
    std::vector<std::uint8_t> bytes;
    return !peer_->receive_message(bytes, wait);
}

bool scripted_office::make_hash()
{
    // Hashed once and then kept, so changing salt or round_count after the first authentication
    // has no effect on digest_. The salt must be set by then, which answer_login sees to.
    if (digest_.GetSize() == 0)
        crypto().make_fixed_hashed_passphrase(ObfuscatedString(passphrase_.c_str()), salt, round_count,
                                              digest_);
    return true;
}

bool scripted_office::send_init()
{
    // Only the key falls back to level 0; the greeting still announces the value as set. A level
    // of 7 gives a level 0 key and a greeting that says 7.
    const std::int32_t level =
        greeting.transport_security_level >= 0 && greeting.transport_security_level <= 2
            ? greeting.transport_security_level
            : 0;
    // Has to precede the send, as it fills the server_key_data that the greeting carries.
    crypto().make_transport_key(level, greeting.server_key_data, transport_key_);
    greeting.request_id = -1;
    return send(greeting);
}

bool scripted_office::answer_init(bool success)
{
    std::unique_ptr<msg_cr_init> init = receive<msg_cr_init>();
    if (!init)
        return false;
    // Kept because both proofs in answer_authenticate are computed over it.
    client_key_data_ = init->client_key_data;
    vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data> key;
    if (!crypto().check_receive_shared_symmetric_key(init->session_key, transport_key_,
                                                     greeting.server_key_data, key))
        return false;
    // The switch comes before the answer, so msg_sr_init is already sent with the session key
    // installed.
    if (!peer_->codec().set_session_key(key))
        return false;
    msg_sr_init response;
    response.request_id = init->request_id;
    response.success = success;
    response.error_text = success ? "" : "init refused";
    return send(response);
}

bool scripted_office::answer_login(bool success)
{
    last_login = receive<msg_cr_login>();
    if (!last_login)
        return false;
    // A salt set by the script is kept, and a generated one is reused at later logins because
    // digest_ depends on it. The challenge is made anew each time.
    if (salt.GetSize() == 0)
        crypto().make_challenge(salt);
    crypto().make_challenge(server_challenge_);
    msg_sr_login response;
    response.request_id = last_login->request_id;
    response.success = success;
    response.error_text = success ? "" : "unknown user";
    response.passphrase_salt = salt;
    response.passphrase_round_count = round_count;
    response.server_challenge = server_challenge_;
    return send(response);
}

bool scripted_office::answer_authenticate(std::uint64_t magic_number, bool other_session_dropped,
                                          bool wrong_answer, bool success, const std::string& refusal_text)
{
    std::unique_ptr<msg_cr_authenticate> request = receive<msg_cr_authenticate>();
    if (!request)
        return false;
    make_hash();
    const std::int32_t level = greeting.transport_security_level;
    // The outcome is only recorded: a wrong client proof does not change the reply, whose success
    // comes from the argument.
    client_proof_valid = crypto().check_response(level, client_key_data_, greeting.server_key_data, digest_,
                                                 server_challenge_, request->challenge_response);
    msg_sr_authenticate response;
    response.request_id = request->request_id;
    response.success = success;
    response.error_text = success ? "" : refusal_text;
    crypto().make_response(level, client_key_data_, greeting.server_key_data, digest_,
                           request->client_challenge, response.server_response);
    // Flips the lowest bit of the first byte, so 0x5A becomes 0x5B and the length stays the same.
    if (wrong_answer && response.server_response.GetSize() > 0)
        response.server_response.GetData()[0] ^= 0x01;
    response.other_session_dropped = other_session_dropped;
    response.database_magic_number = magic_number;
    return send(response);
}

bool scripted_office::login(std::uint64_t magic_number)
{
    // Stops at the first step that fails. client_proof_valid comes last because
    // answer_authenticate sets it.
    return send_init() && answer_init() && answer_login() && answer_authenticate(magic_number) &&
           client_proof_valid;
}

} // namespace vc::test
