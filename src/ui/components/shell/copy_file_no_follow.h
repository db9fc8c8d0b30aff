#pragma once
// A plain copy of one regular file's content to another path, for copies the
// program hands to other programs. Neither end is reached through a symbolic
// link: a link put at the source or at the target makes the copy fail instead
// of reading or writing a file elsewhere.
#include <string>
#include <sys/types.h>

namespace vc::shell {

// Copies source to target, which is made (with the mode) or replaced.
// Returns 0, or the errno value of the first failing step (EINVAL when the
// source is not a regular file).
int CopyFileNoFollow(const std::string& source, const std::string& target, mode_t mode = 0600);

} // namespace vc::shell
