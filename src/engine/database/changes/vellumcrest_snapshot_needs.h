#pragma once
// What a snapshot of a stored object relies on beyond the object's
// well-formedness: with kCreation a trail that begins with its Create, with
// kVersionSummary a Create Version audit for the newest complete version.
// Merging keeps both true (a trail begins with its Create, which nothing
// rewrites; a version arrives only with its Create Version audit), yet a
// record written by other means must be refused here, never end the
// process in the snapshot.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <cstdint>

class vellumcrest_object;

namespace vc::database {

vc::Status check_snapshot_needs(const char* function, const vellumcrest_object& object, std::uint32_t flags);

} // namespace vc::database
