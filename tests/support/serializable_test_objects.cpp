/*
 * Runs the test objects through the serializer and adds or strips the five bytes that frame a
 * serialized body. One field walk serves both reading and writing, so the order of its calls is
 * the stored layout. serialize_to_bytes gives framed bytes, object_bytes cuts the frame off again,
 * and envelope frames any body, so a caller can alter a body and still present a matching
 * checksum.
 */
#include "support/serializable_test_objects.h"

#include <algorithm>
#include <zlib.h>

namespace vc::test {

void RichObject::bufferize(vellumcrest_serializer& s)
{
    s.bufferize(flag);
    s.bufferize(byte);
    s.bufferize(i32);
    s.bufferize(u64);
    s.bufferize_raw64(time);
    s.bufferize(date);
    s.bufferize(text);
    s.bufferize(bytes);
    s.bufferize(fixed);
    s.bufferize(texts);
    s.bufferize(flags);
    s.bufferize(u32s);
    s.bufferize_raw64(times);
    s.bufferize(secret);
    s.bufferize(owned_secret);
    s.bufferize(pass_phrases);
    s.bufferize(smart);
    // Presence is stored ahead of the object. Reading overwrites the flag computed here, so the
    // branches below follow the stored value.
    bool has_dynamic = dynamic != nullptr;
    s.bufferize(has_dynamic);
    if (s.is_writing()) {
        if (dynamic)
            s.bufferize(*dynamic);
    } else if (has_dynamic) {
        s.dynamic_debufferize(dynamic);
    }
    bool has_child = child != nullptr;
    s.bufferize(has_child);
    if (has_child)
        s.bufferize(child);
    else if (!s.is_writing())
        child.reset();

    if (!s.is_writing() && version < 3)
        return;
    s.bufferize(u32);
    s.bufferize(i64);
    s.bufferize(i32s);
    s.bufferize(i64s);
    s.bufferize(u64s);
    s.bufferize(owned);
    s.bufferize(counters);
}

std::vector<std::uint8_t> envelope(const std::uint8_t* body, std::size_t size)
{
    const auto sum = static_cast<std::uint32_t>(adler32_z(1, body, size));
    std::vector<std::uint8_t> result(5 + size);
    result[0] = 0x01;
    // The checksum goes low byte first: 0x11223344 is stored as 44 33 22 11 in bytes 1 to 4.
    for (int i = 0; i < 4; ++i)
        result[1 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    std::copy(body, body + size, result.begin() + 5);
    return result;
}

std::vector<std::uint8_t> envelope(const std::vector<std::uint8_t>& body)
{
    return envelope(body.data(), body.size());
}

std::vector<std::uint8_t> serialize_to_bytes(vellumcrest_serialized_object& object)
{
    vellumcrest_serialization_buffer buffer;
    vellumcrest_serializer serializer(&buffer);
    serializer.serialize(&object);
    return {buffer.data(), buffer.data() + buffer.used_length()};
}

std::vector<std::uint8_t> object_bytes(vellumcrest_serialized_object& object)
{
    const auto bytes = serialize_to_bytes(object);
    return {bytes.begin() + 5, bytes.end()};
}

std::vector<std::uint8_t> enveloped_unless_flagged(const std::uint8_t* data, std::size_t size)
{
    if (data[0] & 1)
        return std::vector<std::uint8_t>(data, data + size);
    // The flag byte is dropped: 02 AA BB becomes an envelope around AA BB, while 03 AA BB passes
    // unchanged.
    return envelope(data + 1, size - 1);
}

} // namespace vc::test
