/*
 * Builds a display copy of one audit, taking most values from a single describe call and the
 * share-list change and optional signature from the audit itself.
 */
#include "engine/objects/snapshots/vellumcrest_object_audit_info.h"

#include "engine/objects/audits/vellumcrest_object_audit.h"

vellumcrest_object_audit_info::vellumcrest_object_audit_info(const vellumcrest_object_audit& audit,
                                                             bool with_signature)
{
    // The description is a local object, so its strings can be moved out below without a further
    // copy.
    vellumcrest_object_audit::description described = audit.describe();
    action = described.action_code;
    action_name = std::move(described.action_text);
    user_name = std::move(described.user_name);
    time = described.time;
    version_text = std::move(described.version_text);
    share_list_change = audit.get_share_list_change();
    if (with_signature)
        signature = audit.get_signature();
}
