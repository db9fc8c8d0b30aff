#pragma once
// The checks of the connect dialog's names and database path that need no
// window.
#include <QString>

namespace vc::shell {

// The characters a user or office name may not hold (they would break the
// folder names made from them), as the balloon lists them.
QString ForbiddenNameCharacterList();
// Not empty is checked apart; true when the name holds none of the listed
// characters and is a safe folder name (no control characters, not "." or
// "..").
bool IsAcceptableAccountName(const QString& name);

enum class RelativePathResult {
    NotRelative, // the path does not start with "."
    Resolved,    // the path now names a folder below the program's folder
    ParentRefused,
};
// A path starting with "." is taken from the program's folder; ".." is refused.
RelativePathResult ResolveRelativeDatabasePath(const QString& program_folder, QString& path);

} // namespace vc::shell
