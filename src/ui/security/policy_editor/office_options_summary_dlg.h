#pragma once
// "Vellumcrest - Security Policy Summary": the office security policy as
// aligned plain text in a fixed-pitch font, headed by who signed it and
// when, with "&Verify..." opening the signature dialog over the stored
// policy's signature check. Password only: just the pass-phrase rules, under
// the caption "Password Policy Summary".
//
// The summary never changes the policy. Without a signature Verify is
// disabled; when the engine cannot name the signer (the session is not
// ready) the text stays empty. Registered as a pop-up: the end of the
// session ends it with -2.
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"

class COfficeOptions;
class CSecureRichEditCtrl;
class QLabel;
class QPushButton;
class vellumcrest_digital_signature;

namespace vc::security {

class SecuritySession;

class COfficeOptionsSummaryDlg : public Dialog, public RegisteredDialog
{
    Q_OBJECT

public:
    // Policy, signature (null: none) and session outlive the dialog.
    COfficeOptionsSummaryDlg(bool password_only, const COfficeOptions& policy,
                             const vellumcrest_digital_signature* signature, SecuritySession& session,
                             QWidget* parent);
    ~COfficeOptionsSummaryDlg() override;

protected:
    void OnInitDialog() override;
    // "&Verify...".
    void OnOK() override;

private:
    bool password_only_;
    const COfficeOptions& policy_;
    const vellumcrest_digital_signature* signature_;
    SecuritySession& session_;
    CSecureRichEditCtrl* text_;
    QLabel* label_;
    QPushButton* verify_;
};

} // namespace vc::security
