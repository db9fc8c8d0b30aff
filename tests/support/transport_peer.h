#pragma once
// The far end of one transport connection for tests and benchmarks: a
// blocking loopback socket driven by the packet codec in the server role
// (it sends probes and answers to nobody). Raw bytes can be written too, to
// script a hostile server. Every wait gives up after a time-out, so a broken
// client fails a test instead of hanging it.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/protocol/transport/vellumcrest_transport_codec.h"
#include "platform/vc_socket.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

class transport_peer
{
public:
    // Takes over an accepted socket; opens a crypto session of its own.
    explicit transport_peer(vc::platform::TcpSocket socket);
    ~transport_peer();
    transport_peer(const transport_peer&) = delete;
    transport_peer& operator=(const transport_peer&) = delete;

    vellumcrest_crypto_manager& crypto() { return crypto_; }
    transport_codec& codec() { return *codec_; }

    // Queues the message and writes every packet that is ready.
    bool send_message(const std::vector<std::uint8_t>& message);
    bool send_probe();
    // Writes every queued packet.
    bool flush();
    bool send_raw(const std::uint8_t* bytes, std::size_t size);
    bool send_raw(const std::vector<std::uint8_t>& bytes) { return send_raw(bytes.data(), bytes.size()); }

    // The next message from the client; false on time-out, close or refusal.
    bool receive_message(std::vector<std::uint8_t>& message,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Exactly size raw bytes; false on time-out or close.
    bool receive_raw(std::uint8_t* bytes, std::size_t size,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // True once the client has closed the connection (reading and dropping
    // whatever comes before).
    bool wait_for_close(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void close() { socket_.close(); }

private:
    // Some bytes (at most size); 0 on close, -1 on time-out or error.
    long read_some(std::uint8_t* bytes, std::size_t size, std::chrono::steady_clock::time_point deadline);

    vellumcrest_crypto_manager crypto_{0};
    std::unique_ptr<transport_codec> codec_;
    vc::platform::TcpSocket socket_;
    std::vector<ClearBuffer> pending_messages_;
};

} // namespace vc::test
