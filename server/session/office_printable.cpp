#include "server/session/office_printable.h"

#include "engine/objects/users/vellumcrest_user_name_rules.h"

namespace vc::office {

std::string printable(std::string_view name)
{
    if (vc::users::contains_control_character(name))
        return "a name with a control character";
    if (!vc::users::is_valid_utf8(name))
        return "a name that is not UTF-8";
    return std::string(name);
}

} // namespace vc::office
