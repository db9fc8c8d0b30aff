// The two checks of a share list: validate, which every list an object is
// created or changed with passes, and check_well_formed, which guards the
// list operations against lists from outside.
#include "engine/objects/sharing/vellumcrest_object_share_list.h"

#include "engine/foundation/containers/vellumcrest_sorted_search.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace permission = vc::share_permission;

namespace {
// Words no list of an object may hold: combined-view markers and removals.
constexpr std::int32_t kNotAllowed = permission::kCombinedMarkers | permission::kRemoved;
} // namespace

vc::Status vellumcrest_object_share_list::validate() const
{
    static constexpr const char* kFunction = "vellumcrest_object_share_list::validate";
    if (std::any_of(entries_.begin(), entries_.end(),
                    [](const auto& e) { return (e->get_permissions() & kNotAllowed) != 0; }))
        return vc::refuse(kFunction, "invalid permissions");
    // A list always keeps at least one member with every right.
    if (std::none_of(entries_.begin(), entries_.end(), [](const auto& e) {
            return (e->get_permissions() & permission::kMask) == permission::kMask;
        }))
        return vc::refuse(kFunction, "fails minimum share requirement");
    // Any order: validate does not rely on the list being sorted.
    std::vector<std::string_view> names;
    names.reserve(entries_.size());
    for (const auto& e : entries_)
        names.emplace_back(e->get_name());
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end())
        return vc::refuse(kFunction, "duplicate share list entries");
    return vc::Status::ok();
}

vc::Status vellumcrest_object_share_list::check_well_formed() const
{
    static constexpr const char* kFunction = "vellumcrest_object_share_list::check_well_formed";
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if ((entries_[i]->get_permissions() & permission::kCombinedMarkers) != 0)
            return vc::refuse(kFunction, "combined-view permissions");
        if (i == 0)
            continue;
        const int order = vellumcrest_compare_names(entries_[i - 1]->get_name(), entries_[i]->get_name());
        if (order == 0)
            return vc::refuse(kFunction, "duplicate entries");
        if (order > 0)
            return vc::refuse(kFunction, "entries out of order");
    }
    return vc::Status::ok();
}
