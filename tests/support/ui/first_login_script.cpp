#include "support/ui/first_login_script.h"

#include "support/ui/modal_script.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/first_login/first_login_wizards.h"
#include "ui/security/policy_editor/office_options_dlg.h"
#include "ui/security/policy_editor/office_options_ids.h"
#include "ui/shell/connect/connect_dlg.h"

#include <QAbstractButton>
#include <QLineEdit>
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
    AnswerSecurityPolicy(script, SecurityPolicyAnswers{level});
}

namespace {

QWidget* PolicyWizardControl(QWidget* sheet, int id)
{
    QWidget* control = FindControl(sheet, id);
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control;
}

void SetPolicyWizardField(QWidget* sheet, int id, int value)
{
    if (auto* field = qobject_cast<QLineEdit*>(PolicyWizardControl(sheet, id)))
        field->setText(QString::number(value));
}

void SetPolicyWizardBox(QWidget* sheet, int id, bool checked)
{
    auto* box = qobject_cast<QAbstractButton*>(PolicyWizardControl(sheet, id));
    if (box != nullptr && box->isChecked() != checked)
        box->click();
}

} // namespace

void AnswerSecurityPolicy(ModalScript& script, const SecurityPolicyAnswers& answers)
{
    script.Expect(QString::fromLatin1(security::kPolicyWizardCaption))
        .Run([answers](QWidget* modal) {
            constexpr int level_ids[] = {security::kIdLevelAes128, security::kIdLevelAes192,
                                         security::kIdLevelAes256};
            auto* sheet = qobject_cast<security::COfficeOptionsDlg*>(modal);
            ASSERT_NE(sheet, nullptr);
            ASSERT_NE(sheet->SecurityLevelPage(), nullptr);
            SetPolicyWizardBox(sheet, level_ids[answers.level], true);
        })
        .Press(QStringLiteral("Next >"))
        .Run([answers](QWidget* sheet) {
            EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Vellumcrest - Security Policy Wizard - Keys"));
            SetPolicyWizardBox(sheet, security::kIdEnablePasswordReset, false);
            if (answers.key_expiry_months != 0) {
                SetPolicyWizardBox(sheet, security::kIdKeyExpiry, true);
                SetPolicyWizardField(sheet, security::kIdKeyExpiryMonths, answers.key_expiry_months);
            }
        })
        .Press(QStringLiteral("Next >"))
        .Run([answers](QWidget* sheet) {
            EXPECT_EQ(sheet->windowTitle(),
                      QStringLiteral("Vellumcrest - Security Policy Wizard - Passwords"));
            if (answers.minimum_password_length != 0)
                SetPolicyWizardField(sheet, security::kIdMinimumLength, answers.minimum_password_length);
        })
        .Press(QStringLiteral("Next >"))
        .Run([](QWidget* sheet) {
            EXPECT_EQ(sheet->windowTitle(),
                      QStringLiteral("Vellumcrest - Security Policy Wizard - Miscellaneous"));
        })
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
