// The security policy through the program's window against the stand-in
// office: the first officer configures it in the wizard at her first login,
// edits it from "Edit Security &Policy..." (an expiry and an imported login
// warning, sent as one update at the head of the queue), and a user who logs
// in later reads the change in "&View Security Policy..." and verifies the
// officer's signature.
#include "support/temp_dir.h"
#include "support/ui/window_over_office.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/security/keys/fingerprint_ids.h"
#include "ui/security/office_options.h"
#include "ui/security/policy_editor/office_options_dlg.h"
#include "ui/security/policy_editor/office_options_ids.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <fstream>

namespace vc::app {
namespace policy_editor_over_office_test {

// Follows one policy from the officer who signs it to the user who reads it. alice's session
// checks the values from her first login, changes two pages of the policy sheet and waits for the
// log to report the update complete. bob's session depends on that: it reads the new values from
// its own options, then opens the summary and the signature. In both, the dialog steps are queued
// before RunCommand opens the windows.
constexpr int kViewPolicyCommand = 32887;
constexpr int kEditPolicyCommand = 32888;
const std::string kLoginWarning = "{\\rtf1 Authorised users only.}";

// Reads the first column of the host log's top-level rows afresh at each call, so it can serve as
// the condition of a wait.
QStringList PolicyLogLines(MainFrameWiring& wiring)
{
    QStringList lines;
    const auto* log = wiring.Panes().HostView()->LogView();
    for (int row = 0; row < log->topLevelItemCount(); ++row)
        lines << log->topLevelItem(row)->text(0);
    return lines;
}

class PolicyEditorOverOffice : public test::WindowOverProvisionedOffice
{
protected:
    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        // alice's session reads these back as security level 1, key expiry after 12 months and a
        // minimum pass phrase length of 10.
        first_policy_ = {1, 12, 10};
        ProvisionOffice("office", {{"alice", true}, {"bob", false}});
    }

    test::TempDir files_;
};

TEST_F(PolicyEditorOverOffice, TheOfficersPolicyReachesTheUsersSummaryWithItsSignature)
{
    const std::string warning_file = (files_.path() / "login.rtf").string();
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the dialog reads it. Binary mode keeps the bytes unchanged for the exact comparison
    // in bob's session.
    std::ofstream(warning_file, std::ios::binary) << kLoginWarning;

    WindowSession("alice", [&](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter& prompter) {
        MainFrameWiring& wiring = *app.Wiring();
        const COfficeOptions& configured = wiring.Data().GetOfficeOptions();
        EXPECT_TRUE(configured.PolicySet);
        EXPECT_EQ(configured.SecurityLevel, 1);
        EXPECT_EQ(configured.KeyExpiryMonths, 12);
        EXPECT_EQ(configured.MinimumPasswordLength, 10);

        script.Expect(QStringLiteral("Vellumcrest - Security Policy"))
            .Run([](QWidget* window) {
                auto& sheet = static_cast<security::COfficeOptionsDlg&>(*window);
                sheet.GetTabControl()->setCurrentIndex(1);
                // The click toggles, so this relies on the expiry being off in the policy alice
                // starts from.
                static_cast<QAbstractButton*>(FindControl(window, security::kIdPasswordExpiry))->click();
                static_cast<QLineEdit*>(FindControl(window, security::kIdPasswordExpiryDays))
                    ->setText(QStringLiteral("90"));
                sheet.GetTabControl()->setCurrentIndex(2);
                auto* texts = static_cast<CszListCtrl*>(FindControl(window, security::kIdTextsList));
                // Row 17, counted from 0, is the login warning: bob's session gets the imported
                // text back from GetLoginWarningText(). A row added above it would shift this
                // index.
                texts->setCurrentItem(texts->topLevelItem(17));
                // Opens the file dialog the next step answers.
                static_cast<QAbstractButton*>(FindControl(window, security::kIdImportText))->click();
                // Reached only when the file dialog has closed, as the click above does not return
                // before that. The second column then shows that the row has a text.
                EXPECT_EQ(texts->topLevelItem(17)->text(1), QStringLiteral("yes"));
            })
            .Press(QStringLiteral("OK"));
        // The cast makes sure this is Qt's own file dialog, since fileNameEdit is the object name
        // of the name field inside it.
        script.Expect(QStringLiteral("Choose a file to import"))
            .Run([](QWidget* window) { ASSERT_NE(qobject_cast<QFileDialog*>(window), nullptr); })
            .Type(QStringLiteral("fileNameEdit"), QString::fromStdString(warning_file))
            .Press(QStringLiteral("Open"));
        test::WindowOverOffice::RunCommand(app, kEditPolicyCommand);
        EXPECT_TRUE(script.finished());
        ASSERT_TRUE(test::WindowOverOffice::SettlesAfterLogin(app));
        // The completion line can reach the log after the window has settled, so it is waited for
        // separately.
        EXPECT_TRUE(test::WaitUntil(
            [&] { return PolicyLogLines(wiring).contains("Security policy update complete"); },
            test::kWindowLoginWait))
            << PolicyLogLines(wiring).join('|').toStdString();
        EXPECT_TRUE(PolicyLogLines(wiring).contains("Updating security policy..."));
        EXPECT_EQ(wiring.Data().GetOfficeOptions().PasswordExpiryDays, 90);
        // Neither the login nor the edit may raise a message box.
        EXPECT_TRUE(prompter.asked().empty());
    });

    WindowSession("bob", [&](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter&) {
        MainFrameWiring& wiring = *app.Wiring();
        const COfficeOptions& policy = wiring.Data().GetOfficeOptions();
        EXPECT_EQ(policy.PasswordExpiryDays, 90);
        EXPECT_EQ(policy.GetLoginWarningText(), kLoginWarning);

        // Filled by the steps while the windows are open and checked after the command, when the
        // windows are gone.
        QString summary;
        QString signer;
        QString verified;
        script.Expect(QStringLiteral("Vellumcrest - Security Policy Summary"))
            .Run([&](QWidget* window) {
                summary = static_cast<CSecureRichEditCtrl*>(FindControl(window, security::kIdSummaryText))
                              ->toPlainText();
            })
            .Press(QStringLiteral("Verify..."))
            .Press(QStringLiteral("Close"));
        // Verify opens this window over the summary, so it is answered before the summary's Close
        // is pressed.
        script.Expect(QStringLiteral("Vellumcrest - Signature"))
            .Run([&](QWidget* window) {
                signer = static_cast<QLineEdit*>(FindControl(window, kIdFingerprintUserName))->text();
                verified = static_cast<QLineEdit*>(FindControl(window, kIdSignatureVerified))->text();
            })
            .Press(QStringLiteral("OK"));
        test::WindowOverOffice::RunCommand(app, kViewPolicyCommand);
        EXPECT_TRUE(script.finished());
        EXPECT_TRUE(summary.contains(QStringLiteral("User: alice ("))) << summary.toStdString();
        // The plus sign belongs to the pattern, not the text: it allows one or more spaces before
        // 90.
        EXPECT_TRUE(summary.contains(QRegularExpression(QStringLiteral("Password expiry: +90 days"))))
            << summary.toStdString();
        EXPECT_EQ(signer, QStringLiteral("alice"));
        EXPECT_EQ(verified, QStringLiteral("Yes"));
    });
}

} // namespace policy_editor_over_office_test
} // namespace vc::app
