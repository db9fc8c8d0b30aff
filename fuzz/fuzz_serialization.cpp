// Reads arbitrary bytes as a serialized object through the engine's object
// builder (every engine class registered so far) plus one local class that
// uses every field coding. Whatever reads successfully must write out, read
// back and write out again to the same length (the bytes themselves may
// differ: an ObfuscatedString draws a new mask whenever it is read).
//
// Input: a first byte with the low bit set is taken as a whole envelope as
// it stands; otherwise the rest of the input is wrapped in an envelope with a
// correct checksum, so that mutations reach the object readers.
#include "fatal_input_capture.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/containers/vellumcrest_containers.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

constexpr std::uint32_t kFuzzClassTag = 0x7FFF0001;

class FuzzObject : public vellumcrest_serialized_object
{
public:
    std::uint32_t get_class_tag() const override { return kFuzzClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 1; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& s) override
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
        if (has_child || !s.is_writing()) {
            if (has_child)
                s.bufferize(child);
            else
                child.reset();
        }
    }

    bool flag = false;
    std::uint8_t byte = 0;
    std::int32_t i32 = 0;
    std::uint64_t u64 = 0;
    std::uint64_t time = 0;
    double date = 0;
    std::string text;
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 4> fixed{};
    std::vector<std::string> texts;
    std::vector<bool> flags;
    std::vector<std::uint32_t> u32s;
    std::vector<std::uint64_t> times;
    ClearBuffer secret;
    std::unique_ptr<ClearBuffer> owned_secret = std::make_unique<ClearBuffer>();
    std::vector<std::unique_ptr<ObfuscatedString>> pass_phrases;
    CSmartArray<ClearBuffer*> smart;
    std::unique_ptr<vellumcrest_serialized_object> dynamic;
    std::unique_ptr<FuzzObject> child;
};

std::unique_ptr<vellumcrest_serialized_object> fuzz_builder(std::uint32_t tag)
{
    if (tag == kFuzzClassTag)
        return std::make_unique<FuzzObject>();
    return vellumcrest_engine_serializer::object_builder(tag);
}

// Reads one envelope; null when the input is refused.
std::unique_ptr<vellumcrest_serialized_object> read_object(const std::uint8_t* data, std::size_t size)
{
    vellumcrest_serialization_buffer buffer;
    buffer.append(data, static_cast<std::uint32_t>(size));
    vellumcrest_serializer serializer(&buffer, &fuzz_builder);
    std::unique_ptr<vellumcrest_serialized_object> object;
    try {
        serializer.deserialize();
        serializer.dynamic_debufferize(object);
    } catch (const vellumcrest_serialization_exception& refused) {
        if (object)
            std::abort(); // a failed read must not hand out an object
        if (refused.reason().empty())
            std::abort(); // every refusal names its reason
        return nullptr;
    }
    if (!object)
        std::abort();
    return object;
}

std::vector<std::uint8_t> write_object(vellumcrest_serialized_object& object)
{
    vellumcrest_serialization_buffer buffer;
    vellumcrest_serializer serializer(&buffer);
    serializer.serialize(&object);
    return {buffer.data(), buffer.data() + buffer.used_length()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size == 0 || size > (1u << 20))
        return 0;
    std::vector<std::uint8_t> input;
    if (data[0] & 1) {
        input.assign(data, data + size);
    } else {
        const auto sum = static_cast<std::uint32_t>(adler32_z(1, data + 1, size - 1));
        input = {0x01, static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8),
                 static_cast<std::uint8_t>(sum >> 16), static_cast<std::uint8_t>(sum >> 24)};
        input.insert(input.end(), data + 1, data + size);
    }
    std::unique_ptr<vellumcrest_serialized_object> object = read_object(input.data(), input.size());
    if (!object)
        return 0;
    const auto written = write_object(*object);
    std::unique_ptr<vellumcrest_serialized_object> again = read_object(written.data(), written.size());
    if (!again || again->get_class_tag() != object->get_class_tag() ||
        write_object(*again).size() != written.size())
        std::abort();
    return 0;
}
