#pragma once
// The metadata object of a backup job (class tag 0x1000D): what a run backs
// up. Stored fields, in order (class version 2 only): folders (string array:
// full local paths; every file below each folder, in every subfolder), then
// files (string array: full local paths of single files). The job wizard
// writes both.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <string>
#include <vector>

class VellumcrestBackupJobMetadata : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x1000D;
    static constexpr std::uint32_t kMinimumClassVersion = 2;
    static constexpr std::uint32_t kClassVersion = 2;

    VellumcrestBackupJobMetadata() = default;
    VellumcrestBackupJobMetadata(const VellumcrestBackupJobMetadata&) = default;
    VellumcrestBackupJobMetadata& operator=(const VellumcrestBackupJobMetadata&) = default;
    ~VellumcrestBackupJobMetadata() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    std::vector<std::string> Folders;
    std::vector<std::string> Files;
};
