/*
 * Turns the answers for the connect dialog, the policy wizard and the user security wizard into
 * steps queued on a ModalScript. Each dialog is expected by its caption, worked on by handlers
 * that receive its widget, and left through a button named by its text. Handlers look controls up
 * by numeric id and check page titles on the way, so a wizard that stops on the wrong page is
 * reported where it happens. They capture the answers by value and so don't depend on the caller's
 * variables staying alive.
 */
#include "support/ui/first_login_script.h"

#include "support/ui/modal_script.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/first_login/user_security_dlg.h"
#include "ui/security/first_login/user_security_ids.h"
#include "ui/security/first_login/user_security_page_password.h"
#include "ui/security/policy_editor/office_options_dlg.h"
#include "ui/security/policy_editor/office_options_ids.h"
#include "ui/shell/connect/connect_dlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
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
            // The field is found by its object name, which is the control id written in decimal.
            auto* field =
                dialog->findChild<CObfuscatedEdit*>(QString::number(shell::CConnectDlg::kIdPassword));
            // A failed ASSERT leaves only this handler, not the function that queued it.
            ASSERT_NE(field, nullptr);
            // Key events go through the field's own input handling, as typing does, instead of
            // setting its text directly.
            QTest::keyClicks(field, passphrase);
        })
        .Press(QStringLiteral("OK"));
}

void AnswerSecurityPolicy(ModalScript& script, int level)
{
    // Only the first member is given, so the others keep their defaults: level 2 means AES-256, no
    // recovery, password reset off, and the offered expiry and minimum length.
    AnswerSecurityPolicy(script, SecurityPolicyAnswers{level});
}

namespace {

QWidget* PolicyWizardControl(QWidget* sheet, int id)
{
    QWidget* control = FindControl(sheet, id);
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
    // Callers get the null and must cope with it.
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control;
}

void SetPolicyWizardField(QWidget* sheet, int id, int value)
{
    // qobject_cast passes null through, so a control already reported as missing is skipped here
    // without a crash.
    if (auto* field = qobject_cast<QLineEdit*>(PolicyWizardControl(sheet, id)))
        field->setText(QString::number(value));
}

void SetPolicyWizardBox(QWidget* sheet, int id, bool checked)
{
    auto* box = qobject_cast<QAbstractButton*>(PolicyWizardControl(sheet, id));
    // A click toggles the box and emits the signals a user's click would, so it is sent only when
    // the state differs; clicking a box already as wanted would undo it.
    if (box != nullptr && box->isChecked() != checked)
        box->click();
}

} // namespace

void AnswerSecurityPolicy(ModalScript& script, const SecurityPolicyAnswers& answers)
{
    script.Expect(QString::fromLatin1(security::kPolicyWizardCaption))
        .Run([answers](QWidget* modal) {
            // Indexed by the answers' level, so the order must match its coding and the level must
            // be 0 to 2.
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
            // Applied unconditionally, unlike the values below: false unticks a box that the page
            // offers ticked.
            SetPolicyWizardBox(sheet, security::kIdEnablePasswordReset, answers.enable_password_reset);
            // The total alone decides whether recovery is touched. With total 3 and threshold 2
            // the box is ticked and the spin boxes get 3 and 2; with total 0 the threshold is
            // ignored. QSpinBox clamps both values to its range.
            if (answers.recovery_total != 0) {
                SetPolicyWizardBox(sheet, security::kIdEnableAccountRecovery, true);
                if (auto* total =
                        qobject_cast<QSpinBox*>(PolicyWizardControl(sheet, security::kIdRecoveryTotal)))
                    total->setValue(answers.recovery_total);
                if (auto* threshold =
                        qobject_cast<QSpinBox*>(PolicyWizardControl(sheet, security::kIdRecoveryThreshold)))
                    threshold->setValue(answers.recovery_threshold);
            }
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
            // Nothing is changed on this page; the title only proves that the third Next got here.
            EXPECT_EQ(sheet->windowTitle(),
                      QStringLiteral("Vellumcrest - Security Policy Wizard - Miscellaneous"));
        })
        .Press(QStringLiteral("Finish"));
}

namespace {

QWidget* CurrentPageControl(QWidget* modal, int id)
{
    auto* wizard = qobject_cast<QWizard*>(modal);
    EXPECT_NE(wizard, nullptr) << "not the user security wizard";
    if (wizard == nullptr || wizard->currentPage() == nullptr)
        return nullptr;
    // The search starts at the current page, not the wizard, because pages share ids: kIdReadMe is
    // clicked on both the password page and the questions page.
    QWidget* control = FindControl(wizard->currentPage(), id);
    EXPECT_NE(control, nullptr) << "no control " << id << " on " << wizard->windowTitle().toStdString();
    return control;
}

void ClickOnCurrentPage(QWidget* modal, int id)
{
    if (auto* button = qobject_cast<QAbstractButton*>(CurrentPageControl(modal, id)))
        button->click();
}

// Next is enabled once the fields' change notifications went through.
void ExpectNextEnabled(QWidget* modal)
{
    auto* wizard = qobject_cast<QWizard*>(modal);
    ASSERT_NE(wizard, nullptr);
    // The wizard's button is polled, since its state can lag behind the typing.
    const bool enabled = WaitUntil([wizard] { return wizard->button(QWizard::NextButton)->isEnabled(); });
    if (!enabled) {
        std::string rows;
        // On a timeout the failure lists the password page's criteria rows, so the log tells which
        // rule held the phrase back. ADD_FAILURE doesn't return, so the script goes on.
        if (auto* sheet = qobject_cast<security::CUserSecurityDlg*>(wizard)) {
            for (const QString& row : sheet->PasswordPage().CriteriaRows())
                rows += " \"" + row.toStdString() + "\"";
        }
        ADD_FAILURE() << "Next stays disabled; unmet criteria:" << rows;
    }
}

} // namespace

// The result depends on the name alone, so a test can compute it again for a later login: "bob"
// gives "Old owl, 10 cool logs! B". An empty name leaves the phrase ending in its blank.
QString ChosenPassphraseOf(const std::string& user)
{
    // Every four characters in a row hold one that temporary pass phrases
    // never have (l, o, 0, 1, a space or punctuation), so no piece of an
    // earlier one recurs; the user's initial alone is no piece of the name.
    const QString initial = QString::fromStdString(user.substr(0, 1)).toUpper();
    return QStringLiteral("Old owl, 10 cool logs! ") + initial;
}

void AnswerSecurityWizard(ModalScript& script, const QString& new_passphrase, bool password_reset,
                          const QString& password_page_picture)
{
    script.Expect(QString::fromLatin1(security::kFirstPageTitle))
        .Press(QStringLiteral("Next >"))
        .Run([](QWidget* wizard) {
            // Converted to std::string so that EXPECT_EQ compares the text and not pointers.
            EXPECT_EQ(wizard->windowTitle().toStdString(), security::kPasswordPageTitle);
            ClickOnCurrentPage(wizard, security::kIdReadMe);
        })
        .Run([new_passphrase, password_page_picture](QWidget* wizard) {
            for (const int id : {security::kIdNewPassphrase, security::kIdConfirmPassphrase}) {
                if (auto* field = qobject_cast<CObfuscatedEdit*>(CurrentPageControl(wizard, id)))
                    QTest::keyClicks(field, new_passphrase);
            }
            ExpectNextEnabled(wizard);
            // The picture is taken after the wait, so it shows the page with Next enabled. An
            // empty path skips it, and a failed save fails the test.
            if (!password_page_picture.isEmpty())
                EXPECT_TRUE(wizard->grab().save(password_page_picture))
                    << password_page_picture.toStdString();
        })
        .Press(QStringLiteral("Next >"));
    // The flag must agree with whether the wizard shows the questions page; otherwise the title
    // check of the next step fails.
    if (password_reset) {
        script
            .Run([](QWidget* wizard) {
                EXPECT_EQ(wizard->windowTitle().toStdString(), security::kQuestionsPageTitle);
                ClickOnCurrentPage(wizard, security::kIdReadMe);
            })
            .Run([](QWidget* wizard) {
                for (int row = 0; row < 5; ++row) {
                    auto* box =
                        qobject_cast<QComboBox*>(CurrentPageControl(wizard, security::kQuestionBoxIds[row]));
                    auto* answer = qobject_cast<CObfuscatedEdit*>(
                        CurrentPageControl(wizard, security::kAnswerFieldIds[row]));
                    ASSERT_TRUE(box != nullptr && answer != nullptr);
                    // Each row takes the entry at its own index. With three entries offered, rows
                    // 0 to 2 use them and rows 3 and 4 get "Typed question number 4?" and "Typed
                    // question number 5?".
                    box->setEditText(box->count() > row
                                         ? box->itemText(row)
                                         : QStringLiteral("Typed question number %1?").arg(row + 1));
                    QTest::keyClicks(answer, QString::fromLatin1(kScriptAnswers[row]));
                }
            })
            .Press(QStringLiteral("Next >"));
    }
    script
        .Run([](QWidget* wizard) {
            EXPECT_EQ(wizard->windowTitle().toStdString(), security::kWelcomePageTitle);
        })
        .Press(QStringLiteral("Finish"));
    // The Read Me windows are scripted after the wizard's own steps, the second one only when the
    // questions page was part of the run.
    script.Expect(QStringLiteral("Vellumcrest - Password Read Me")).Press(QStringLiteral("OK"));
    if (password_reset)
        script.Expect(QStringLiteral("Vellumcrest - Password Reset Read Me")).Press(QStringLiteral("OK"));
}

} // namespace vc::test
