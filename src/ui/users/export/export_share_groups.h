#pragma once
// The share-groups export file's container (class tag 0x1001A, class version
// 2 only): an owning array of VellumcrestExportShareGroup.
//
// Loading keeps a member only when the user of that exact name is in the
// given users snapshot, has a newest key set that is set (not a null key
// set) and not expired under the policy's key expiry period, and is enabled;
// a group may end with no members. A member list that is not well formed
// (names out of order or twice) makes the file invalid.
#include "ui/users/export/export_share_group.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class vellumcrest_user_info;

class VellumcrestExportShareGroups : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x1001A;
    static constexpr std::uint32_t kClassVersion = 2;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    bool StoreToFile(const std::string& path);
    // On true the caller owns the new container, its members filtered.
    static bool LoadFromFile(const vellumcrest_user_info& users, std::int32_t key_expiry_months,
                             const std::string& path, std::unique_ptr<VellumcrestExportShareGroups>& out);

    // Absent (null) records may come from a file; readers skip them.
    std::vector<std::unique_ptr<VellumcrestExportShareGroup>> ShareGroups;
};
