// Feeds arbitrary bytes to the receiving side of the transport codec, before
// and after a session key. Whatever arrives must be refused with a reason or
// yield messages within the limits; nothing may crash, leak or end the
// process, and a refused connection takes nothing more.
//
// Input: a flags byte, a split byte, then the stream.
//   flags bit 0: the receiver holds a session key (a fixed derived key).
//   flags bit 1: sealed: the stream is a list of chunks [u16 length][chunk],
//                each made into a valid packet here (an unencrypted package,
//                or an encrypted one under the key with the next sequence
//                number), so that mutations reach the chunk reassembly behind
//                the checksum and the HMAC; length 0 stands for a keep-alive
//                packet.
//   split: bytes per receive call (0: all at once).
// Every message that arrives is sent again through a fresh sender and must
// come out of a fresh receiver unchanged.
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/protocol/transport/vellumcrest_transport_codec.h"
#include "engine/protocol/transport/vellumcrest_unencrypted_package.h"
#include "fatal_input_capture.h"
#include "support/derived_key.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace transport_format;
using manager = vellumcrest_crypto_manager;

struct Fixture
{
    manager crypto{0};
    transport_codec::session_key key;

    Fixture()
    {
        crypto.initialize_session();
        // Derived, so that sealed seeds open the same way in every run.
        key = vc::test::derived_symmetric_key(crypto, 0, vc::test::bytes_of_text("fuzz transport key"),
                                              vc::test::bytes_of_text("fuzz transport salt"));
    }
};

Fixture& fixture()
{
    static Fixture* const made = new Fixture;
    return *made;
}

std::vector<std::uint8_t> seal(Fixture& f, bool keyed, const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> stream;
    std::uint64_t sequence = 0;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::size_t length = data[at] | (data[at + 1] << 8);
        at += 2;
        if (length == 0) {
            stream.insert(stream.end(), 4, 0);
            continue;
        }
        if (length > size - at || length > kChunkCapacity)
            break;
        ClearBuffer package;
        if (keyed)
            f.crypto.wrap_package(f.key, true, false, ++sequence, data + at,
                                  static_cast<std::uint32_t>(length), package);
        else
            make_unencrypted_package(data + at, static_cast<std::uint32_t>(length), package);
        stream.insert(stream.end(), package.GetData(), package.GetData() + package.GetSize());
        at += length;
    }
    return stream;
}

void check_round_trip(Fixture& f, bool keyed, const ClearBuffer& message)
{
    transport_codec sender(f.crypto, transport_codec::role::server);
    transport_codec receiver(f.crypto, transport_codec::role::client);
    sender.reset();
    receiver.reset();
    if (keyed && (!sender.set_session_key(f.key) || !receiver.set_session_key(f.key)))
        std::abort();
    sender.send(message.GetData(), message.GetSize());
    std::vector<ClearBuffer> out;
    ClearBuffer packet;
    while (sender.take_packet(packet)) {
        if (packet.GetSize() > kMaximumPacketSize || !receiver.feed(packet.GetData(), packet.GetSize(), out))
            std::abort();
    }
    if (out.size() != 1 || out[0] != message)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size < 2 || size > (1u << 20))
        return 0;
    Fixture& f = fixture();
    const bool keyed = (data[0] & 1) != 0;
    const bool sealed = (data[0] & 2) != 0;
    const std::size_t split = data[1];
    const std::vector<std::uint8_t> stream =
        sealed ? seal(f, keyed, data + 2, size - 2) : std::vector<std::uint8_t>(data + 2, data + size);

    transport_codec receiver(f.crypto, transport_codec::role::client);
    receiver.reset();
    if (keyed && !receiver.set_session_key(f.key))
        std::abort();

    std::vector<ClearBuffer> messages;
    vc::Status status;
    std::size_t at = 0;
    do {
        const std::size_t step = split == 0 ? stream.size() - at : std::min(split, stream.size() - at);
        status = receiver.feed(stream.data() + at, step, messages);
        at += step;
    } while (status && at < stream.size());

    if (!status) {
        if (status.reason().empty() || receiver.close_reason() != status.reason())
            std::abort();
        // A refused connection takes nothing more.
        const std::uint8_t keep_alive[4] = {};
        const std::uint64_t before = receiver.keep_alive_packets_received();
        if (receiver.feed(keep_alive, sizeof keep_alive, messages) ||
            receiver.keep_alive_packets_received() != before)
            std::abort();
    }
    for (const ClearBuffer& message : messages) {
        if (message.GetSize() == 0 || message.GetSize() > kMaximumMessageLength)
            std::abort();
        if (message.GetSize() <= 64 * 1024)
            check_round_trip(f, keyed, message);
    }
    return 0;
}
