#pragma once
// The database's trust paths: one per stored user, by user name, as the last
// trust calculation left them. Holds its own copies of the paths.
#include "engine/foundation/containers/vellumcrest_rehash_map.h"
#include "engine/objects/users/vellumcrest_user_trust_path.h"

#include <string>

using vellumcrest_trust_path_map = CRehashMap<std::string, const std::string&, vellumcrest_user_trust_path>;
