#pragma once
// The trust page of the fingerprint sheet ("Trust"): the user's trust level
// as icon and text, the chain of signatures the trust rests on (newest key set
// only) and the signatures on the key set shown. Each list's Fingerprint
// button, or a double click on a row, opens a nested sheet for the row's
// signer at the row's key index; the signer is fetched for it and deleted
// afterwards. Signers and key indexes come from other users' data: an
// unknown signer opens nothing, a key set the signer does not hold is
// reported as "This user does not have a key.".
//
// Trust level 0 (Unknown) is shown like Untrusted with its own text; a level
// outside 0 to 3 is the program's own bug and fatal.
#include "ui/security/keys/fingerprint_page.h"

#include <cstdint>

class CszListCtrl;
class QLabel;
class QPushButton;
class vellumcrest_key_set;
class vellumcrest_user;

namespace vc::security {

class SecuritySession;

// The trust level's image in strip 31 and its text.
struct TrustLevelLook
{
    int image;
    const char* text;
};
TrustLevelLook LookOfTrustLevel(std::int32_t level);

class CFingerprintPageTrust : public FingerprintPage
{
public:
    // The user holds the key set the index names; user and session outlive the page.
    CFingerprintPageTrust(const vellumcrest_user& user, SecuritySession& session, std::int32_t key_index);
    ~CFingerprintPageTrust() override;

protected:
    void OnInitDialog() override;

private:
    void FillLevel(bool current);
    void FillTrustPath();
    void FillSignatures(const vellumcrest_key_set& key_set);
    void OpenSelectedSigner(const CszListCtrl& list, int signer_column);

    QLabel* icon_;
    QLabel* level_text_;
    CszListCtrl* trust_path_list_;
    CszListCtrl* signature_list_;
    QPushButton* trust_path_button_;
    QPushButton* signature_button_;
};

} // namespace vc::security
