// The policy editor's sheet in both modes: OK and the caption mark, tab
// changes refused by an invalid page, pages never shown, the Cancel
// questions, the wizard's steps and the end of the session.
#include "policy_editor_bench.h"

namespace vc::test::policy_editor {
namespace {

using namespace vc::security;

// Being touched and being modified are two different things here. Clicking a box twice puts its
// value back, yet the sheet counts the page as changed, so OK stays enabled and the caption keeps
// its asterisk. The policy compares unmodified after OK because the stored values equal the old
// ones.
TEST(OfficeOptionsDlg, TabbedOkWaitsForAChangeAndATickUndoneLeavesThePolicyUnmodified)
{
    PolicyEditorBench b;
    const int result = b.Run(false, [&](COfficeOptionsDlg& sheet) {
        EXPECT_FALSE(OkEnabled(sheet));
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Vellumcrest - Security Policy"));
        EXPECT_EQ(sheet.GetTabControl()->tabText(0), QStringLiteral("Key Policy"));
        EXPECT_EQ(sheet.GetTabControl()->tabText(1), QStringLiteral("Password Policy"));
        EXPECT_FALSE(FindControl(&sheet, kIdApplyNow)->isVisible());
        Click(&sheet.KeyPage(), kIdKeyExpiry);
        Click(&sheet.KeyPage(), kIdKeyExpiry);
        EXPECT_TRUE(OkEnabled(sheet));
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Vellumcrest - Security Policy *"));
        // The mark is already on from the keys page. A change on a second page must leave one " *"
        // in the caption, not append another.
        PolicyEditorBench::ShowTab(sheet, 1);
        Click(&sheet.PassphrasePage(), kIdDoQualityChecks);
        Click(&sheet.PassphrasePage(), kIdDoQualityChecks);
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Vellumcrest - Security Policy *"));
        Click(&sheet, kIdOk);
    });
    EXPECT_EQ(result, kIdOk);
    EXPECT_FALSE(b.policy.IsModified());
    // Leaving through OK asks nothing, even though the sheet was marked as changed.
    EXPECT_TRUE(b.prompter.asked().empty());
}

TEST(OfficeOptionsDlg, AnInvalidPageKeepsItsTabAndOk)
{
    PolicyEditorBench b;
    const int result = b.Run(false, [&](COfficeOptionsDlg& sheet) {
        // 61 is one above the upper bound named in the warning, 1 to 60 months.
        Control<QLineEdit>(&sheet.KeyPage(), kIdKeyExpiryMonths).setText(QStringLiteral("61"));
        // The switch is made straight on the tab control and the active index is read on the next
        // line, so the refusal has to put the sheet back on page 0 within this one call.
        sheet.GetTabControl()->setCurrentIndex(1);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(sheet.KeyPage().LastWarning().title, QStringLiteral("Invalid Expiry Time"));
        EXPECT_EQ(sheet.KeyPage().LastWarning().text,
                  QStringLiteral("The expiry time must be between 1 and 60 months."));
        EXPECT_EQ(sheet.KeyPage().LastWarning().control_id, kIdKeyExpiryMonths);
        // OK runs the same check as a tab change: with 61 still in the field the sheet must stay
        // open. The Run result further down therefore comes from the second press of OK, not from
        // this one.
        Click(&sheet, kIdOk);
        EXPECT_TRUE(sheet.isVisible());
        // 60 is the highest accepted value, so the same field now lets both the tab change and OK
        // through.
        Control<QLineEdit>(&sheet.KeyPage(), kIdKeyExpiryMonths).setText(QStringLiteral("60"));
        PolicyEditorBench::ShowTab(sheet, 1);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        Click(&sheet, kIdOk);
    });
    EXPECT_EQ(result, kIdOk);
    EXPECT_EQ(b.policy.KeyExpiryMonths, 60);
}

// OK takes values from the keys page, which is the one shown at the start, and neither validates
// nor harvests a page that was never opened. If it did, the length of 0 would block the sheet or
// be replaced.
TEST(OfficeOptionsDlg, PagesNeverShownKeepThePolicysValues)
{
    PolicyEditorBench b;
    b.policy.MinimumPasswordLength = 0; // would not pass the passwords page
    b.policy.ForceUpgrade = false;
    const int result = b.Run(false, [&](COfficeOptionsDlg& sheet) {
        Control<QLineEdit>(&sheet.KeyPage(), kIdKeyExpiryMonths).setText(QStringLiteral("12"));
        Click(&sheet, kIdOk);
    });
    EXPECT_EQ(result, kIdOk);
    EXPECT_EQ(b.policy.KeyExpiryMonths, 12);
    EXPECT_EQ(b.policy.MinimumPasswordLength, 0);
    EXPECT_FALSE(b.policy.ForceUpgrade);
}

// Each row scripts one way of pressing Cancel. A tabbed sheet without changes closes at once, a
// changed one asks about discarding, and the wizard asks even when nothing was touched, with its
// own text and a warning icon.
TEST(OfficeOptionsDlg, CancelAsksAsTheModeNeeds)
{
    const QString discard = QStringLiteral("Are you sure you want to discard your changes?");
    const QString wizard_text =
        QStringLiteral("If you cancel now you will not be able to connect to Vellumcrest "
                       "at this time.\nAre you sure you want to cancel?");
    const struct
    {
        bool wizard;
        bool change;
        // The list also sets how often Cancel is pressed, so its length has to match the number of
        // questions the row expects.
        std::vector<PromptAnswer> answers;
        QString asked; // empty: no question
        PromptIcon icon;
    } cases[] = {
        {false, false, {}, {}, PromptIcon::None},
        {false, true, {PromptAnswer::No, PromptAnswer::Yes}, discard, PromptIcon::Question},
        {true, false, {PromptAnswer::No, PromptAnswer::Yes}, wizard_text, PromptIcon::Warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked.toStdString());
        PolicyEditorBench b;
        // Answers are queued before the sheet runs and used up in order: No for the first press,
        // Yes for the second.
        for (const PromptAnswer answer : c.answers)
            b.prompter.Answer(answer);
        const int result = b.Run(c.wizard, [&](COfficeOptionsDlg& sheet) {
            if (c.change)
                Click(&sheet.KeyPage(), kIdKeyExpiry);
            // There is one press for each answer and at least one for the row without a question.
            // With {No, Yes} the first press is declined, the visibility check at the top of the
            // second round proves the sheet survived it, and the second press closes it.
            for (size_t press = 0; press < std::max<size_t>(1, c.answers.size()); ++press) {
                EXPECT_TRUE(sheet.isVisible());
                Click(&sheet, kIdCancel);
            }
        });
        EXPECT_EQ(result, kIdCancel);
        ASSERT_EQ(b.prompter.asked().size(), c.answers.size());
        for (const AskedPrompt& asked : b.prompter.asked()) {
            EXPECT_EQ(asked.text, c.asked);
            EXPECT_EQ(asked.caption, QStringLiteral("Vellumcrest"));
            EXPECT_EQ(asked.icon, c.icon);
            EXPECT_EQ(asked.buttons, PromptButtons::YesNo);
        }
        // The bench's policy starts at 24 months. In the changed row the expiry box was clicked,
        // and after Cancel none of that may have reached the policy.
        EXPECT_EQ(b.policy.KeyExpiryMonths, 24);
    }
}

TEST(OfficeOptionsDlg, TheWizardNamesItsStepsAndFinishHarvestsBothPages)
{
    PolicyEditorBench b;
    // Set to false first, so that the true expected after Finish can only come from the wizard.
    b.policy.ForceUpgrade = false;
    std::vector<QString> captions;
    const int result = b.Run(true, [&](COfficeOptionsDlg& sheet) {
        captions.push_back(sheet.windowTitle());
        EXPECT_FALSE(FindControl(&sheet, kIdWizBack)->isEnabled());
        EXPECT_TRUE(FindControl(&sheet, kIdWizNext)->isEnabled());
        Control<QLineEdit>(&sheet.KeyPage(), kIdKeyExpiryMonths).setText(QStringLiteral("0"));
        sheet.PressNext();
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        // The refused Next must not harvest: the 0 typed above is below the range, and the policy
        // still holds 24.
        EXPECT_EQ(b.policy.KeyExpiryMonths, 24);
        Control<QLineEdit>(&sheet.KeyPage(), kIdKeyExpiryMonths).setText(QStringLiteral("36"));
        sheet.PressNext();
        // ASSERT_EQ returns from this lambda only, not from the test, so the checks after Run
        // still execute when it fails.
        ASSERT_EQ(sheet.GetActiveIndex(), 1);
        PolicyEditorBench::WaitInitialised(sheet.PassphrasePage());
        EXPECT_EQ(b.policy.KeyExpiryMonths, 36); // Next harvests
        captions.push_back(sheet.windowTitle());
        EXPECT_TRUE(FindControl(&sheet, kIdWizBack)->isEnabled());
        EXPECT_TRUE(FindControl(&sheet, kIdWizNext)->isEnabled());
        // The wizard decides this setting without offering it: the box is ticked although the
        // policy said false, and both the box and its text are hidden. The ticked state is what
        // gets harvested, hence the true at the end of the test.
        const auto& force = Control<QCheckBox>(&sheet.PassphrasePage(), kIdForceUpgrade);
        EXPECT_TRUE(force.isChecked());
        EXPECT_TRUE(force.isHidden());
        EXPECT_TRUE(FindControl(&sheet.PassphrasePage(), kIdForceUpgradeText)->isHidden());
        Control<QLineEdit>(&sheet.PassphrasePage(), kIdMinimumLength).setText(QStringLiteral("12"));
        // Going back and forth must not lose the 12 typed just above. The first Next returns from
        // Keys to Passwords and the second goes on to Miscellaneous, where Finish becomes
        // available.
        sheet.PressBack();
        captions.push_back(sheet.windowTitle());
        sheet.PressNext();
        sheet.PressNext();
        captions.push_back(sheet.windowTitle());
        EXPECT_TRUE(FindControl(&sheet, kIdWizFinish)->isEnabled());
        sheet.PressFinish();
    });
    EXPECT_EQ(result, kIdWizFinish);
    EXPECT_EQ(captions,
              (std::vector<QString>{QStringLiteral("Vellumcrest - Security Policy Wizard - Keys"),
                                    QStringLiteral("Vellumcrest - Security Policy Wizard - Passwords"),
                                    QStringLiteral("Vellumcrest - Security Policy Wizard - Keys"),
                                    QStringLiteral("Vellumcrest - Security Policy Wizard - Miscellaneous")}));
    EXPECT_EQ(b.policy.MinimumPasswordLength, 12);
    EXPECT_TRUE(b.policy.ForceUpgrade);
    EXPECT_TRUE(b.policy.IsModified());
}

TEST(OfficeOptionsDlg, TheEndOfTheSessionEndsTheSheetWithMinusTwo)
{
    for (const bool wizard : {false, true}) {
        SCOPED_TRACE(wizard);
        {
            // The session ends before the sheet opens. DoModal must then return the killed result
            // by itself, since nothing is scripted here to close the sheet.
            PolicyEditorBench before;
            COfficeOptionsDlg sheet(before.policy, wizard, before.session, nullptr);
            before.registry.KillAllPopups();
            EXPECT_EQ(sheet.DoModal(), kKilledResult);
        }
        PolicyEditorBench open;
        // Here the session ends while the sheet is open with an unsaved change. That would make
        // Cancel ask in both modes, so the empty list of questions shows that this way out skips
        // them, and the 24 shows that the change is dropped.
        const int result = open.Run(wizard, [&](COfficeOptionsDlg& sheet) {
            Click(&sheet.KeyPage(), kIdKeyExpiry);
            open.registry.KillAllPopups();
        });
        EXPECT_EQ(result, kKilledResult);
        EXPECT_EQ(open.policy.KeyExpiryMonths, 24);
        EXPECT_TRUE(open.prompter.asked().empty());
    }
}

TEST(OfficeOptionsDlg, TabbedModeOpensAPolicyWithoutASecurityLevel)
{
    PolicyEditorBench b;
    b.policy.SecurityLevel = -1;
    const int result = b.Run(false, [&](COfficeOptionsDlg& sheet) {
        // A level of -1 adds a page in the wizard only. Tabbed mode keeps its three pages with the
        // keys page first, and leaves one line in the log from the constructor.
        EXPECT_EQ(sheet.GetPageCount(), 3);
        EXPECT_EQ(sheet.GetTabControl()->tabText(0), QStringLiteral("Key Policy"));
        Click(&sheet, kIdCancel);
    });
    EXPECT_EQ(result, kIdCancel);
    EXPECT_EQ(CountLogLines(b.log, "COfficeOptionsDlg::COfficeOptionsDlg:"), 1);
    EXPECT_EQ(b.policy.SecurityLevel, -1);
}

} // namespace
} // namespace vc::test::policy_editor
