/*
 * Checks the names and the e-mail address of a user entry and returns the first failure as a
 * field, a title and a text, so the caller can point at the field. The character, length and
 * address rules come from the engine's name rules, which take UTF-8, so each QString is converted
 * before it is tested. Nothing is trimmed here: the caller passes the names already trimmed.
 */
#include "ui/users/manager/user_details_checks.h"

#include "engine/objects/users/vellumcrest_user_name_rules.h"

namespace {

const QString kInvalidUserNameTitle = QStringLiteral("Invalid User Name");

} // namespace

QString InvalidUserNameCharactersText()
{
    QString text;
    for (const char c : vc::users::invalid_user_name_characters()) {
        // The blank goes before each character but the first, so a, b and c give "a b c" with none
        // at the end.
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QLatin1Char(c);
    }
    return text;
}

bool ContainsInvalidUserNameCharacter(const QString& name)
{
    const std::string utf8 = name.toStdString();
    return vc::users::contains_invalid_user_name_character(utf8) ||
           vc::users::contains_control_character(utf8);
}

bool IsValidUserEmailAddress(std::string_view address)
{
    return vc::users::is_valid_email_address(address);
}

std::optional<UserDetailsRefusal> CheckUserDetails(const UserDetailsInput& input, const std::string& own_name,
                                                   const UserNameTaken& name_taken)
{
    if (input.user_name.isEmpty())
        return UserDetailsRefusal{UserDetailsField::UserName, kInvalidUserNameTitle,
                                  QStringLiteral("The user name cannot be empty")};
    // Control characters are refused here too, although the text lists only the visible
    // characters.
    if (ContainsInvalidUserNameCharacter(input.user_name))
        return UserDetailsRefusal{
            UserDetailsField::UserName, kInvalidUserNameTitle,
            QStringLiteral("A folder name cannot contain the following characters:\n\n    %1")
                .arg(InvalidUserNameCharactersText())};
    const std::string name = input.user_name.toStdString();
    // The limit counts UTF-8 bytes, not letters: "é" uses two of them.
    if (name.size() > vc::users::kMaxUserNameBytes)
        return UserDetailsRefusal{UserDetailsField::UserName, kInvalidUserNameTitle,
                                  QStringLiteral("The user name is too long")};
    if (!vc::users::is_folder_usable_user_name(name))
        return UserDetailsRefusal{UserDetailsField::UserName, kInvalidUserNameTitle,
                                  QStringLiteral("Please enter a valid user name")};
    // The office's rule, asked only of a new name: a user stored before
    // keeps his.
    if (name != own_name && vc::users::contains_capital_outside_ascii(name))
        return UserDetailsRefusal{UserDetailsField::UserName, kInvalidUserNameTitle,
                                  QStringLiteral("The user name cannot contain capitals other than A to Z")};
    // A user who keeps his name would otherwise be refused because of his own entry. The callback
    // is tested before the call, since calling an empty std::function throws.
    if (name != own_name && name_taken && name_taken(name))
        return UserDetailsRefusal{
            UserDetailsField::UserName, kInvalidUserNameTitle,
            QStringLiteral("The user name is already in use\nNote that usernames cannot "
                           "be re-used even if a user is deleted")};
    if (input.full_name.isEmpty())
        return UserDetailsRefusal{UserDetailsField::FullName, QStringLiteral("Invalid Full Name"),
                                  QStringLiteral("The user's full name cannot be empty")};
    // The address is not trimmed, so a blank typed before or after it is part of what is tested.
    if (!IsValidUserEmailAddress(input.email.toStdString()))
        return UserDetailsRefusal{UserDetailsField::Email, QStringLiteral("Invalid Email"),
                                  QStringLiteral("The email address must be valid")};
    return std::nullopt;
}
