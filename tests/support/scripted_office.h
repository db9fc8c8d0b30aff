#pragma once
// The office server's side of the login chain, scripted message by message
// on a transport_peer, for tests and fuzz seeds of the client engine: the
// greeting with a transport key of its own, the key exchange that switches
// the codec to the session key, the login with a salt and round count, and
// the mutual pass-phrase proof against the user's pass-phrase hash. Each
// step can be bent (versions, login parameters, a wrong proof) to script a
// hostile server. Needs no GoogleTest.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "platform/vc_socket.h"
#include "support/transport_peer.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

// Encodes a message as msg::send does.
std::vector<std::uint8_t> encode_message(msg& message);

class scripted_office
{
public:
    explicit scripted_office(std::string passphrase);
    ~scripted_office();
    scripted_office(const scripted_office&) = delete;
    scripted_office& operator=(const scripted_office&) = delete;

    std::int32_t port() const { return listener_.port(); }
    // Waits for the client's connection.
    bool accept();
    transport_peer& peer() { return *peer_; }
    vellumcrest_crypto_manager& crypto() { return peer_->crypto(); }

    // What the greeting announces; server_key_data is filled by send_init.
    msg_sn_init greeting;
    // Login parameters sent with msg_sr_login; the user's hash is made
    // with them at the first login.
    ClearBuffer salt;
    std::int32_t round_count = vellumcrest_crypto_manager::kPassphraseMinimumRounds;

    bool send_init();
    // Receives msg_cr_init, installs the session key and answers.
    bool answer_init(bool success = true);
    // Receives msg_cr_login (kept in last_login) and answers with the salt,
    // round count and a fresh challenge.
    bool answer_login(bool success = true);
    // Receives msg_cr_authenticate; client_proof_valid tells whether the
    // client knew the hash. A wrong answer flips a byte of the server's proof;
    // a refusal carries refusal_text.
    bool answer_authenticate(std::uint64_t magic_number, bool other_session_dropped = false,
                             bool wrong_answer = false, bool success = true,
                             const std::string& refusal_text = "wrong pass phrase");
    // The whole chain with default answers.
    bool login(std::uint64_t magic_number);

    // The next message from the client as Message; null for another class
    // or nothing within the time-out.
    template <class Message> std::unique_ptr<Message> receive()
    {
        std::unique_ptr<vellumcrest_serialized_object> object = receive_object();
        auto* typed = dynamic_cast<Message*>(object.get());
        if (typed == nullptr)
            return nullptr;
        object.release();
        return std::unique_ptr<Message>(typed);
    }
    // Receives the request and sends the response with its request id.
    template <class Request> std::unique_ptr<Request> answer(msg& response)
    {
        std::unique_ptr<Request> request = receive<Request>();
        if (!request)
            return nullptr;
        response.request_id = request->request_id;
        if (!send(response))
            return nullptr;
        return request;
    }
    bool send(msg& message);
    // True when no message arrives within the wait (one that does is dropped).
    bool nothing_arrives(std::chrono::milliseconds wait);
    // The key of the greeting, for scripts that open msg_cr_init themselves.
    const vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::asymmetric_key_data>&
    transport_key() const
    {
        return transport_key_;
    }

    std::unique_ptr<msg_cr_login> last_login;
    bool client_proof_valid = false;

private:
    std::unique_ptr<vellumcrest_serialized_object> receive_object();
    bool make_hash();

    std::string passphrase_;
    vc::platform::TcpListener listener_;
    std::unique_ptr<transport_peer> peer_;
    vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::asymmetric_key_data> transport_key_;
    ClearBuffer client_key_data_;
    ClearBuffer server_challenge_;
    ClearBuffer digest_;
};

} // namespace vc::test
