#pragma once
// The process-wide security objects: one empty descriptor, one empty list and
// the well-known identifiers, built once on first use, read-only, destroyed
// at exit in reverse order.
#include "engine/foundation/security/vellumcrest_access_control_list.h"
#include "engine/foundation/security/vellumcrest_security_descriptor.h"
#include "engine/foundation/security/vellumcrest_security_identifier.h"

#include <array>
#include <cstddef>

namespace nvsec {

inline constexpr std::size_t well_known_sid_count = 38;

struct well_known_objects
{
    sd empty_descriptor;
    acl empty_list;
    // In this order: the empty identifier; S-1-0-0; S-1-1-0; S-1-2-0;
    // S-1-3-0 to S-1-3-3; S-1-5; S-1-5-1 to S-1-5-13; S-1-5-18; S-1-5-21;
    // S-1-5-32; S-1-5-32-500; S-1-5-32-501; S-1-5-32-544 to S-1-5-32-554.
    std::array<sid, well_known_sid_count> identifiers;
};

const well_known_objects& well_known();

} // namespace nvsec
