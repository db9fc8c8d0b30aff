#pragma once
// A scripted client of the stand-in office for tests, fuzz seed generators
// and benchmarks: a packet codec in the client role over a byte channel (a
// loopback socket here; the server tests add one straight into a session),
// with the handshake and the login round written out step by step so that a
// test can stop, skip or spoil any step. Probes are answered as they arrive.
// Every wait gives up after a time-out. Needs no GoogleTest.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/messages/vellumcrest_msg.h"
#include "engine/protocol/transport/vellumcrest_transport_codec.h"
#include "platform/vc_socket.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

class office_client_channel
{
public:
    virtual ~office_client_channel() = default;
    virtual bool write(const std::uint8_t* bytes, std::size_t size) = 0;
    // Appends some bytes to out; false on close, time-out or failure.
    virtual bool read(std::vector<std::uint8_t>& out, std::chrono::milliseconds timeout) = 0;
};

// A blocking loopback connection to 127.0.0.1:port.
class office_socket_channel final : public office_client_channel
{
public:
    explicit office_socket_channel(std::uint16_t port);
    bool connected() const { return socket_.valid(); }
    bool write(const std::uint8_t* bytes, std::size_t size) override;
    bool read(std::vector<std::uint8_t>& out, std::chrono::milliseconds timeout) override;
    void close() { socket_.close(); }

private:
    vc::platform::TcpSocket socket_;
};

class office_test_client
{
public:
    static constexpr std::chrono::milliseconds kWait{10000};

    explicit office_test_client(std::unique_ptr<office_client_channel> channel);
    // Over a new loopback connection.
    explicit office_test_client(std::uint16_t port);
    ~office_test_client();
    office_test_client(const office_test_client&) = delete;
    office_test_client& operator=(const office_test_client&) = delete;

    vellumcrest_crypto_manager& crypto() { return crypto_; }
    transport_codec& codec() { return *codec_; }
    office_client_channel& channel() { return *channel_; }

    // --- messages ------------------------------------------------------------
    bool send(msg& message);
    bool send_bytes(const std::vector<std::uint8_t>& message);
    bool send_raw(const std::vector<std::uint8_t>& bytes);
    // The next message (keep-alive probes answered on the way); null on close,
    // time-out, a refused packet or an undecodable message.
    std::unique_ptr<msg> receive(std::chrono::milliseconds timeout = kWait);
    template <class T> std::unique_ptr<T> receive_as(std::chrono::milliseconds timeout = kWait)
    {
        std::unique_ptr<msg> message = receive(timeout);
        if (message == nullptr || message->get_class_tag() != T::kClassTag)
            return nullptr;
        return std::unique_ptr<T>(static_cast<T*>(message.release()));
    }
    // Raw bytes as they arrive, without the codec.
    bool receive_raw(std::vector<std::uint8_t>& out, std::size_t size,
                     std::chrono::milliseconds timeout = kWait);
    // True once the server has closed the connection (what comes before is
    // dropped).
    bool wait_for_close(std::chrono::milliseconds timeout = kWait);
    std::int32_t next_request_id() { return ++request_id_; }

    // --- the login chain ---------------------------------------------------------
    // Greeting in; msg_cr_init out unencrypted; session key installed;
    // msg_sr_init in. False when any step fails.
    bool handshake();
    const msg_sn_init& greeting() const { return greeting_; }
    const ClearBuffer& client_key_data() const { return client_key_data_; }

    struct login_result
    {
        bool answered = false;        // msg_sr_authenticate arrived
        bool success = false;         // and said so
        bool server_proof_ok = false; // the server's answer to our challenge checked
        bool other_session_dropped = false;
        std::uint64_t magic_number = 0;
        std::string error_text;
    };
    // 28 to 31 with the pass phrase (after handshake).
    login_result login(const std::string& office, const std::string& user, const char* passphrase);
    bool handshake_and_login(const std::string& office, const std::string& user, const char* passphrase)
    {
        return handshake() && login(office, user, passphrase).server_proof_ok;
    }

private:
    bool flush();
    bool fill(std::chrono::steady_clock::time_point deadline);

    std::unique_ptr<office_client_channel> channel_;
    vellumcrest_crypto_manager crypto_{0};
    std::unique_ptr<transport_codec> codec_;
    std::vector<ClearBuffer> pending_;
    std::vector<std::uint8_t> unread_;
    std::int32_t request_id_ = 0;
    msg_sn_init greeting_;
    ClearBuffer client_key_data_;
};

} // namespace vc::test
