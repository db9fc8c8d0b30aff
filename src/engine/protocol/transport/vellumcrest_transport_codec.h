#pragma once
// transport_codec: the packet layer of one connection, free of sockets and
// threads. The connection (client), the stand-in server, the tests and the
// fuzz targets drive it with plain calls:
//
//   sender:   send(message) queues; prepare_send_data() loads the next packet
//             into the send buffer; unsent_data()/unsent_size() are handed to
//             the socket and mark_sent(n) records what it took. take_packet()
//             does all three at once.
//   receiver: receive() takes bytes up to the end of one packet at a time and
//             reports the packet's outcome (a keep-alive packet, a completed
//             message); receive_wanted() says how many bytes complete the
//             current step, so that a reader never consumes bytes behind it.
//             feed() takes any number of bytes and gathers every message.
//
// One chunk (at most 4096 bytes) per packet, protected as an unencrypted
// package until set_session_key, then as an encrypted package of the crypto
// manager (compressed, unsalted) whose HMAC covers a 64-bit sequence number
// counted from 1 per direction and across the switch; a replayed, reordered
// or forged packet does not unwrap. Every packet is at most 8192 bytes.
//
// Keep-alive: the server role sends probes (send_probe); the client role
// answers each received probe with the 4-byte keep-alive packet as its next
// packet, ahead of every queued chunk. Neither counts in the sequence.
//
// Peer data never ends the process: every receive-side failure is refused
// with a logged reason (also kept as close_reason()), and the codec refuses
// everything received after it; the owner then closes the connection. Fatal
// (our own bugs): an empty message, a second session key in one crypto
// session, a sequence number overflow, probes sent by the client role.
//
// Not thread-safe: the owner serialises every call (the connection under its
// transport lock). Plain bytes are zeroed before they are freed.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/protocol/transport/vellumcrest_message_queue.h"
#include "engine/protocol/transport/vellumcrest_transport_format.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class transport_codec
{
public:
    using session_key = vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data>;

    enum class role {
        client, // answers probes
        server, // sends probes; a received keep-alive packet is an answer
    };

    // What one call of receive() made of the bytes it took.
    struct receive_result
    {
        // A whole packet has been taken (the next bytes start a new one).
        bool packet_complete = false;
        // The packet was a keep-alive packet. In the client role its answer is
        // now pending: the owner should wake its sender.
        bool keep_alive = false;
        // The packet completed a message, now in `message`.
        bool message_complete = false;
        ClearBuffer message;
    };

    transport_codec(vellumcrest_crypto_manager& crypto, role side);
    transport_codec(const transport_codec&) = delete;
    transport_codec& operator=(const transport_codec&) = delete;
    ~transport_codec();

    // At connect, after the owner opened the connection's crypto session:
    // counters 0, both queues emptied with message ids from a random start,
    // no session key (packets unencrypted), the failure forgotten.
    void reset();
    // At close: buffers zeroed, queues cleared, counters 0, session key
    // released, the failure forgotten.
    void clear();

    // Installs the key that protects every later packet in both directions.
    // Refused while either queue holds a message (none may be in flight
    // across the switch). Fatal when a key of the current crypto session is
    // already installed.
    vc::Status set_session_key(const session_key& key);
    // True when packets are wrapped: the key belongs to the current session.
    bool is_encrypted() const;

    // --- sending -----------------------------------------------------------
    // Queues one message (length > 0).
    void send(const std::uint8_t* bytes, std::uint32_t length);
    // Server role: the next packet is a keep-alive probe.
    void send_probe();
    // True when the send buffer holds bytes for the socket, loading the next
    // packet when the previous one has gone out completely.
    bool prepare_send_data();
    const std::uint8_t* unsent_data() const { return send_buffer_.data() + send_offset_; }
    std::uint32_t unsent_size() const { return send_length_ - send_offset_; }
    // n (at most unsent_size()) bytes have been handed to the socket.
    void mark_sent(std::uint32_t n);
    // The next whole packet (whatever is unsent of the current one first);
    // false when there is nothing to send.
    bool take_packet(ClearBuffer& packet);
    bool has_outgoing_messages() const { return !outgoing_.is_empty(); }
    std::int32_t get_send_progress() const { return outgoing_.get_send_progress(); }
    std::uint64_t send_sequence() const { return send_sequence_; }

    // --- receiving ---------------------------------------------------------
    // Bytes that complete the current step: the size field, then the rest of
    // the packet.
    std::uint32_t receive_wanted() const;
    // Takes bytes up to the end of the current packet at most (consumed says
    // how many) and reports what that packet was once it is complete.
    vc::Status receive(const std::uint8_t* bytes, std::size_t size, std::size_t& consumed,
                       receive_result& result);
    // Takes all the bytes; every completed message is appended to messages.
    vc::Status feed(const std::uint8_t* bytes, std::size_t size, std::vector<ClearBuffer>& messages);
    std::int32_t get_receive_progress() const { return incoming_.get_receive_progress(); }
    std::uint64_t receive_sequence() const { return receive_sequence_; }
    std::uint64_t keep_alive_packets_received() const { return keep_alive_received_; }
    // Bytes held for messages not yet complete, and of the packet in progress.
    std::uint64_t pending_input_bytes() const { return incoming_.partial_bytes() + bytes_so_far_; }

    // The reason of the receive failure that ended this connection; empty
    // while none.
    const std::string& close_reason() const { return close_reason_; }
    bool failed() const { return !close_reason_.empty(); }

    // For tests and scripted peers: the id of the next message sent (bit 31
    // ignored). Fatal while messages are queued.
    void set_next_message_id(std::uint32_t id);

private:
    vc::Status handle_recv_data(receive_result& result);
    vc::Status fail(vc::Status status);
    void reset_receive_state();

    vellumcrest_crypto_manager& crypto_;
    const role role_;
    session_key session_key_;

    std::uint64_t send_sequence_ = 0;
    std::uint32_t send_length_ = 0;
    std::uint32_t send_offset_ = 0;
    std::array<std::uint8_t, transport_format::kMaximumPacketSize> send_buffer_{};
    message_queue outgoing_;

    std::uint64_t receive_sequence_ = 0;
    std::uint32_t expected_size_ = 0;
    std::uint32_t bytes_so_far_ = 0;
    std::array<std::uint8_t, transport_format::kMaximumPacketSize> receive_buffer_{};
    message_queue incoming_;
    std::uint64_t keep_alive_received_ = 0;
    std::string close_reason_;
};
