#include "engine/foundation/utilities/vellumcrest_path_names.h"

namespace vc {

bool IsSafePathName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

std::optional<std::filesystem::path> SafeChildPath(const std::filesystem::path& folder, std::string_view name)
{
    if (folder.empty() || !IsSafePathName(name))
        return std::nullopt;
    const std::filesystem::path base = folder.lexically_normal();
    std::filesystem::path result = (base / std::filesystem::path(std::string(name))).lexically_normal();
    // The name is one component, so the result's parent must be the folder.
    if (result.parent_path() != (base.has_filename() ? base : base.parent_path()) ||
        result.filename() != std::filesystem::path(std::string(name)))
        return std::nullopt;
    return result;
}

} // namespace vc
