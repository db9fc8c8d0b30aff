// The fault switches that act on whole packets or raw bytes; those that change
// a message's fields live with the message's handler.
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/transport/vellumcrest_transport_format.h"
#include "engine/protocol/transport/vellumcrest_unencrypted_package.h"
#include "server/session/office_session.h"

#include <array>

namespace vc::office {

namespace {

using namespace transport_format;

// Catches the bytes of one message instead of sending them.
class captured_message final : public msg_sink
{
public:
    // Replaces whatever was caught before, so after one call the vector holds that message alone.
    void send_message(const std::uint8_t* bytes, std::uint32_t length) override
    {
        this->bytes.assign(bytes, bytes + length);
    }
    std::vector<std::uint8_t> bytes;
};

void append_le32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::array<std::uint8_t, 4> bytes{};
    vc::store_le32(bytes.data(), value);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Wraps the chunk without going through codec_, so it goes out exactly as built, wrong fields
// included.
void append_unencrypted_packet(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& chunk)
{
    ClearBuffer package;
    make_unencrypted_package(chunk.data(), static_cast<std::uint32_t>(chunk.size()), package);
    out.insert(out.end(), package.GetData(), package.GetData() + package.GetSize());
}

// The size is compared first, so the length field is loaded only from a buffer that holds it.
bool is_probe(const ClearBuffer& packet)
{
    return packet.GetSize() == kPacketSizeField && vc::load_le32(packet.GetData()) == 0;
}

constexpr std::uint32_t kFloodMessages = kMaximumPartialMessages + 1;

} // namespace

// Returns true when raw bytes were queued, and false when the fault is another one and nothing was
// queued. The bytes go straight to output_, past add_packet, so packets_sent_ does not count them.
bool office_session::queue_raw_greeting_fault()
{
    switch (settings_.fault) {
    case office_fault::size_8193:
        append_le32(output_, kMaximumPacketSize + 1);
        return true;
    case office_fault::size_2:
        append_le32(output_, 2);
        return true;
    case office_fault::length_mismatch: {
        // The greeting in one chunk whose length field claims one byte more
        // than the chunk carries, marked as the message's last chunk.
        captured_message greeting;
        msg_sn_init init;
        // This also makes the transport key and server_key_data_, just as it does for the regular
        // greeting.
        fill_greeting(init);
        msg::send(init, greeting);
        std::vector<std::uint8_t> chunk;
        append_le32(chunk, kLastChunkBit);
        append_le32(chunk, static_cast<std::uint32_t>(greeting.bytes.size() + 1));
        chunk.insert(chunk.end(), greeting.bytes.begin(), greeting.bytes.end());
        append_unencrypted_packet(output_, chunk);
        return true;
    }
    default:
        return false;
    }
}

void office_session::queue_partial_flood()
{
    // First chunks of messages that declare more bytes than ever follow: one
    // partial message more than a receiver may hold.
    for (std::uint32_t id = 0; id < kFloodMessages; ++id) {
        std::vector<std::uint8_t> chunk;
        append_le32(chunk, id);
        append_le32(chunk, 64);
        // Eight of the declared 64 bytes follow, so 56 stay outstanding and the message remains
        // incomplete.
        chunk.resize(chunk.size() + 8, 0);
        append_unencrypted_packet(output_, chunk);
    }
}

// Shortens the message before codec_ sees it, so the codec handles the remaining bytes like a
// regular message. 40 bytes become 38, and 2 become 1.
void office_session::send_cut_short(msg& message)
{
    captured_message whole;
    msg::send(message, whole);
    const std::size_t kept = whole.bytes.size() > 2 ? whole.bytes.size() - 2 : 1;
    codec_->send(whole.bytes.data(), static_cast<std::uint32_t>(kept));
}

// Moves a finished packet to output_ and applies the fault by the packet's position. Probes are
// neither counted nor altered, so positions refer to the other packets.
void office_session::add_packet(ClearBuffer& packet)
{
    if (!is_probe(packet))
        ++packets_sent_;
    // A probe that follows the second packet still finds the counter at 2, hence the extra test.
    const bool second = packets_sent_ == 2 && !is_probe(packet);
    switch (settings_.fault) {
    case office_fault::bad_checksum:
        if (packets_sent_ == 1 && !is_probe(packet))
            packet[kPacketSizeField] ^= 0x01;
        break;
    case office_fault::bad_hmac:
        if (second)
            packet[packet.GetSize() - 1] ^= 0x01;
        break;
    case office_fault::replay:
        // The common insert at the end adds the same bytes again, so the packet goes out twice.
        if (second)
            output_.insert(output_.end(), packet.GetData(), packet.GetData() + packet.GetSize());
        break;
    case office_fault::reorder:
        if (second) {
            // The held packet waits for the third one, while a probe in between goes out at once.
            // Packets 1, 2, 3 leave as 1, 3, 2.
            held_packet_ = packet;
            return;
        }
        if (packets_sent_ == 3 && held_packet_.GetSize() != 0) {
            output_.insert(output_.end(), packet.GetData(), packet.GetData() + packet.GetSize());
            output_.insert(output_.end(), held_packet_.GetData(),
                           held_packet_.GetData() + held_packet_.GetSize());
            held_packet_.Empty();
            return;
        }
        break;
    default:
        break;
    }
    output_.insert(output_.end(), packet.GetData(), packet.GetData() + packet.GetSize());
}

} // namespace vc::office
