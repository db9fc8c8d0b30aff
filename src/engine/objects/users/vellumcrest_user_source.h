#pragma once
// Where signature checks of office-wide data find a signer's user record: the
// local database in the program, a table of users in tests. Signed data names
// its signer, so the check asks for that name; a name the source does not hold
// makes the check refuse the data, it never ends the process.
#include "engine/objects/users/vellumcrest_user.h"

#include <memory>
#include <string>

class vellumcrest_user_source
{
public:
    virtual ~vellumcrest_user_source() = default;

    // A public copy (no secrets) of the user's record that the caller owns;
    // null when the source holds no user of that name.
    virtual std::unique_ptr<vellumcrest_user> fetch_user(const std::string& name) const = 0;
};
