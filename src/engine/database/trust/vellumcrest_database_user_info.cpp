// Snapshots of the stored users for the user interface and the trust
// calculation: clones of the records, with the trust paths of the last
// calculation when asked for.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"

#include <algorithm>

namespace {

// A clone handed out with trust: its path and the officer flag it had then.
void add_trust_fields(const vellumcrest_trust_path_map& paths, vellumcrest_user& clone, const char* function)
{
    const vellumcrest_user_trust_path* path = paths.PLookup(clone.get_username());
    if (path == nullptr)
        VC_FATAL_TEXT(function, "missing trust path");
    clone.trust_path = *path;
    clone.officer_at_fetch = clone.is_security_officer();
}

} // namespace

void vellumcrest_database::get_local_user_info(vellumcrest_user_info& snapshot, bool with_trust_paths)
{
    static constexpr const char* kFunction = "vellumcrest_database::get_local_user_info";
    CriticalSectionLock held(&critical_section_);
    snapshot.remove_all();
    std::vector<std::string> names;
    fetch_usernames(names);
    std::vector<std::unique_ptr<vellumcrest_user>> clones;
    clones.reserve(names.size());
    for (const std::string& name : names) {
        // A record the index lists but that no longer reads was logged by
        // the read; the snapshot goes on without it.
        if (auto clone = fetch_user(name))
            clones.push_back(std::move(clone));
    }
    std::sort(clones.begin(), clones.end(), [](const auto& first, const auto& second) {
        const vellumcrest_user* a = first.get();
        const vellumcrest_user* b = second.get();
        return CompareUsersByName(&a, &b) < 0;
    });
    for (auto& clone : clones) {
        if (with_trust_paths) {
            add_trust_fields(trust_paths_, *clone, kFunction);
            (void)fetch_current_local_user();
        }
        snapshot.add(std::move(clone));
    }
}

std::unique_ptr<vellumcrest_user> vellumcrest_database::get_local_user_info(const std::string& name)
{
    static constexpr const char* kFunction = "vellumcrest_database::get_local_user_info";
    CriticalSectionLock held(&critical_section_);
    auto clone = fetch_user(name);
    if (!clone)
        VC_FATAL_TEXT(kFunction, "user not found");
    add_trust_fields(trust_paths_, *clone, kFunction);
    (void)fetch_current_local_user();
    return clone;
}

void vellumcrest_database::get_trust_snapshot(vellumcrest_user_info& snapshot)
{
    CriticalSectionLock held(&critical_section_);
    get_local_user_info(snapshot, false);
    for (const auto& user : snapshot.get_users()) {
        if (const vellumcrest_user_trust_path* path = trust_paths_.PLookup(user->get_username()))
            user->trust_path = *path;
        user->officer_at_fetch = user->is_security_officer();
    }
}

void vellumcrest_database_trust_source::get_trust_snapshot(vellumcrest_user_info& snapshot)
{
    database_.get_trust_snapshot(snapshot);
}
