#pragma once
// What every page of the fingerprint sheet starts from: one user's key set,
// named by its index (-1: the newest), shown in the session it came from.
#include "ui/components/dialogs/property_page.h"

#include <cstdint>

class QString;
class vellumcrest_user;

namespace vc::security {

class SecuritySession;

class FingerprintPage : public PropertyPage
{
protected:
    // User and session outlive the page.
    FingerprintPage(const QString& title, const vellumcrest_user& user, SecuritySession& session,
                    std::int32_t key_index);

    const vellumcrest_user& User() const { return user_; }
    SecuritySession& Session() const { return session_; }
    std::int32_t KeyIndex() const { return key_index_; }

private:
    const vellumcrest_user& user_;
    SecuritySession& session_;
    std::int32_t key_index_;
};

} // namespace vc::security
