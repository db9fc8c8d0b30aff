/*
 * Plays the client's side of a connection. An outgoing message is serialised, handed to the codec
 * and written to the channel packet by packet; incoming bytes are fed to the codec, which appends
 * completed messages to pending_, where receive takes the oldest. The handshake has to succeed
 * before login, which reuses the greeting's security level and server key data and the client key
 * data made there. A wait with several reads works towards one deadline fixed at its start, so
 * slow pieces do not extend it.
 */
#include "support/office_test_client.h"

#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

#include <cerrno>
#include <poll.h>

namespace vc::test {

namespace {

// Catches the serialised form of one message; a second call would replace the bytes, not append to
// them.
class message_bytes final : public msg_sink
{
public:
    void send_message(const std::uint8_t* data, std::uint32_t length) override
    {
        bytes.assign(data, data + length);
    }
    std::vector<std::uint8_t> bytes;
};

// Never negative, because poll takes a negative time-out as waiting without end. A deadline
// already passed gives 0, which still picks up bytes that have arrived.
int milliseconds_left(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

// --- socket channel --------------------------------------------------------------

office_socket_channel::office_socket_channel(std::uint16_t port)
{
    // The member socket_ is assigned only after every step has worked, so connected() tells the
    // caller whether the constructor got through.
    int error = 0;
    vc::platform::TcpSocket socket = vc::platform::TcpSocket::create(error);
    if (!socket.valid())
        return;
    std::uint32_t address = 0;
    vc::platform::parse_dotted_ipv4("127.0.0.1", address);
    if (socket.start_connect({address, port}) != 0)
        return;
    // The connect runs in the background. The socket turns writable when the attempt is over,
    // failed or not, so connect_result has to tell which.
    pollfd entry{socket.fd(), POLLOUT, 0};
    if (::poll(&entry, 1, 10000) != 1 || socket.connect_result() != 0)
        return;
    // From here on a send waits for room. write depends on this, as it takes any result other than
    // transferred for a failure.
    socket.set_blocking(true);
    socket_ = std::move(socket);
}

bool office_socket_channel::write(const std::uint8_t* bytes, std::size_t size)
{
    // One send may take only a part: if 60 of 100 bytes go out, the next round sends the remaining
    // 40.
    while (size > 0) {
        const auto result = socket_.send(bytes, size);
        if (result.kind != vc::platform::IoResult::Kind::transferred)
            return false;
        bytes += result.count;
        size -= result.count;
    }
    return true;
}

bool office_socket_channel::read(std::vector<std::uint8_t>& out, std::chrono::milliseconds timeout)
{
    pollfd entry{socket_.fd(), POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) != 1)
        return false;
    // One call hands over at most this much, and possibly far less than a whole packet, so callers
    // loop until they have enough.
    std::uint8_t bytes[65536];
    const auto result = socket_.receive(bytes, sizeof bytes);
    if (result.kind != vc::platform::IoResult::Kind::transferred)
        return false;
    out.insert(out.end(), bytes, bytes + result.count);
    return true;
}

// --- client ------------------------------------------------------------------------

office_test_client::office_test_client(std::unique_ptr<office_client_channel> channel)
    : channel_(std::move(channel))
{
    crypto_.initialize_session();
    codec_ = std::make_unique<transport_codec>(crypto_, transport_codec::role::client);
    codec_->reset();
}

office_test_client::office_test_client(std::uint16_t port)
    : office_test_client(std::make_unique<office_socket_channel>(port))
{}

office_test_client::~office_test_client()
{
    // The codec was built on crypto_, so it goes before the session is closed.
    codec_.reset();
    crypto_.close_session();
}

bool office_test_client::flush()
{
    ClearBuffer packet;
    // Empties the codec's queue. fill calls this too, since feeding received bytes can queue
    // answers, such as those to keep-alive probes.
    while (codec_->take_packet(packet))
        if (!channel_->write(packet.GetData(), packet.GetSize()))
            return false;
    return true;
}

bool office_test_client::send(msg& message)
{
    message_bytes bytes;
    msg::send(message, bytes);
    return send_bytes(bytes.bytes);
}

bool office_test_client::send_bytes(const std::vector<std::uint8_t>& message)
{
    codec_->send(message.data(), static_cast<std::uint32_t>(message.size()));
    return flush();
}

bool office_test_client::send_raw(const std::vector<std::uint8_t>& bytes)
{
    // Goes past the codec, so the bytes reach the server exactly as given and a test can send
    // malformed packets.
    return channel_->write(bytes.data(), bytes.size());
}

bool office_test_client::fill(std::chrono::steady_clock::time_point deadline)
{
    std::vector<std::uint8_t> bytes;
    if (!channel_->read(bytes, std::chrono::milliseconds(milliseconds_left(deadline))))
        return false;
    // Messages completed before a refused packet are still delivered; the
    // codec refuses everything after it.
    const bool fed = codec_->feed(bytes.data(), bytes.size(), pending_).is_ok();
    // A read that completes no message still counts as success, and receive then reads on. A
    // failed write of the queued answers fails the call even if messages are pending.
    return (fed || !pending_.empty()) && flush();
}

std::unique_ptr<msg> office_test_client::receive(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // One read may complete several messages; later calls then take them from pending_ without
    // touching the channel.
    while (pending_.empty())
        if (!fill(deadline))
            return nullptr;
    const ClearBuffer bytes = pending_.front();
    pending_.erase(pending_.begin());
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (!msg::recv(bytes.GetSize(), bytes.GetData(), object))
        return nullptr;
    // The object keeps ownership until the cast has succeeded, so a decoded object of another kind
    // is freed on the early return.
    msg* message = dynamic_cast<msg*>(object.get());
    if (message == nullptr)
        return nullptr;
    object.release();
    return std::unique_ptr<msg>(message);
}

bool office_test_client::receive_raw(std::vector<std::uint8_t>& out, std::size_t size,
                                     std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Surplus bytes stay in unread_ for the next call: if 10 arrive and 4 are asked for, 6 remain.
    // After a time-out the bytes read so far are kept as well. The codec does not see any of them.
    while (unread_.size() < size)
        if (!channel_->read(unread_, std::chrono::milliseconds(milliseconds_left(deadline))))
            return false;
    out.assign(unread_.begin(), unread_.begin() + static_cast<std::ptrdiff_t>(size));
    unread_.erase(unread_.begin(), unread_.begin() + static_cast<std::ptrdiff_t>(size));
    return true;
}

bool office_test_client::wait_for_close(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::uint8_t> bytes;
    while (std::chrono::steady_clock::now() < deadline) {
        bytes.clear();
        if (!channel_->read(bytes, std::chrono::milliseconds(milliseconds_left(deadline))))
            return std::chrono::steady_clock::now() < deadline;
    }
    return false;
}

bool office_test_client::handshake()
{
    std::unique_ptr<msg_sn_init> greeting = receive_as<msg_sn_init>();
    if (greeting == nullptr)
        return false;
    // Kept beyond this message because login needs the level and the server key data again.
    greeting_.protocol_version = greeting->protocol_version;
    greeting_.minimum_client_version = greeting->minimum_client_version;
    greeting_.latest_client_version = greeting->latest_client_version;
    greeting_.latest_client_comment = greeting->latest_client_comment;
    greeting_.update_link = greeting->update_link;
    greeting_.third_server_text = greeting->third_server_text;
    greeting_.keep_alive_interval = greeting->keep_alive_interval;
    greeting_.transport_security_level = greeting->transport_security_level;
    greeting_.server_key_data = greeting->server_key_data;
    // The level comes from the server and chooses the curve, so it is checked before a key is made
    // from it.
    if (!vellumcrest_crypto_manager::is_curve_index(greeting_.transport_security_level))
        return false;

    vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::asymmetric_key_data> transport_key;
    crypto_.make_transport_key(greeting_.transport_security_level, client_key_data_, transport_key);
    msg_cr_init init;
    // One counter numbers all requests, so a fresh client sends 1 here, 2 for the login and 3 for
    // the authentication; an answer with another number fails the step.
    init.request_id = next_request_id();
    init.client_key_data = client_key_data_;
    transport_codec::session_key key;
    if (!crypto_.make_transport_session_key(transport_key, greeting_.server_key_data, init.session_key, key))
        return false;
    if (!send(init))
        return false;
    // Only after init has left, as init itself must go out unencrypted, and before the answer is
    // read, which needs the key.
    if (!codec_->set_session_key(key))
        return false;
    std::unique_ptr<msg_sr_init> answer = receive_as<msg_sr_init>();
    return answer != nullptr && answer->success && answer->request_id == init.request_id;
}

office_test_client::login_result office_test_client::login(const std::string& office, const std::string& user,
                                                           const char* passphrase)
{
    // Everything starts out false. A step that fails on the way leaves answered false, while a
    // login the server refuses has answered true, success false and the server's error text.
    login_result result;
    msg_cr_login login;
    login.request_id = next_request_id();
    login.office_name = office;
    login.user_name = user;
    if (!send(login))
        return result;
    std::unique_ptr<msg_sr_login> challenge = receive_as<msg_sr_login>();
    if (challenge == nullptr || !challenge->success || challenge->request_id != login.request_id)
        return result;

    const std::int32_t level = greeting_.transport_security_level;
    ClearBuffer digest;
    // The pass phrase goes into no message. The salt and round count from the server turn it into
    // a digest, and only a response computed from that digest is sent.
    if (!crypto_.make_login_digest(ObfuscatedString(passphrase), challenge->passphrase_salt,
                                   challenge->passphrase_round_count, digest))
        return result;
    msg_cr_authenticate authenticate;
    authenticate.request_id = next_request_id();
    authenticate.status_text = "Logging In";
    if (!crypto_.make_login_response(level, client_key_data_, greeting_.server_key_data, digest,
                                     challenge->server_challenge, authenticate.challenge_response))
        return result;
    // Our own challenge to the server, whose answer is checked below against the same digest.
    crypto_.make_challenge(authenticate.client_challenge);
    if (!send(authenticate))
        return result;
    std::unique_ptr<msg_sr_authenticate> answer = receive_as<msg_sr_authenticate>();
    if (answer == nullptr || answer->request_id != authenticate.request_id)
        return result;
    result.answered = true;
    result.success = answer->success;
    result.error_text = answer->error_text;
    result.other_session_dropped = answer->other_session_dropped;
    result.magic_number = answer->database_magic_number;
    // A refused login skips the check, so this is true only when the server both accepted the
    // login and answered our challenge correctly.
    result.server_proof_ok =
        answer->success && crypto_.check_response(level, client_key_data_, greeting_.server_key_data, digest,
                                                  authenticate.client_challenge, answer->server_response);
    return result;
}

} // namespace vc::test
