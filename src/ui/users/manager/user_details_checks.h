#pragma once
// The checks a user's directory entry passes before it joins the office:
// those of the user details dialog, which the users import applies to every
// record of a file as well (a file is outside input and unsigned).
//
// In order, stopping at the first failure: the user name (trimmed of white
// space at both ends) is not empty; it holds none of the eleven characters
// that cannot stand in a folder name and no control character (the office's
// rule for user names, whose refusal text names only the eleven); it fits a
// folder name; it holds no capital other than A to Z and is not taken (both
// asked only when it differs from the record's own name); the full
// name (trimmed) is not empty; the e-mail address (as typed) is a valid
// address.
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

enum class UserDetailsField {
    UserName,
    FullName,
    Email,
};

struct UserDetailsRefusal
{
    UserDetailsField field;
    QString title;
    QString text;
};

struct UserDetailsInput
{
    QString user_name; // trimmed
    QString full_name; // trimmed
    QString email;     // as typed
};

// Answers whether a user name is already in use.
using UserNameTaken = std::function<bool(const std::string& name)>;

// The eleven characters, separated by single blanks.
QString InvalidUserNameCharactersText();
// One of the eleven, or a control character.
bool ContainsInvalidUserNameCharacter(const QString& name);

// The syntax test of IsValidEmailAddress, and the first full stop after the
// at sign leaves at least two characters behind it ("a@b.cd", not "a@bc.d").
bool IsValidUserEmailAddress(std::string_view address);

// The first failed check, or none. own_name is the record's current user
// name; name_taken may be empty (nothing counts as taken).
std::optional<UserDetailsRefusal> CheckUserDetails(const UserDetailsInput& input, const std::string& own_name,
                                                   const UserNameTaken& name_taken);
