#pragma once
// Removing a folder tree that holds no files, so that its names do not stay
// readable in the parent's folder entries: each folder, deepest first, takes
// three random names (WipeFileName) and is then removed.
//
// The whole tree is looked at before anything is renamed: anything but a
// folder below it (a file, a link, a pipe) refuses the tree
// ("SecureRemoveDirectory: directory is not empty"), so no file is ever left
// stranded under random folder names. Links are never followed; a folder
// that is not there, or is a link itself, is refused too. A removal the
// system refuses is logged as "SecureRemoveDirectory: RemoveDirectory failed
// (<reason>)".
#include <string>

namespace vc::shell {

class SecureWipePRNG;

// True when the folder is gone. One trailing '/' is dropped.
bool SecureRemoveDirectory(SecureWipePRNG& generator, const std::string& folder);

} // namespace vc::shell
