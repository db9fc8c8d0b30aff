// The wizard's security level page, and the policy summary with its header,
// its password-only form and Verify.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "policy_editor_bench.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/security/policy_editor/office_options_launchers.h"
#include "ui/security/policy_editor/office_options_security_level_page.h"

#include <QLabel>
#include <QRadioButton>

namespace vc::test::policy_editor {
namespace {

using namespace vc::security;

TEST(OfficeOptionsSecurityLevelPage, TheWizardChoosesTheLevelOnceAndNeedsOneSelected)
{
    {
        PolicyEditorBench b;
        // Without a level the wizard puts its level page in front, which makes four pages instead
        // of the three seen at the end of this test.
        b.policy.SecurityLevel = -1;
        // 24 months lies within the accepted range, so the keys page lets Next through later
        // without any input.
        b.policy.KeyExpiryMonths = 24;
        b.prompter.Answer(PromptAnswer::Ok);
        QString first_caption;
        const int result = b.Run(true, [&](COfficeOptionsDlg& sheet) {
            ASSERT_NE(sheet.SecurityLevelPage(), nullptr);
            EXPECT_EQ(sheet.GetPageCount(), 4);
            first_caption = sheet.windowTitle();
            EXPECT_FALSE(FindControl(&sheet, kIdWizBack)->isEnabled());
            EXPECT_TRUE(Control<QRadioButton>(sheet.SecurityLevelPage(), kIdLevelAes128).isChecked());
            // None selected: refused with the message, the page stays.
            for (const int id : {kIdLevelAes128, kIdLevelAes192, kIdLevelAes256}) {
                // An auto-exclusive radio button cannot simply be unchecked while it is the
                // selected one of its group. Exclusivity is lifted for the moment of clearing and
                // then restored, so the later click on a level selects as usual.
                auto& choice = Control<QRadioButton>(sheet.SecurityLevelPage(), id);
                choice.setAutoExclusive(false);
                choice.setChecked(false);
                choice.setAutoExclusive(true);
            }
            sheet.PressNext();
            EXPECT_EQ(sheet.GetActiveIndex(), 0);
            Click(sheet.SecurityLevelPage(), kIdLevelAes256);
            sheet.PressNext();
            EXPECT_EQ(sheet.GetActiveIndex(), 1);
            // Next has already stored the choice: the third button, AES-256, is level 2. The two
            // presses below pass the keys and passwords pages to reach Finish.
            EXPECT_EQ(b.policy.SecurityLevel, 2);
            sheet.PressNext();
            sheet.PressNext();
            sheet.PressFinish();
        });
        EXPECT_EQ(result, kIdWizFinish);
        // The level page has no step name in the caption, unlike the pages after it.
        EXPECT_EQ(first_caption, QStringLiteral("Vellumcrest - Security Policy Wizard"));
        EXPECT_EQ(b.policy.SecurityLevel, 2);
        ASSERT_EQ(b.prompter.asked().size(), 1u);
        EXPECT_EQ(b.prompter.asked()[0].text, QStringLiteral("You must select a security level."));
    }

    PolicyEditorBench chosen; // a level already chosen is not offered again
    chosen.Run(true, [&](COfficeOptionsDlg& sheet) {
        EXPECT_EQ(sheet.SecurityLevelPage(), nullptr);
        EXPECT_EQ(sheet.GetPageCount(), 3);
    });
}

// The values are copied out while the window is open, so the tests can check them after it has
// closed.
struct SummaryShown
{
    QString caption;
    QString label;
    QString text;
    bool verify_enabled = false;
};

// The script is queued first because the call that opens the summary blocks until the window
// closes. It reads the window and cancels it, and the modified flag, cleared beforehand, shows
// that viewing leaves the policy alone.
SummaryShown ShowSummary(PolicyEditorBench& b, const vellumcrest_digital_signature* signature,
                         bool password_only)
{
    SummaryShown shown;
    QWidget parent;
    b.modal.Expect().Run([&](QWidget* window) {
        shown.caption = window->windowTitle();
        shown.label = Control<QLabel>(window, kIdSummaryLabel).text();
        shown.text = Control<CSecureRichEditCtrl>(window, kIdSummaryText).toPlainText();
        // In this window the button with the id kIdOk is Verify, which is enabled only when there
        // is a signature to check.
        shown.verify_enabled = FindControl(window, kIdOk)->isEnabled();
        Click(window, kIdCancel);
    });
    b.policy.SetModified(false);
    EXPECT_EQ(DoViewOfficeOptionsDlg(&b.session, &parent, &b.policy, signature, password_only), kIdCancel);
    EXPECT_TRUE(b.modal.finished());
    EXPECT_FALSE(b.policy.IsModified());
    return shown;
}

TEST(OfficeOptionsSummaryDlg, ShowsThePolicyWithItsSignerOrNothingWhenTheEngineCannotNameHim)
{
    vellumcrest_digital_signature signature;
    signature.is_set = true;
    signature.signer_user_name = "alice";
    signature.time = 1700000000;
    {
        SCOPED_TRACE("no signature");
        PolicyEditorBench b;
        const SummaryShown shown = ShowSummary(b, nullptr, false);
        EXPECT_EQ(shown.caption, QStringLiteral("Vellumcrest - Security Policy Summary"));
        EXPECT_EQ(shown.label, QStringLiteral("Security Policy Summary:"));
        EXPECT_FALSE(shown.verify_enabled);
        EXPECT_FALSE(shown.text.contains(QStringLiteral("User:")));
        EXPECT_TRUE(shown.text.contains(QStringLiteral("Password expiry:")));
    }
    {
        SCOPED_TRACE("signed, password only");
        PolicyEditorBench b;
        b.engine.script.full_names["alice"] = "Alice Liddell";
        const SummaryShown shown = ShowSummary(b, &signature, true);
        EXPECT_EQ(shown.caption, QStringLiteral("Password Policy Summary"));
        EXPECT_EQ(shown.label, QStringLiteral("The password policy for this office is as follows:"));
        EXPECT_TRUE(shown.verify_enabled);
        EXPECT_TRUE(shown.text.contains(QStringLiteral("User: alice (Alice Liddell)")))
            << shown.text.toStdString();
        // The expected date comes from the signature's own formatting, so the test does not fix a
        // date layout.
        EXPECT_TRUE(shown.text.contains(QStringLiteral("Date: ") +
                                        QString::fromStdString(signature.get_date_text())));
        // The password-only form leaves out the settings that do not concern passwords, such as
        // secure delete.
        EXPECT_FALSE(shown.text.contains(QStringLiteral("Secure delete"), Qt::CaseInsensitive));
    }
    {
        SCOPED_TRACE("the engine refuses the name");
        PolicyEditorBench b;
        // When the signer's name cannot be looked up the whole text stays empty. The policy is not
        // shown without its signer.
        b.engine.script.failing_calls.insert("lookup_username");
        const SummaryShown shown = ShowSummary(b, &signature, false);
        EXPECT_TRUE(shown.text.isEmpty());
    }
}

} // namespace
} // namespace vc::test::policy_editor
