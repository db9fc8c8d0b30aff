#pragma once
// The key fingerprint sheet: "Vellumcrest - Key Fingerprint for " and the
// user name, with the key, trust and recovery pages for one key set of one
// user (-1: the newest). It only reads: a single button, labelled "OK",
// closes it (the sheet's own OK is hidden and disabled, Cancel renamed, no
// Apply). Registered as a pop-up: the end of the session ends it with -2.
//
// The user must hold the key set the index names (fatal otherwise); callers
// with a user or index from outside use DoSignerFingerprintDialog, which
// checks first.
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/popups/registered_popup.h"

#include <cstdint>
#include <memory>
#include <string>

class vellumcrest_user;

namespace vc::security {

class CFingerprintPageKey;
class CFingerprintPageRecovery;
class CFingerprintPageTrust;
class SecuritySession;

class CFingerprintDialog : public PropertySheet, public RegisteredPropertySheet
{
public:
    // User and session outlive the sheet.
    CFingerprintDialog(const vellumcrest_user& user, QWidget* parent, SecuritySession& session,
                       std::int32_t key_index);
    ~CFingerprintDialog() override;

protected:
    void OnInitDialog() override;

private:
    CFingerprintPageKey* key_page_;
    CFingerprintPageTrust* trust_page_;
    CFingerprintPageRecovery* recovery_page_;
};

// Runs the sheet modally and answers its result.
int DoFingerprintDialog(SecuritySession& session, QWidget* parent, const vellumcrest_user& user,
                        std::int32_t key_index);

// The sheet for a signer named by other users' data: the signer is fetched
// for it and deleted afterwards. An unknown signer (or an engine that is not
// ready) opens nothing; a key set the signer does not hold is reported as
// "This user does not have a key." and opens nothing. Answers the sheet's
// result, or 0 when none opened.
int DoSignerFingerprintDialog(SecuritySession& session, QWidget* parent, const std::string& signer_name,
                              std::int32_t key_index);
// The same for a signer record the caller holds.
int DoHeldSignerFingerprintDialog(SecuritySession& session, QWidget* parent, const vellumcrest_user& signer,
                                  std::int32_t key_index);

} // namespace vc::security
