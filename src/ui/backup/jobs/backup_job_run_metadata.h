#pragma once
// The version metadata of a run-report version of a backup job (class tag
// 0x1000E): no fields; it marks the version as a run report. Class version 2
// only.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>

class VellumcrestBackupJobRunMetadata : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x1000E;
    static constexpr std::uint32_t kMinimumClassVersion = 2;
    static constexpr std::uint32_t kClassVersion = 2;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer&) override {}
};
