/*
 * Turns queued messages into packets and received bytes back into messages, with separate counters
 * and a separate buffer for each direction. On the way out, prepare_send_data() cuts a chunk from
 * outgoing_, wraps it and leaves it in send_buffer_ until mark_sent() has covered it all. On the
 * way in, receive() gathers one packet in receive_buffer_, handle_recv_data() unwraps it and
 * incoming_ joins the chunks. is_encrypted() picks the package form on both paths. The first
 * receive failure is kept in close_reason_, which blocks receiving until reset() or clear().
 */
#include "engine/protocol/transport/vellumcrest_transport_codec.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/protocol/transport/vellumcrest_unencrypted_package.h"
#include "platform/vc_secure_memory.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace transport_format;

namespace {

constexpr const char* kPrepareSendData = "client::prepare_send_data";
constexpr const char* kHandleRecvData = "client::handle_recv_data";
constexpr const char* kEventThread = "client_event_thread";

// A chunk cut for one packet, zeroed when it goes.
struct chunk_scratch
{
    std::array<std::uint8_t, kChunkCapacity> bytes{};
    ~chunk_scratch() { vc::platform::secure_zero(bytes.data(), bytes.size()); }
};

// Gives the number of the next packet, so a counter at 0 yields 1 for the first one. The highest
// number handed out is the largest signed 64-bit value; a counter already there is fatal instead
// of wrapping and repeating numbers.
std::uint64_t next_sequence(std::uint64_t sequence, const char* function)
{
    if (sequence >= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        VC_FATAL_TEXT(function, "sequence number overflow");
    return sequence + 1;
}

} // namespace

transport_codec::transport_codec(vellumcrest_crypto_manager& crypto, role side) : crypto_(crypto), role_(side)
{}

transport_codec::~transport_codec()
{
    vc::platform::secure_zero(send_buffer_.data(), send_buffer_.size());
    vc::platform::secure_zero(receive_buffer_.data(), receive_buffer_.size());
}

void transport_codec::reset()
{
    send_sequence_ = 0;
    send_length_ = 0;
    send_offset_ = 0;
    outgoing_.reset(crypto_);
    receive_sequence_ = 0;
    incoming_.reset(crypto_);
    reset_receive_state();
    keep_alive_received_ = 0;
    // failed() tests only this string, so emptying it is what lets receive() accept bytes again.
    close_reason_.clear();
    session_key_.reset();
}

void transport_codec::clear()
{
    send_sequence_ = 0;
    send_length_ = 0;
    send_offset_ = 0;
    vc::platform::secure_zero(send_buffer_.data(), send_buffer_.size());
    outgoing_.clear();
    receive_sequence_ = 0;
    reset_receive_state();
    vc::platform::secure_zero(receive_buffer_.data(), receive_buffer_.size());
    incoming_.clear();
    keep_alive_received_ = 0;
    close_reason_.clear();
    session_key_.reset();
}

bool transport_codec::is_encrypted() const
{
    // A key left from an earlier crypto session counts as no key, so packets are then built and
    // read unencrypted.
    return session_key_.is_set() && session_key_.get_session() == crypto_.get_session_id();
}

vc::Status transport_codec::set_session_key(const session_key& key)
{
    static constexpr const char* kFunction = "client::set_session_key";
    // Chunks of one message could otherwise travel under two package forms. Tested before the
    // installed key, so a second key offered while messages are queued is refused rather than
    // fatal.
    if (!outgoing_.is_empty() || !incoming_.is_empty())
        return vc::refuse(kFunction, "messages in flight");
    if (is_encrypted())
        VC_FATAL(kFunction);
    session_key_ = key;
    return vc::Status::ok();
}

// --- sending ---------------------------------------------------------------

void transport_codec::set_next_message_id(std::uint32_t id)
{
    if (!outgoing_.is_empty())
        VC_FATAL("transport_codec::set_next_message_id");
    const bool probe_pending = outgoing_.is_keep_alive_answer_pending();
    outgoing_.reset_with_first_id(id);
    outgoing_.set_keep_alive_answer_pending(probe_pending);
}

void transport_codec::send(const std::uint8_t* bytes, std::uint32_t length)
{
    outgoing_.enqueue(bytes, length);
}

void transport_codec::send_probe()
{
    if (role_ != role::server)
        VC_FATAL("transport_codec::send_probe");
    outgoing_.set_keep_alive_answer_pending(true);
}

bool transport_codec::prepare_send_data()
{
    // A packet the socket took only in part is finished before anything else is loaded;
    // overwriting it would break the stream for the peer.
    if (send_offset_ < send_length_)
        return true;
    send_length_ = 0;
    send_offset_ = 0;
    // Looked at before the queue, so a long message delays a keep-alive by no more than the packet
    // under way. This path leaves send_sequence_ alone, just as receive() does not count a zero
    // size field.
    if (outgoing_.is_keep_alive_answer_pending()) {
        outgoing_.set_keep_alive_answer_pending(false);
        std::memset(send_buffer_.data(), 0, kPacketSizeField);
        send_length_ = kPacketSizeField;
        return true;
    }
    chunk_scratch chunk;
    std::uint32_t chunk_length = 0;
    if (!outgoing_.get_next_send_buffer(chunk.bytes.data(), kChunkCapacity, chunk_length))
        return false;
    // Advanced for unencrypted packets too, which keeps both ends in step across the switch: after
    // three plain packets the first encrypted one is number 4. It comes after the chunk is
    // obtained, so an empty queue uses up no number.
    send_sequence_ = next_sequence(send_sequence_, kPrepareSendData);

    ClearBuffer package;
    if (is_encrypted())
        crypto_.wrap_package(session_key_, true, false, send_sequence_, chunk.bytes.data(), chunk_length,
                             package);
    else
        make_unencrypted_package(chunk.bytes.data(), chunk_length, package);
    if (package.GetSize() > kMaximumPacketSize)
        VC_FATAL(kPrepareSendData);
    std::memcpy(send_buffer_.data(), package.GetData(), package.GetSize());
    send_length_ = package.GetSize();
    return true;
}

void transport_codec::mark_sent(std::uint32_t n)
{
    if (n > unsent_size())
        VC_FATAL("transport_codec::mark_sent");
    send_offset_ += n;
}

bool transport_codec::take_packet(ClearBuffer& packet)
{
    packet.Empty();
    if (!prepare_send_data())
        return false;
    packet.Set(unsent_size(), unsent_data());
    mark_sent(unsent_size());
    return true;
}

// --- receiving -------------------------------------------------------------

std::uint32_t transport_codec::receive_wanted() const
{
    if (bytes_so_far_ < kPacketSizeField)
        return kPacketSizeField - bytes_so_far_;
    return expected_size_ - bytes_so_far_;
}

void transport_codec::reset_receive_state()
{
    expected_size_ = 0;
    bytes_so_far_ = 0;
}

vc::Status transport_codec::fail(vc::Status status)
{
    // The stored reason doubles as the failure flag, so a status without text gets a default one;
    // an empty string would leave the codec accepting bytes.
    close_reason_ = status.reason();
    if (close_reason_.empty())
        close_reason_ = "transport failure";
    return status;
}

vc::Status transport_codec::receive(const std::uint8_t* bytes, std::size_t size, std::size_t& consumed,
                                    receive_result& result)
{
    consumed = 0;
    result.packet_complete = false;
    result.keep_alive = false;
    result.message_complete = false;
    result.message.Empty();
    if (failed())
        return vc::Status::refused(close_reason_);
    if (bytes == nullptr && size > 0)
        VC_FATAL("transport_codec::receive");

    while (consumed < size) {
        const std::size_t step = std::min<std::size_t>(receive_wanted(), size - consumed);
        std::memcpy(receive_buffer_.data() + bytes_so_far_, bytes + consumed, step);
        bytes_so_far_ += static_cast<std::uint32_t>(step);
        consumed += step;

        // The size field is decoded once, when its fourth byte arrives, and a nonzero
        // expected_size_ marks that as done. The bytes 20 00 00 00 declare 32, and
        // receive_wanted() then asks for the other 28.
        if (bytes_so_far_ == kPacketSizeField && expected_size_ == 0) {
            const std::uint32_t declared = vc::load_le32(receive_buffer_.data());
            // Tested before any byte behind the size field is copied, so the copy above cannot run
            // past receive_buffer_; exactly 8192 is still accepted.
            if (declared > kMaximumPacketSize)
                return fail(vc::refuse(kEventThread, "buffer overflow"));
            if (declared == 0) {
                // Keep-alive: no sequence number, nothing to unwrap.
                reset_receive_state();
                ++keep_alive_received_;
                // Only the client answers; a server that answered too would keep the two ends
                // replying to each other without end.
                if (role_ == role::client)
                    outgoing_.set_keep_alive_answer_pending(true);
                result.packet_complete = true;
                result.keep_alive = true;
                return vc::Status::ok();
            }
            if (declared < kPacketSizeField)
                return fail(vc::refuse(kEventThread, "invalid packet size"));
            expected_size_ = declared;
        }
        // A declared size of 4 is already complete here, in the same pass, and goes straight to
        // unwrapping.
        if (expected_size_ != 0 && bytes_so_far_ == expected_size_) {
            result.packet_complete = true;
            return handle_recv_data(result);
        }
    }
    return vc::Status::ok();
}

vc::Status transport_codec::handle_recv_data(receive_result& result)
{
    if (bytes_so_far_ != expected_size_)
        VC_FATAL(kHandleRecvData);
    receive_sequence_ = next_sequence(receive_sequence_, kHandleRecvData);

    ClearBuffer chunk;
    if (is_encrypted()) {
        if (vc::Status status = crypto_.unwrap_package(session_key_, receive_sequence_,
                                                       receive_buffer_.data(), expected_size_, chunk);
            !status) {
            LogMessage("client::handle_recv_data: package error");
            return fail(std::move(status));
        }
    } else if (vc::Status status = unwrap_unencrypted_package(receive_buffer_.data(), expected_size_, chunk);
               !status) {
        LogMessage("client::handle_recv_data: unencrypted package error");
        return fail(std::move(status));
    }
    // Has to precede reset_receive_state(), which sets expected_size_ to 0 and would leave no
    // length to wipe.
    vc::platform::secure_zero(receive_buffer_.data(), expected_size_);
    reset_receive_state();

    if (vc::Status status =
            incoming_.receive(chunk.GetData(), chunk.GetSize(), result.message, result.message_complete);
        !status) {
        LogMessage("client::handle_recv_data: message error");
        return fail(std::move(status));
    }
    return vc::Status::ok();
}

vc::Status transport_codec::feed(const std::uint8_t* bytes, std::size_t size,
                                 std::vector<ClearBuffer>& messages)
{
    std::size_t taken = 0;
    // Runs at least once, so even an empty input reports an earlier failure. Each pass ends at a
    // packet boundary or at the end of the input; messages completed before a failing packet stay
    // in the list.
    do {
        std::size_t consumed = 0;
        receive_result result;
        if (vc::Status status = receive(bytes + taken, size - taken, consumed, result); !status)
            return status;
        taken += consumed;
        if (result.message_complete)
            messages.push_back(std::move(result.message));
    } while (taken < size);
    return vc::Status::ok();
}
