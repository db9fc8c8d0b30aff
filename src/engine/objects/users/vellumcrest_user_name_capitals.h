#pragma once
// The capitals the login lowers that the office's fold leaves as they are.
//
// The connect dialog lowers the typed user name with Unicode's lower-case
// mappings, while the office keys users by a fold of A to Z alone: a user
// name holding any other code point that lowering changes is one the login
// never finds again. The table holds those code points as Unicode 14 maps
// them (the tables of the Qt 6.4 the dialogs use); a test checks each code
// point against the dialogs' own lowering.

namespace vc::users {

// Whether lowering changes the code point, A to Z aside.
bool is_capital_outside_ascii(char32_t code_point);

} // namespace vc::users
