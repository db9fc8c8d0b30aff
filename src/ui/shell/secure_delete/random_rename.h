#pragma once
// Moving a file or folder on its way out to a random name beside it or in a
// folder of its own, so that its old name is free at once and the new one
// tells nothing of what it was.
#include <cstddef>
#include <string>

namespace vc::shell {

class WipeRandom;

// Moves `from` to `before` + `length` random characters + `after`, drawing
// again while the name drawn is taken, `attempts` times at most. 0 with `to`
// set to the new name; EEXIST when every name drawn was taken; otherwise the
// errno value that stopped the move.
int RenameToRandomName(const std::string& from, const std::string& before, std::size_t length,
                       const std::string& after, int attempts, WipeRandom& random, std::string& to);

} // namespace vc::shell
