#pragma once
// The one rule set for the names a user record carries, shared by the
// program's dialogs, its import of user files and the office. The office
// stores what the dialogs would accept and nothing else, so a record from a
// modified client can never hold a name that the tree, the paths or the
// section keys of another member's program cannot take.
//
// A user name is not empty and holds none of \ / : ; , * ? " < > | and no
// control character. A section or subsection name is not empty and holds no
// ";" (the separator of section keys) and no control character. Control
// characters are C0 (below 0x20), DEL and C1 (U+0080 to U+009F in UTF-8).
#include <string>
#include <string_view>
#include <vector>

namespace vc::users {

// The characters a user name may not hold, in the order the dialogs list them.
std::string_view invalid_user_name_characters();

bool contains_control_character(std::string_view text);
bool contains_invalid_user_name_character(std::string_view name);

// Why the name may not be stored; empty when it may.
std::string user_name_refusal(std::string_view name);
std::string section_name_refusal(std::string_view name);

// A section path: empty (office level), a section, or a section and one of
// its subsections; every component a valid section name.
std::string section_path_refusal(const std::vector<std::string>& path);

} // namespace vc::users
