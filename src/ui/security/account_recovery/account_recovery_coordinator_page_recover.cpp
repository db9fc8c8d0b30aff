/*
 * Shows the officer the temporary pass phrase for the target user. It is made during dialog
 * initialisation, into a string the wizard owns, and each activation refreshes the user name and
 * offers Finish only if that string is not empty. Target name and pass phrase are held by
 * reference, so a target changed on the first page shows up here without any call between the
 * pages.
 */
#include "ui/security/account_recovery/account_recovery_coordinator_page_recover.h"

#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/account_recovery/account_recovery_coordinator_ids.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/passphrase/temporary_passphrase_field.h"
#include "ui/security/security_session.h"

#include <QLabel>
#include <QLineEdit>

namespace vc::security {

AccountRecoveryCoordinatorPageRecover::AccountRecoveryCoordinatorPageRecover(
    SecuritySession& session, const QString& target_name, ObfuscatedString& temporary_passphrase)
    : PropertyPage(QString::fromLatin1(kCoordinatorWizardTitle)), session_(session),
      target_name_(target_name), temporary_passphrase_(temporary_passphrase)
{
    setProperty("template", kCoordinatorRecoverTemplate);
    auto* text = new QLabel(
        QStringLiteral(
            "The user's account has been recovered.  The user's private signing keys are lost in "
            "the recovery process.  The user will be prompted to generate new keys at the start "
            "of the next session.  The user must enter the following temporary password to log in."),
        this);
    text->setWordWrap(true);
    text->setGeometry(7, 7, 330, 80);
    AddCaption(this, QStringLiteral("Username:"), QRect(17, 96, 80, 20));
    name_field_ = AddValueField(this, kIdCoordinatorUserName, QRect(100, 96, 200, 20));
    AddCaption(this, QStringLiteral("Password:"), QRect(17, 122, 80, 20));
    passphrase_field_ = NewTemporaryPassphraseField(this, kIdCoordinatorPassphrase);
    passphrase_field_->setGeometry(QRect(100, 122, 200, 20));
    resize(344, 258);
    KeepDesignedSize();
}

QString AccountRecoveryCoordinatorPageRecover::ShownUserName() const
{
    return name_field_->text();
}

// OnSetActive decides about Finish from the string filled here, so this has to run before the
// buttons are set. The wait indicator lasts until the function returns.
void AccountRecoveryCoordinatorPageRecover::OnInitDialog()
{
    const WaitCursor wait(session_.GetWaitIndicator());
    // Without one (the session is not ready) Finish stays disabled.
    MakeTemporaryPassphrase(session_.Engine(), temporary_passphrase_, *passphrase_field_);
}

bool AccountRecoveryCoordinatorPageRecover::OnSetActive()
{
    // The officer may have gone back to pick another user since the page
    // was first shown; the pass phrase made then serves as well.
    name_field_->setText(target_name_);
    // With an empty pass phrase the flags come down to kWizBack alone.
    if (PropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(PropertySheet::kWizBack |
                                (temporary_passphrase_.IsEmpty() ? 0 : PropertySheet::kWizFinish));
    return true;
}

// The wizard adds the request page between the agents page and this one, so Back names its
// destination instead of relying on the page order.
int AccountRecoveryCoordinatorPageRecover::OnWizardBack()
{
    // The request page belongs to too few disclosures.
    return kCoordinatorAgentsTemplate;
}

} // namespace vc::security
