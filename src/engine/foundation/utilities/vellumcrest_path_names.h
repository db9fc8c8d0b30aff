#pragma once
// The one gate through which a name from outside (user, office, document,
// folder or file name) becomes part of a path on disk.
#include <filesystem>
#include <optional>
#include <string_view>

namespace vc {

// True for a name that can only ever mean one entry inside a folder: not
// empty, not "." or "..", no "/" or "\", no NUL or other control character.
bool IsSafePathName(std::string_view name);

// True when the UTF-8 name holds a control character of any set: C0 (a line
// break, a tab, ESC...), DEL or C1 (U+0080 to U+009F, such as U+0085, the
// next-line mark). Such a name breaks the lines of every list and message
// that shows it.
bool HoldsControlCharacter(std::string_view name);

// folder / name when the name is safe and the result stays directly below
// the folder; nothing otherwise.
std::optional<std::filesystem::path> SafeChildPath(const std::filesystem::path& folder,
                                                   std::string_view name);

} // namespace vc
