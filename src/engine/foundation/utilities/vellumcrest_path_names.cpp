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

bool HoldsControlCharacter(std::string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        // C1 controls are encoded as 0xC2 0x80..0x9F.
        if (byte == 0xC2 && i + 1 < name.size()) {
            const auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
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
