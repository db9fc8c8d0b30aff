#pragma once
// Serializable classes shared by the serializer tests, the serialization fuzz
// target and the serialization benchmark, and the byte helpers around them.
//
// RichObject uses every field coding the serializer has. Its version 2 layout
// is the one the fuzz corpus (fuzz/corpus/serialization) was written with;
// version 3 appends the codings version 2 lacked. A reader of version 1 or 2
// leaves the appended fields at their defaults; writers always write version 3.
#include "engine/foundation/containers/vellumcrest_containers.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

// One 32-bit field; accepts versions 1 and 2.
class Counter : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kTag = 30;
    Counter() = default;
    explicit Counter(std::uint32_t value) : value(value) {}
    std::uint32_t get_class_tag() const override { return kTag; }
    std::uint32_t get_minimum_class_version() const override { return 1; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& s) override { s.bufferize(value); }
    std::uint32_t value = 0;
};

class RichObject : public vellumcrest_serialized_object
{
public:
    // Far from the engine's tags, so that a reader can know both.
    static constexpr std::uint32_t kTag = 0x7FFF0001;
    std::uint32_t get_class_tag() const override { return kTag; }
    std::uint32_t get_minimum_class_version() const override { return 1; }
    std::uint32_t get_class_version() const override { return 3; }
    void bufferize(vellumcrest_serializer& s) override;

    // Version 1 and 2.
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
    // Any class the reader's object builder knows.
    std::unique_ptr<vellumcrest_serialized_object> dynamic;
    std::unique_ptr<RichObject> child;

    // Version 3.
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    std::vector<std::int32_t> i32s;
    std::vector<std::int64_t> i64s;
    std::vector<std::uint64_t> u64s;
    std::unique_ptr<Counter> owned = std::make_unique<Counter>();
    std::vector<std::unique_ptr<Counter>> counters;
};

// An envelope around body bytes (tag 0x01, the Adler-32 of the body, the body).
std::vector<std::uint8_t> envelope(const std::vector<std::uint8_t>& body);
std::vector<std::uint8_t> envelope(const std::uint8_t* body, std::size_t size);

// A fuzz input as the reader gets it: the input itself when bit 0 of its first
// byte is set, otherwise the rest of it enveloped, so that mutations of the
// fields reach the reader past the envelope's checksum. size must not be 0.
std::vector<std::uint8_t> enveloped_unless_flagged(const std::uint8_t* data, std::size_t size);

// The bytes of one envelope holding the object.
std::vector<std::uint8_t> serialize_to_bytes(vellumcrest_serialized_object& object);
// The bytes a writer produces for one object, without the envelope.
std::vector<std::uint8_t> object_bytes(vellumcrest_serialized_object& object);

} // namespace vc::test
