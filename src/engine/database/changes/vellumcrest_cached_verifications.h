#pragma once
// What a caching signature check can add to a stored object: the remembered
// verification of each signature it carries (share list, header, every
// audit, every version's metadata and datastream). Comparing the state
// before and after a check tells whether the object is worth storing again.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

#include <cstdint>
#include <utility>
#include <vector>

class vellumcrest_crypto_manager;
class vellumcrest_object;
class vellumcrest_user;
class vellumcrest_user_source;

namespace vc::database {

using cached_verification_state = std::vector<std::pair<std::int32_t, ClearBuffer>>;

cached_verification_state cached_verifications_of(const vellumcrest_object& object);

// The caching check of every signature of a copy of a stored object, for the
// verifier; gained says whether the copy now remembers verifications the
// stored record lacks.
vc::Status check_caching_copy(vellumcrest_object& copy, vellumcrest_crypto_manager& crypto,
                              const vellumcrest_user_source& users, vellumcrest_user& verifier, bool& gained);

} // namespace vc::database
