#pragma once
// The coordinator wizard's last page once enough agents disclosed: the
// target's name and the temporary pass phrase the recovered user logs in
// with, made by the engine when the page is first shown and kept when the
// officer goes back and forward again. Back returns to the agents page.
// Finish stays disabled when the engine could not make a pass phrase, so
// that no recovery runs without one. The pass phrase is shown in a
// read-only secure field.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/dialogs/property_page.h"

class CObfuscatedEdit;
class QLineEdit;

namespace vc::security {

class SecuritySession;

class AccountRecoveryCoordinatorPageRecover : public PropertyPage
{
    Q_OBJECT

public:
    // Everything given outlives the page; the pass phrase is the wizard's.
    AccountRecoveryCoordinatorPageRecover(SecuritySession& session, const QString& target_name,
                                          ObfuscatedString& temporary_passphrase);

    QString ShownUserName() const;
    const CObfuscatedEdit& PassphraseField() const { return *passphrase_field_; }

    bool OnSetActive() override;
    int OnWizardBack() override;

protected:
    void OnInitDialog() override;

private:
    SecuritySession& session_;
    const QString& target_name_;
    ObfuscatedString& temporary_passphrase_;
    QLineEdit* name_field_ = nullptr;
    CObfuscatedEdit* passphrase_field_ = nullptr;
};

} // namespace vc::security
