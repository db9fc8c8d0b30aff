/*
 * Turns an audit action code into its display text by indexing a constant table.
 */
#include "engine/objects/audits/vellumcrest_audit_action.h"

#include <array>

std::string_view get_audit_action_text(std::uint32_t action_code)
{
    // Indexed by code; code 0 and code 4 have no text.
    static constexpr std::array<std::string_view, 13> kTexts = {
        "",
        "Create",
        "Lock",
        "Unlock",
        "",
        "Override Lock",
        "Modify Metadata",
        "Modify Share List",
        "Modify Unshare List",
        "Create Version",
        "Upload Version",
        "Modify Version Metadata",
        "Rollback Version",
    };
    // The bound is tested before the indexing, so 12 is the last code looked up and 13 gives an
    // empty view.
    return action_code < kTexts.size() ? kTexts[action_code] : std::string_view();
}
