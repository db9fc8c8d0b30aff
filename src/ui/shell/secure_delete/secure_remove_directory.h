#pragma once
// Removing a folder tree that holds no files, so that its names do not stay
// readable in the parent's free directory space: each folder, deepest first,
// is renamed three times to random names and then removed.
//
// Anything but a folder below it (a file, a link, a pipe) refuses the whole
// tree before anything is touched ("SecureRemoveDirectory: directory is not
// empty"); links are never followed. A folder that is not there, or is a
// link itself, is refused too. A removal the system refuses is logged as
// "SecureRemoveDirectory: RemoveDirectory failed (<reason>)".
#include <string>

namespace vc::shell {

class WipeRandom;

// True when the folder is gone.
bool SecureRemoveDirectory(WipeRandom& random, const std::string& folder);

} // namespace vc::shell
