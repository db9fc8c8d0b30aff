#pragma once
// message_queue: the chunk layer of the transport. An outgoing queue cuts
// messages into chunks of at most the given capacity and serves its messages
// in turn, one chunk each, so that a short request passes a long upload within
// a few packets. An incoming queue gathers chunks into messages.
//
// Message ids are 31-bit; each queue starts from a random id at every connect
// (reset) and wraps from 0x7FFFFFFF to 0.
//
// Refused (vc::Status, logged as "message_queue::receive: ..."): a chunk
// shorter than 5 bytes, a first chunk shorter than 9, a message gathering
// more than 0x800000 bytes, a message whose delivered length differs from the
// length its first chunk declared, and partial messages beyond the caps on
// their total bytes and their number. Fatal (our own bugs): an empty message,
// a capacity below 5, receiving into a queue that has been sending.
//
// Not thread-safe: the owner serialises every call. Message bytes are zeroed
// before they are freed.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

#include <cstdint>
#include <memory>
#include <vector>

class vellumcrest_crypto_manager;

class message_queue
{
public:
    message_queue() = default;
    message_queue(const message_queue&) = delete;
    message_queue& operator=(const message_queue&) = delete;
    virtual ~message_queue();

    // Appends a message (length > 0) under the next id.
    void enqueue(const std::uint8_t* bytes, std::uint32_t length);

    // The next chunk of the message at the cursor into buffer (capacity >= 5);
    // false when nothing is queued.
    bool get_next_send_buffer(std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t& chunk_length);

    // Takes one chunk. When it completes a message, message_complete is set
    // and message holds it; otherwise message is emptied.
    vc::Status receive(const std::uint8_t* chunk, std::uint32_t chunk_length, ClearBuffer& message,
                       bool& message_complete);

    // Deletes every item; next id -1, no cursor, no keep-alive answer pending.
    void clear();
    // clear, then ids start from 4 random bytes with bit 31 cleared.
    void reset(vellumcrest_crypto_manager& crypto);
    // clear, then ids start from the given id (bit 31 ignored).
    void reset_with_first_id(std::uint32_t first_id);

    // Thousandths, truncated: see the definitions in the source.
    std::int32_t get_send_progress() const;
    std::int32_t get_receive_progress() const;

    bool is_empty() const { return items_.empty(); }
    std::size_t item_count() const { return items_.size(); }
    std::int32_t next_id() const { return next_id_; }
    // Bytes held by partial incoming messages.
    std::uint64_t partial_bytes() const { return partial_bytes_; }

    // Outgoing queue only: the next packet is the 4-byte keep-alive packet.
    bool is_keep_alive_answer_pending() const { return keep_alive_answer_pending_; }
    void set_keep_alive_answer_pending(bool pending) { keep_alive_answer_pending_ = pending; }

    struct queue_item
    {
        std::uint32_t id = 0;
        // Outgoing: as enqueued; incoming: as declared in the first chunk.
        std::uint32_t length = 0;
        // Outgoing: bytes already cut into chunks.
        std::uint32_t offset = 0;
        // The u32 length field followed by the message (incoming: as far as
        // gathered).
        ClearBuffer bytes;
    };

private:
    std::int32_t next_id_ = -1;
    std::vector<std::unique_ptr<queue_item>> items_;
    std::int32_t cursor_ = -1;
    bool keep_alive_answer_pending_ = false;
    std::uint64_t partial_bytes_ = 0;
};
