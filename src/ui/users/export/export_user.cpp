/*
 * Carries a user's directory entry between the user record and the export file, and tests an entry
 * read from a file. CopyFrom and MakeUser mirror each other over the same nine fields, so a new
 * field has to be added to both and to bufferize. Refusal works on the stored bytes and changes
 * nothing.
 */
#include "ui/users/export/export_user.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_name_rules.h"

void VellumcrestExportUser::bufferize(vellumcrest_serializer& serializer)
{
    // The file holds no field names, so the order of these calls is the format; swapping two
    // strings would exchange their contents in files already written.
    serializer.bufferize(UserName);
    serializer.bufferize(OfficeName);
    serializer.bufferize(FullName);
    serializer.bufferize(Description);
    serializer.bufferize(Email);
    serializer.bufferize(Phone);
    serializer.bufferize(Enabled);
    serializer.bufferize(SecurityOfficer);
    serializer.bufferize(SectionPath);
}

void VellumcrestExportUser::CopyFrom(const vellumcrest_user& user)
{
    UserName = user.get_username();
    OfficeName = user.get_officename();
    FullName = user.get_full_name();
    Description = user.get_description();
    Email = user.get_email();
    Phone = user.get_phone();
    Enabled = user.is_enabled();
    SecurityOfficer = user.is_security_officer();
    SectionPath = user.get_section_path();
}

// Copies the fields as they stand, the security officer flag included, and does not ask Refusal;
// the caller decides about both. The caller owns the result.
std::unique_ptr<vellumcrest_user> VellumcrestExportUser::MakeUser() const
{
    auto user = std::make_unique<vellumcrest_user>();
    user->set_username(UserName);
    user->set_officename(OfficeName);
    user->set_full_name(FullName);
    user->set_description(Description);
    user->set_email(Email);
    user->set_phone(Phone);
    user->set_enabled(Enabled);
    user->set_security_officer(SecurityOfficer);
    user->set_section_path(SectionPath);
    return user;
}

std::string VellumcrestExportUser::Refusal() const
{
    // In the order the office checks a new user's record, then the fields it
    // does not check.
    if (std::string refusal = vc::users::user_name_refusal(UserName); !refusal.empty())
        return refusal;
    // Each test returns at once, so an entry with a bad section path and a bad e-mail address is
    // reported for its section path only.
    if (std::string refusal = vc::users::section_path_refusal(SectionPath); !refusal.empty())
        return refusal;
    if (std::string refusal = vc::users::full_name_refusal(FullName); !refusal.empty())
        return refusal;
    // The address's syntax test looks at ASCII only.
    if (!vc::users::is_valid_utf8(Email))
        return "an e-mail address is not UTF-8";
    if (std::string refusal = vc::users::email_address_refusal(Email); !refusal.empty())
        return refusal;
    if (!vc::users::is_valid_utf8(Phone))
        return "a phone number is not UTF-8";
    if (!vc::users::is_valid_utf8(Description))
        return "a description is not UTF-8";
    return {};
}
