/*
 * Writes the array of share groups to a file and reads it back fitted to the given directory. A
 * load passes three stages: the file is read into a container, each group's member list is tested
 * for order, and members who cannot be used here are removed. The caller's pointer is filled only
 * after the last group has passed, so a failed load leaves it null.
 */
#include "ui/users/export/export_share_groups.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/users/export/export_file_io.h"

namespace {

constexpr char kLoadRoutine[] = "VellumcrestExportShareGroups::LoadFromFile";

bool IsUsableMember(const vellumcrest_user_info& users, const std::string& name,
                    std::int32_t key_expiry_months)
{
    const vellumcrest_user* user = users.lookup(name);
    if (user == nullptr || !user->is_enabled())
        return false;
    const auto& key_sets = user->get_key_sets();
    // The last key set counts as the newest. An empty vector is tested first because back() on it
    // is undefined.
    if (key_sets.empty() || key_sets.back() == nullptr || !key_sets.back()->is_set)
        return false;
    return !user->has_expired_key(key_expiry_months);
}

void FilterMembers(vellumcrest_object_share_list& members, const vellumcrest_user_info& users,
                   std::int32_t key_expiry_months)
{
    // Collected first, so that removing does not disturb the walk.
    std::vector<std::string> dropped;
    // The vector holds copies of the names, so removing an entry cannot invalidate the string that
    // is being looked up.
    for (int i = 0; i < members.get_entry_count(); ++i) {
        const std::string& name = members.get_entry(i).get_name();
        if (!IsUsableMember(users, name, key_expiry_months))
            dropped.push_back(name);
    }
    for (const std::string& name : dropped)
        members.remove(name);
}

} // namespace

void VellumcrestExportShareGroups::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(ShareGroups);
}

bool VellumcrestExportShareGroups::StoreToFile(const std::string& path)
{
    return StoreExportFile(*this, path, "VellumcrestExportShareGroups::StoreToFile");
}

bool VellumcrestExportShareGroups::LoadFromFile(const vellumcrest_user_info& users,
                                                std::int32_t key_expiry_months, const std::string& path,
                                                std::unique_ptr<VellumcrestExportShareGroups>& out)
{
    out.reset();
    std::unique_ptr<vellumcrest_serialized_object> loaded;
    if (!LoadExportFile(path, kClassTag, kLoadRoutine, loaded))
        return false;
    // LoadExportFile was given kClassTag, which is what the downcast relies on; release() hands
    // over the ownership without a gap.
    std::unique_ptr<VellumcrestExportShareGroups> groups(
        static_cast<VellumcrestExportShareGroups*>(loaded.release()));
    for (const auto& group : groups->ShareGroups) {
        if (!group)
            continue;
        // The list's lookups rely on its order; a file can break it.
        if (!group->Members.check_well_formed().is_ok()) {
            // One bad list refuses the whole file, and the groups already filtered are freed with
            // the container.
            LogMessage(std::string(kLoadRoutine) + ": invalid file format");
            return false;
        }
        FilterMembers(group->Members, users, key_expiry_months);
    }
    out = std::move(groups);
    return true;
}
