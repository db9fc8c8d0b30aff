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

// folder / name when the name is safe and the result stays directly below
// the folder; nothing otherwise.
std::optional<std::filesystem::path> SafeChildPath(const std::filesystem::path& folder,
                                                   std::string_view name);

} // namespace vc
