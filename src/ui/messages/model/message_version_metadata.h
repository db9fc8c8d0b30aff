#pragma once
// What a message keeps per version (class tag 0x10009): nothing. A message
// has one version; the engine still asks for a version metadata object, and
// this one writes and reads no fields. Version 2 is written, 1 and 2 are read.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>

class VellumcrestMessageVersionMetadata : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10009;
    static constexpr std::uint32_t kMinimumClassVersion = 1;
    static constexpr std::uint32_t kClassVersion = 2;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer&) override {}
};
