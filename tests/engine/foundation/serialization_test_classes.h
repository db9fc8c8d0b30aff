#pragma once
// Small serializable classes for the serializer tests, beside the shared ones
// (Counter, RichObject) of the test support.
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "support/serializable_test_objects.h"

#include <cstdint>
#include <memory>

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

// A builder for the test classes above, the shared ones and ClearBuffer.
std::unique_ptr<vellumcrest_serialized_object> test_builder(std::uint32_t tag);

} // namespace vc::test
