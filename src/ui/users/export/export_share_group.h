#pragma once
// One share group of a share-groups export file (class tag 0x10019, class
// version 2 only): its name, whether it is public, and its members with their
// permission words as an embedded share list (class tag 6, versions 1 and 2
// read). No signature travels.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"

#include <cstdint>
#include <memory>
#include <string>

class vellumcrest_share_group;

class VellumcrestExportShareGroup : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10019;
    static constexpr std::uint32_t kClassVersion = 2;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // The engine keeps a group's public flag as its covered flag.
    void CopyFrom(const vellumcrest_share_group& group);
    // A new, unsigned share group with the name, the flag and the members.
    std::unique_ptr<vellumcrest_share_group> MakeShareGroup() const;

    std::string Name;
    bool Public = true;
    vellumcrest_object_share_list Members;
};
