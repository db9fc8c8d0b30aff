/*
 * Tests an object's audit trail against what the snapshot flags ask for, and refuses with the name
 * of the missing audit.
 */
#include "engine/database/changes/vellumcrest_snapshot_needs.h"

#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/stored/vellumcrest_object.h"

#include <string>

namespace {

using action = vellumcrest_audit_action;
using info_type = vellumcrest_object_info;

bool is_action(const vellumcrest_object_audit& audit, action wanted)
{
    return audit.get_action_code() == static_cast<std::uint32_t>(wanted);
}

} // namespace

namespace vc::database {

vc::Status check_snapshot_needs(const char* function, const vellumcrest_object& object, std::uint32_t flags)
{
    const auto& audits = object.audits();
    // Emptiness is tested first, because an empty trail has no front element to look at.
    if ((flags & info_type::kCreation) != 0 &&
        (audits.empty() || !is_action(*audits.front(), action::create)))
        return vc::refuse(function, "missing audit: the trail does not begin with its Create");
    if ((flags & info_type::kVersionSummary) == 0)
        return vc::Status::ok();
    // Walked from the back, so the first complete version met decides: with 1 and 2 complete and 3
    // not, only version 2 needs its audit.
    for (auto version = object.versions().rbegin(); version != object.versions().rend(); ++version) {
        if (!(*version)->is_complete())
            continue;
        const auto id = static_cast<std::int32_t>((*version)->get_version_id());
        for (const auto& audit : audits)
            if (is_action(*audit, action::create_version) && audit->get_version_id() == id)
                return vc::Status::ok();
        return vc::refuse(function, "missing audit: version " + std::to_string(id) + " was never created");
    }
    // Reached when no version is complete, or there is none: no audit is then asked for.
    return vc::Status::ok();
}

} // namespace vc::database
