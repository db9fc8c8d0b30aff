/*
 * Cuts outgoing messages into chunks and joins incoming chunks into messages; each chunk begins
 * with a little-endian word holding the message id and a last-chunk bit. enqueue stores a length
 * field followed by the message, and get_next_send_buffer moves a cursor over the stored items,
 * one chunk per turn. receive looks a partial item up by id and appends to it until the last chunk
 * hands the message over. Both directions use items_, and cursor_ stays -1 while a queue only
 * receives.
 */
#include "engine/protocol/transport/vellumcrest_message_queue.h"

#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/protocol/transport/vellumcrest_transport_format.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace transport_format;

namespace {

constexpr const char* kReceive = "message_queue::receive";

// Room for `needed` bytes, growing geometrically (appending chunk by chunk
// must not copy a long message over and over) but never beyond what the
// message declared, so that a lying first chunk reserves no more than twice
// what actually arrives.
void reserve_for(ClearBuffer& bytes, std::uint32_t needed, std::uint32_t declared_total)
{
    if (bytes.GetCapacity() >= needed)
        return;
    // With capacity 1000, needed 1500 and 10000 declared, doubling gives 2000; with 1800 declared
    // the next line cuts that to 1800. Both upper bounds are raised to at least needed, so the
    // result always holds the bytes about to be appended.
    std::uint64_t room = std::max<std::uint64_t>(needed, std::uint64_t{bytes.GetCapacity()} * 2);
    room = std::min<std::uint64_t>(room, std::max<std::uint64_t>(needed, declared_total));
    room = std::min<std::uint64_t>(room, std::max<std::uint32_t>(needed, kMaximumGathered));
    bytes.Preallocate(static_cast<std::uint32_t>(room));
}

} // namespace

message_queue::~message_queue() = default;

void message_queue::enqueue(const std::uint8_t* bytes, std::uint32_t length)
{
    // The upper limit keeps length plus the length field from wrapping around in 32 bits.
    if (length == 0 || bytes == nullptr || length > 0xFFFFFFFFu - kMessageLengthField)
        VC_FATAL("message_queue::enqueue");
    // A cleared queue holds -1 here, so without a reset its ids begin at 0.
    if (next_id_ < 0)
        next_id_ = 0;
    auto item = std::make_unique<queue_item>();
    item->id = static_cast<std::uint32_t>(next_id_);
    // The wrap is tested before adding, since incrementing the largest 31-bit id would overflow
    // the signed counter.
    next_id_ = next_id_ == static_cast<std::int32_t>(kMessageIdMask) ? 0 : next_id_ + 1;
    item->length = length;
    item->offset = 0;
    item->bytes.Preallocate(length + kMessageLengthField);
    std::uint8_t field[kMessageLengthField];
    vc::store_le32(field, length);
    item->bytes.Append(field, kMessageLengthField);
    item->bytes.Append(bytes, length);
    items_.push_back(std::move(item));
    // Only an idle queue needs its cursor placed; otherwise the message whose turn it is keeps it.
    if (cursor_ == -1)
        cursor_ = static_cast<std::int32_t>(items_.size() - 1);
}

bool message_queue::get_next_send_buffer(std::uint8_t* buffer, std::uint32_t capacity,
                                         std::uint32_t& chunk_length)
{
    if (capacity < kChunkHeaderSize + 1 || buffer == nullptr)
        VC_FATAL("message_queue::get_next_send_buffer");
    chunk_length = 0;
    if (items_.empty() || cursor_ < 0)
        return false;
    const auto index = static_cast<std::size_t>(cursor_);
    queue_item& item = *items_[index];
    // The length field counts as payload. A 10-byte message is stored as 14 bytes; with capacity
    // 12 the room is 8, so the first chunk carries the length field and 4 message bytes, and the
    // second carries the remaining 6 with the last-chunk bit set.
    const std::uint32_t remaining = item.bytes.GetSize() - item.offset;
    const std::uint32_t room = capacity - kChunkHeaderSize;
    const bool last = remaining <= room;
    const std::uint32_t carried = last ? remaining : room;
    vc::store_le32(buffer, last ? (item.id | kLastChunkBit) : item.id);
    std::memcpy(buffer + kChunkHeaderSize, item.bytes.GetData() + item.offset, carried);
    chunk_length = carried + kChunkHeaderSize;
    if (last) {
        // Erasing shifts the following item into this index, so the cursor already points at the
        // next message. It goes back to 0 only when the erased item was at the end of the list.
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        if (items_.empty())
            cursor_ = -1;
        else if (index >= items_.size())
            cursor_ = 0;
    } else {
        item.offset += carried;
        cursor_ = static_cast<std::int32_t>((index + 1) % items_.size());
    }
    return true;
}

vc::Status message_queue::receive(const std::uint8_t* chunk, std::uint32_t chunk_length, ClearBuffer& message,
                                  bool& message_complete)
{
    if (cursor_ != -1)
        VC_FATAL(kReceive);
    message.Empty();
    message_complete = false;
    if (chunk_length < kChunkHeaderSize + 1 || chunk == nullptr)
        return vc::refuse(kReceive, "chunk too short");
    const std::uint32_t payload = chunk_length - kChunkHeaderSize;
    if (payload > kMaximumGathered)
        return vc::refuse(kReceive, "chunk too long");
    const std::uint32_t header = vc::load_le32(chunk);
    const std::uint32_t id = header & kMessageIdMask;
    const bool last = (header & kLastChunkBit) != 0;
    const std::uint8_t* const data = chunk + kChunkHeaderSize;

    // An id is taken only while its message is partial; after the last chunk the same id starts a
    // new message.
    const auto found =
        std::find_if(items_.begin(), items_.end(), [id](const auto& item) { return item->id == id; });
    if (found == items_.end()) {
        if (chunk_length < kChunkHeaderSize + kMessageLengthField + 1)
            return vc::refuse(kReceive, "first chunk too short");
        const std::uint32_t declared = vc::load_le32(data);
        const std::uint32_t delivered = payload - kMessageLengthField;
        // A message that fits in one chunk is handed over directly and never becomes an item or
        // counts in partial_bytes_. A payload of 14 must declare 10.
        if (last) {
            if (declared != delivered)
                return vc::refuse(kReceive, "message length mismatch");
            message.Set(delivered, data + kMessageLengthField);
            message_complete = true;
            return vc::Status::ok();
        }
        // A message that can never arrive whole is refused at its first chunk.
        if (declared > kMaximumMessageLength || declared <= delivered)
            return vc::refuse(kReceive, "message length mismatch");
        if (items_.size() >= kMaximumPartialMessages)
            return vc::refuse(kReceive, "too many partial messages");
        // The payload is counted with its length field, just as the item stores it, so the
        // subtraction on completion matches what was added.
        if (partial_bytes_ + payload > kMaximumPartialBytes)
            return vc::refuse(kReceive, "too many bytes in partial messages");
        auto item = std::make_unique<queue_item>();
        item->id = id;
        item->length = declared;
        reserve_for(item->bytes, payload, declared + kMessageLengthField);
        item->bytes.Append(data, payload);
        partial_bytes_ += payload;
        items_.push_back(std::move(item));
        return vc::Status::ok();
    }

    queue_item& item = **found;
    // The sum is taken in 64 bits, and every check below comes before the first change, so a
    // refused chunk leaves the item and partial_bytes_ untouched.
    const std::uint64_t gathered = std::uint64_t{item.bytes.GetSize()} + payload;
    if (gathered > kMaximumGathered)
        return vc::refuse(kReceive, "message too long");
    const std::uint64_t delivered = gathered - kMessageLengthField;
    if (delivered > item.length || (last && delivered != item.length))
        return vc::refuse(kReceive, "message length mismatch");
    // A last chunk is exempt from this cap because it releases the item's bytes instead of adding
    // to them.
    if (!last && partial_bytes_ + payload > kMaximumPartialBytes)
        return vc::refuse(kReceive, "too many bytes in partial messages");
    // The message is joined straight from the item and this chunk, leaving out the length field,
    // so the item's buffer need not grow once more.
    if (last) {
        message.Preallocate(item.length);
        message.Append(item.bytes.GetData() + kMessageLengthField,
                       item.bytes.GetSize() - kMessageLengthField);
        message.Append(data, payload);
        // Must come before the erase, which destroys the object that item refers to.
        partial_bytes_ -= item.bytes.GetSize();
        items_.erase(found);
        message_complete = true;
        return vc::Status::ok();
    }
    reserve_for(item.bytes, static_cast<std::uint32_t>(gathered), item.length + kMessageLengthField);
    item.bytes.Append(data, payload);
    partial_bytes_ += payload;
    return vc::Status::ok();
}

void message_queue::clear()
{
    items_.clear();
    next_id_ = -1;
    cursor_ = -1;
    keep_alive_answer_pending_ = false;
    partial_bytes_ = 0;
}

void message_queue::reset(vellumcrest_crypto_manager& crypto)
{
    std::uint8_t random[4];
    crypto.make_pseudorandom_bytes(sizeof random, false, random);
    reset_with_first_id(vc::load_le32(random));
    // The random bytes are wiped from the stack once the first id has been derived.
    random[0] = random[1] = random[2] = random[3] = 0;
}

void message_queue::reset_with_first_id(std::uint32_t first_id)
{
    clear();
    // Masking off bit 31 keeps the signed counter non-negative; enqueue would replace a negative
    // one with 0.
    next_id_ = static_cast<std::int32_t>(first_id & kMessageIdMask);
}

// Send progress: how far the newest message has been cut, against the bytes
// of every queued message (length fields included). Receive progress: how
// much of the newest partial message has arrived, against the declared
// lengths of all partial messages; it may pass 1000 by a little, since the
// gathered bytes include the length field.
std::int32_t message_queue::get_send_progress() const
{
    if (items_.empty())
        return 0;
    std::uint64_t total = 0;
    for (const auto& item : items_)
        total += item->bytes.GetSize();
    // The total cannot be 0 here, as each queued item holds at least its length field and one
    // byte. Items of 100 and 300 bytes with 150 cut from the newer give 150 * 1000 / 400 = 375.
    return static_cast<std::int32_t>(std::uint64_t{items_.back()->offset} * 1000 / total);
}

std::int32_t message_queue::get_receive_progress() const
{
    std::uint64_t total = 0;
    for (const auto& item : items_)
        total += item->length;
    if (items_.empty() || total == 0)
        return 0;
    // One partial message declared as 1000 bytes, with 504 gathered including the length field,
    // gives 504.
    return static_cast<std::int32_t>(std::uint64_t{items_.back()->bytes.GetSize()} * 1000 / total);
}
