#pragma once
// Moving a name to a new one that must not exist yet, within one file
// system: the move never replaces what another program put there meanwhile.
#include <string>

namespace vc::shell {

// 0, EEXIST when the new name is taken, or the errno value that stopped it.
int RenameNoReplace(const std::string& from, const std::string& to);

} // namespace vc::shell
