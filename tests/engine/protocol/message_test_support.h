#pragma once
// Bytes of messages as the wire carries them, and two probe messages that
// exercise the framing and both container codings without depending on any
// one catalogue class. The probes have tags far outside the engine's, so the
// engine object builder does not know them: tests read them with a serializer
// of their own (read_probe).
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/protocol/messages/vellumcrest_msg.h"
#include "engine/protocol/messages/vellumcrest_msg_fields.h"
#include "support/serializable_test_objects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

using Bytes = std::vector<std::uint8_t>;

class RecordingSink : public msg_sink
{
public:
    void send_message(const std::uint8_t* bytes, std::uint32_t length) override
    {
        messages.emplace_back(bytes, bytes + length);
    }
    std::vector<Bytes> messages;
};

// The one envelope msg::send hands to its sink.
inline Bytes sent_bytes(msg& message)
{
    RecordingSink sink;
    msg::send(message, sink);
    EXPECT_EQ(sink.messages.size(), 1u);
    return sink.messages.empty() ? Bytes{} : sink.messages.front();
}

// What follows the envelope's 5 bytes (tag 0x01, checksum).
inline Bytes after_envelope(const Bytes& envelope)
{
    return envelope.size() < 5 ? Bytes{} : Bytes(envelope.begin() + 5, envelope.end());
}

// msg::recv over the bytes; null when it refused them.
inline std::unique_ptr<vellumcrest_serialized_object> received(const Bytes& bytes)
{
    std::unique_ptr<vellumcrest_serialized_object> out;
    const bool read = msg::recv(static_cast<std::uint32_t>(bytes.size()), bytes.data(), out);
    EXPECT_EQ(read, out != nullptr);
    return out;
}

inline Bytes varint(std::uint64_t value)
{
    Bytes bytes;
    while (value >= 0x80) {
        bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

inline Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes text_bytes(const std::string& text)
{
    return joined({{0x01}, varint(text.size()), Bytes(text.begin(), text.end())});
}

// A request with one number.
class ProbeRequest : public msg_with_tag<0x7FFF0101>
{
public:
    std::uint32_t value = 0;

protected:
    void bufferize_fields(vellumcrest_serializer& s) override { s.bufferize(value); }
};

// A response with a sparse list and an owned record.
class ProbeResponse : public msg_with_tag<0x7FFF0102, msg_response>
{
public:
    std::vector<std::unique_ptr<vellumcrest_user_activity>> activities;
    std::unique_ptr<vellumcrest_user_activity> owned = std::make_unique<vellumcrest_user_activity>();

protected:
    void bufferize_response_fields(vellumcrest_serializer& s) override
    {
        msg_fields::sparse_list(s, activities);
        msg_fields::owned(s, owned);
    }
};

inline std::unique_ptr<vellumcrest_user_activity> activity(const std::string& name)
{
    auto made = std::make_unique<vellumcrest_user_activity>();
    made->username = name;
    made->last_login = 0x1122334455667788;
    made->status_text = "away";
    made->online = true;
    return made;
}

// The fields of a record as its list coding writes them: no tag, no version.
inline Bytes fields_of(vellumcrest_serialized_object& record)
{
    const Bytes whole = object_bytes(record);
    const std::size_t header =
        varint(record.get_class_tag()).size() + varint(record.get_class_version()).size();
    return Bytes(whole.begin() + static_cast<std::ptrdiff_t>(header), whole.end());
}

// Reads an envelope as a probe of the given class; false when refused.
template <class Probe> bool read_probe(const Bytes& envelope, Probe& out)
{
    vellumcrest_serialization_buffer buffer;
    buffer.append(envelope.data(), static_cast<std::uint32_t>(envelope.size()));
    try {
        vellumcrest_serializer serializer(&buffer);
        serializer.deserialize();
        serializer.bufferize(static_cast<vellumcrest_serialized_object&>(out));
    } catch (const vellumcrest_serialization_exception&) {
        return false;
    }
    return true;
}

} // namespace vc::test
