#pragma once
// What a caching signature check can add to a stored object: the remembered
// verification of each signature it carries (share list, header, every
// audit, every version's metadata and datastream). Comparing the state
// before and after a check tells whether the object is worth storing again.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

#include <cstdint>
#include <utility>
#include <vector>

class vellumcrest_object;

namespace vc::database {

using cached_verification_state = std::vector<std::pair<std::int32_t, ClearBuffer>>;

cached_verification_state cached_verifications_of(const vellumcrest_object& object);

} // namespace vc::database
