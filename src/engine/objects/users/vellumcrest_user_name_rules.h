#pragma once
// The one rule set for the names a user record carries, shared by the
// program's dialogs, its import of user files and the office. The office
// stores what the dialogs would accept and nothing else, so a record from a
// modified client can never hold a name that the tree, the paths or the
// section keys of another member's program cannot take.
//
// Every name is valid UTF-8 (the dialogs only ever make UTF-8): no over-long
// form, no surrogate, nothing above U+10FFFF. A user name is not empty,
// neither begins nor ends with white space (the dialogs trim it) and holds
// none of \ / : ; , * ? " < > | and no control character nor any capital
// other than A to Z (the login lowers the typed name with Unicode rules
// while the office folds A to Z alone, so it would never find such a
// user again; a user stored before keeps his name). A section or
// subsection name is not empty and holds no ";" (the separator of section
// keys) and no control character. Control characters are C0 (below 0x20),
// DEL and C1 (U+0080 to U+009F in UTF-8). A full name holds more than white
// space; an e-mail address passes the details dialog's syntax test. A share
// group name is not empty and holds no control character.
//
// The office keys users by their names with the ASCII letters folded to
// lower case: two names that fold alike name one user.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vc::users {

// The characters a user name may not hold, in the order the dialogs list them.
std::string_view invalid_user_name_characters();

bool contains_control_character(std::string_view text);
bool contains_invalid_user_name_character(std::string_view name);

// Shortest-form UTF-8 of scalar values only.
bool is_valid_utf8(std::string_view text);

// Whether the text (valid UTF-8 expected) holds a code point that lowering
// to lower case changes, A to Z aside.
bool contains_capital_outside_ascii(std::string_view text);

// A user's local database folder is named after him, so his name must be one
// folder name: not "." or "..", and at most 255 bytes of UTF-8.
inline constexpr std::size_t kMaxUserNameBytes = 255;
bool is_folder_usable_user_name(std::string_view name);

// The text without the white space at either end, as the dialogs trim their
// fields (the Unicode white space characters, U+00A0 among them); valid
// UTF-8 expected.
std::string_view trim_white_space(std::string_view text);

// A syntax test only: not empty, the first at sign is not the first
// character, and the first full stop after it is at least two characters on
// and leaves at least `after_dot` characters behind it.
bool has_email_address_form(std::string_view text, std::size_t after_dot);
// The address the user details dialog and the users import take: the form
// above with at least two characters after that full stop ("a@b.cd", not
// "a@bc.d").
bool is_valid_email_address(std::string_view text);

// Why the name may not be stored; empty when it may.
std::string user_name_refusal(std::string_view name);
std::string section_name_refusal(std::string_view name);
std::string full_name_refusal(std::string_view name);
std::string email_address_refusal(std::string_view address);
std::string share_group_name_refusal(std::string_view name);

// The name with A to Z lowered and every other byte kept: the office's key.
std::string fold_user_name(std::string_view name);

// A section path: empty (office level), a section, or a section and one of
// its subsections; every component a valid section name.
std::string section_path_refusal(const std::vector<std::string>& path);

} // namespace vc::users
