#include "support/ui/first_login_script.h"

#include "support/ui/modal_script.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/first_login/first_login_wizards.h"
#include "ui/shell/connect/connect_dlg.h"

#include <QTest>
#include <gtest/gtest.h>

namespace vc::test {

void AnswerConnectDialog(ModalScript& script, const QString& passphrase, bool work_offline)
{
    script.Expect(QStringLiteral("Vellumcrest - Connect to Server"));
    if (work_offline)
        script.Tick(QStringLiteral("Work Offline"));
    script
        .Run([passphrase](QWidget* dialog) {
            auto* field =
                dialog->findChild<CObfuscatedEdit*>(QString::number(shell::CConnectDlg::kIdPassword));
            ASSERT_NE(field, nullptr);
            QTest::keyClicks(field, passphrase);
        })
        .Press(QStringLiteral("OK"));
}

void AnswerSecurityPolicy(ModalScript& script, int level)
{
    script.Expect(QStringLiteral("Vellumcrest - Security Policy"))
        .Tick(QString::fromLatin1(security::kSecurityLevelTexts.at(static_cast<std::size_t>(level))))
        .Press(QStringLiteral("Finish"));
}

void AnswerSecurityWizard(ModalScript& script, const QString& new_passphrase)
{
    script.Expect(QStringLiteral("Vellumcrest - Security Wizard"))
        .Run([new_passphrase](QWidget* page) {
            for (const char* name : {security::UserSecurityWizardPage::kNewPassphraseField,
                                     security::UserSecurityWizardPage::kConfirmationField}) {
                auto* field = page->findChild<CObfuscatedEdit*>(QString::fromLatin1(name));
                ASSERT_NE(field, nullptr);
                QTest::keyClicks(field, new_passphrase);
            }
        })
        .Press(QStringLiteral("Finish"));
}

} // namespace vc::test
