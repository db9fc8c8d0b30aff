/*
 * Copies one share group into its file record and back, with bufferize setting the order of the
 * three fields: name, flag, members.
 */
#include "ui/users/export/export_share_group.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/objects/keys/vellumcrest_share_group.h"

void VellumcrestExportShareGroup::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(Name);
    serializer.bufferize(Public);
    // The cast picks the overload for a serialized object, so the list goes in as an embedded
    // object under its own class tag.
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(Members));
}

void VellumcrestExportShareGroup::CopyFrom(const vellumcrest_share_group& group)
{
    Name = group.get_name();
    Public = group.is_covered();
    group.get_members().copy(Members);
}

std::unique_ptr<vellumcrest_share_group> VellumcrestExportShareGroup::MakeShareGroup() const
{
    auto group = std::make_unique<vellumcrest_share_group>();
    group->set_name(Name);
    group->set_covered(Public);
    Members.copy(group->get_members());
    return group;
}
