#pragma once
// Small serializable classes for the serializer tests.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

// A class whose bufferize writes nothing; tag and versions are chosen per test.
class EmptyObject : public vellumcrest_serialized_object
{
public:
    explicit EmptyObject(std::uint32_t tag = 25, std::uint32_t minimum = 2, std::uint32_t current = 2)
        : tag_(tag), minimum_(minimum), current_(current)
    {}
    std::uint32_t get_class_tag() const override { return tag_; }
    std::uint32_t get_minimum_class_version() const override { return minimum_; }
    std::uint32_t get_class_version() const override { return current_; }
    void bufferize(vellumcrest_serializer&) override {}

private:
    std::uint32_t tag_, minimum_, current_;
};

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

// Nests itself through an owned pointer, as deep as the data says.
class Nest : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kTag = 31;
    std::uint32_t get_class_tag() const override { return kTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& s) override
    {
        bool has_child = child != nullptr;
        s.bufferize(has_child);
        if (has_child)
            s.bufferize(child);
        else
            child.reset();
    }
    std::unique_ptr<Nest> child;
};

// Every field type the serializer knows.
class AllFields : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kTag = 32;
    std::uint32_t get_class_tag() const override { return kTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& s) override
    {
        s.bufferize(flag);
        s.bufferize(byte);
        s.bufferize(i32);
        s.bufferize(u32);
        s.bufferize(i64);
        s.bufferize(u64);
        s.bufferize_raw64(time);
        s.bufferize(date);
        s.bufferize(text);
        s.bufferize(bytes);
        s.bufferize(fixed);
        s.bufferize(texts);
        s.bufferize(flags);
        s.bufferize(i32s);
        s.bufferize(u32s);
        s.bufferize(i64s);
        s.bufferize(u64s);
        s.bufferize_raw64(times);
        s.bufferize(secret);
        s.bufferize(owned);
        s.bufferize(counters);
    }

    bool flag = false;
    std::uint8_t byte = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    std::uint64_t time = 0;
    double date = 0;
    std::string text;
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 4> fixed{};
    std::vector<std::string> texts;
    std::vector<bool> flags;
    std::vector<std::int32_t> i32s;
    std::vector<std::uint32_t> u32s;
    std::vector<std::int64_t> i64s;
    std::vector<std::uint64_t> u64s;
    std::vector<std::uint64_t> times;
    ClearBuffer secret;
    std::unique_ptr<Counter> owned = std::make_unique<Counter>();
    std::vector<std::unique_ptr<Counter>> counters;
};

// A builder for the test classes above.
std::unique_ptr<vellumcrest_serialized_object> test_builder(std::uint32_t tag);

// An envelope around body bytes (tag 0x01, the Adler-32 of the body, the body).
std::vector<std::uint8_t> envelope(const std::vector<std::uint8_t>& body);

// The bytes a writer produces for one object, without the envelope.
std::vector<std::uint8_t> object_bytes(vellumcrest_serialized_object& object);
// The bytes of one envelope holding the object.
std::vector<std::uint8_t> serialize_to_bytes(vellumcrest_serialized_object& object);

} // namespace vc::test
