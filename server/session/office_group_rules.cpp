/*
 * Checks a set of share groups in order and stops at the first objection, returning a refusal with
 * its reason. A group's name is tested first, then whether an earlier group had it, then
 * check_members goes through its member list. The result is ok once the whole set has passed, and
 * the groups themselves are not changed.
 */
#include "server/session/office_group_rules.h"

#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user_name_rules.h"
#include "server/session/office_printable.h"
#include "server/store/office_store.h"

#include <set>
#include <string>

namespace vc::office {

namespace {

constexpr const char* kFunction = "office_session::handle_set_share_groups";

vc::Status check_members(const vellumcrest_share_group& group, const vellumcrest_user_source& users)
{
    const vellumcrest_object_share_list& members = group.get_members();
    // The list's own check runs before its entries are read, and its reason is carried inside the
    // refusal.
    if (vc::Status status = members.check_well_formed(); !status)
        return vc::refuse(kFunction, "the members of share group " + printable(group.get_name()) + ": " +
                                         status.reason());
    for (int i = 0; i < members.get_entry_count(); ++i) {
        const std::string& name = members.get_entry(i).get_name();
        // User names are stored folded; another spelling names nobody.
        if (fold_name(name) != name || users.fetch_user(name) == nullptr)
            return vc::refuse(kFunction, "share group " + printable(group.get_name()) + " names " +
                                             printable(name) + ", who is not a user of the office");
    }
    return vc::Status::ok();
}

} // namespace

vc::Status check_share_groups_content(const vellumcrest_share_groups& groups,
                                      const vellumcrest_user_source& users)
{
    std::set<std::string> names;
    for (const auto& group : groups.get_share_groups()) {
        const std::string& name = group->get_name();
        if (std::string refusal = vc::users::share_group_name_refusal(name); !refusal.empty())
            return vc::refuse(kFunction, refusal);
        // insert gives false in second when the name is already in the set. The comparison is
        // exact, so Sales and sales count as two names.
        if (!names.insert(name).second)
            return vc::refuse(kFunction, "share group " + name + " is named twice");
        if (vc::Status status = check_members(*group, users); !status)
            return status;
    }
    return vc::Status::ok();
}

} // namespace vc::office
