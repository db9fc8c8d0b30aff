#include "engine/objects/users/vellumcrest_user_name_rules.h"

namespace vc::users {

namespace {

constexpr std::string_view kInvalidUserNameCharacters = "\\/:;,*?\"<>|";

} // namespace

std::string_view invalid_user_name_characters()
{
    return kInvalidUserNameCharacters;
}

bool contains_control_character(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        // C1 controls are U+0080..U+009F, encoded as 0xC2 0x80..0x9F.
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

bool contains_invalid_user_name_character(std::string_view name)
{
    return name.find_first_of(kInvalidUserNameCharacters) != std::string_view::npos;
}

std::string user_name_refusal(std::string_view name)
{
    if (name.empty())
        return "a user name is empty";
    if (contains_control_character(name))
        return "a user name holds a control character";
    if (contains_invalid_user_name_character(name))
        return "a user name holds one of " + std::string(kInvalidUserNameCharacters);
    return {};
}

std::string section_name_refusal(std::string_view name)
{
    if (name.empty())
        return "a section name is empty";
    if (contains_control_character(name))
        return "a section name holds a control character";
    if (name.find(';') != std::string_view::npos)
        return "a section name holds \";\"";
    return {};
}

std::string section_path_refusal(const std::vector<std::string>& path)
{
    if (path.size() > 2)
        return "a section path deeper than a subsection";
    for (const std::string& component : path)
        if (std::string refusal = section_name_refusal(component); !refusal.empty())
            return refusal;
    return {};
}

} // namespace vc::users
