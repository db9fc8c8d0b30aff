#pragma once
// The users export file's container (class tag 0x10018, class version 2
// only): an owning array of VellumcrestExportUser. The file is the container
// in one envelope, neither encrypted nor signed (export_file_io.h).
#include "ui/users/export/export_user.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VellumcrestExportUsers : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10018;
    static constexpr std::uint32_t kClassVersion = 2;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    bool StoreToFile(const std::string& path);
    // On true the caller owns the new container.
    static bool LoadFromFile(const std::string& path, std::unique_ptr<VellumcrestExportUsers>& out);

    // Absent (null) records may come from a file; readers skip them.
    std::vector<std::unique_ptr<VellumcrestExportUser>> Users;
};
