#pragma once
// The key page of the fingerprint sheet ("Signing Public Key"): the user's
// names, the number, type, creation and expiry dates of the key set shown and
// its fingerprint as hexadecimal groups and as words. The key type is the
// curve of the policy in force, not one read from the key set. While the
// engine gives no fingerprint (not ready, no security level) the six key
// fields stay empty.
#include "ui/security/keys/fingerprint_page.h"

#include <cstdint>

class vellumcrest_user;

namespace vc::security {

class SecuritySession;

class CFingerprintPageKey : public FingerprintPage
{
public:
    // The user holds the key set the index names (-1: the newest); user and
    // session outlive the page.
    CFingerprintPageKey(const vellumcrest_user& user, SecuritySession& session, std::int32_t key_index);
    ~CFingerprintPageKey() override;

protected:
    void OnInitDialog() override;
};

} // namespace vc::security
