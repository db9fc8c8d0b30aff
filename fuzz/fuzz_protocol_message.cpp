// Reads arbitrary bytes as a received wire message, the way both ends read
// every message (msg::recv with the engine object builder). Nothing may crash
// or end the process. What reads as a message must be a catalogue class of
// version 2, and must survive the wire: written, read back and written again
// it gives the same bytes as its first writing.
//
// Input: a first byte with the low bit set is taken as a whole envelope as it
// stands; otherwise the rest of the input is wrapped in an envelope with a
// correct checksum, so that mutations reach the message's fields.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/protocol/messages/vellumcrest_msg.h"
#include "engine/protocol/messages/vellumcrest_msg_catalogue.h"
#include "fatal_input_capture.h"
#include "support/serializable_test_objects.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

class CollectingSink : public msg_sink
{
public:
    void send_message(const std::uint8_t* bytes, std::uint32_t length) override
    {
        sent.assign(bytes, bytes + length);
    }
    Bytes sent;
};

Bytes written(msg& message)
{
    CollectingSink sink;
    msg::send(message, sink);
    return sink.sent;
}

std::unique_ptr<vellumcrest_serialized_object> received(const Bytes& bytes)
{
    std::unique_ptr<vellumcrest_serialized_object> out;
    const bool read = msg::recv(static_cast<std::uint32_t>(bytes.size()), bytes.data(), out);
    require(read == (out != nullptr));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size == 0 || size > (1u << 20))
        return 0;
    const auto object = received(vc::test::enveloped_unless_flagged(data, size));
    auto* message = dynamic_cast<msg*>(object.get());
    if (message == nullptr)
        return 0; // a record or key object: the dispatcher refuses it by its tag
    require(find_msg_entry(message->get_class_tag()).has_value());
    require(message->version == msg::kMessageVersion);

    const Bytes first = written(*message);
    const auto again = received(first);
    auto* reread = dynamic_cast<msg*>(again.get());
    require(reread != nullptr && reread->get_class_tag() == message->get_class_tag());
    require(reread->request_id == message->request_id);
    require(written(*reread) == first);
    return 0;
}
