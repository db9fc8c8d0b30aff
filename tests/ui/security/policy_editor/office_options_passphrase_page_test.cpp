// The passwords page: the reuse rule locked by an expiry, phrases locked by
// the dictionary rule, the checks of its numbers, and force upgrade.
#include "policy_editor_bench.h"

namespace vc::test::policy_editor {
namespace {

using namespace vc::security;

// What the user sees of the reuse rule, gathered in one value so that a single comparison covers
// the box and its list together.
struct ReuseState
{
    bool ticked;
    bool enabled;
    // Empty when the list is disabled, whatever text the list still holds.
    QString choice;
    bool operator==(const ReuseState&) const = default;
};

ReuseState ReuseOf(const QWidget* page)
{
    const auto& box = Control<QCheckBox>(page, kIdDisallowReuse);
    const auto& list = Control<QComboBox>(page, kIdReuseWindow);
    return {box.isChecked(), box.isEnabled(), list.isEnabled() ? list.currentText() : QString()};
}

// The first click ticks the expiry and the second unticks it. Ticking must force the reuse rule
// on, and unticking must bring back the rule the policy had before, not merely unlock the box.
TEST(OfficeOptionsPassphrasePage, AnExpiryLocksTheReuseRuleAndUntickingRestoresIt)
{
    // With -1 there was no rule, so the lock picks Unlimited and the release leaves the box
    // unticked with its list disabled. With 6 the lock keeps the window, and the release leaves
    // the box ticked with the same 6 months.
    const struct
    {
        int reuse;
        ReuseState locked;
        ReuseState restored;
    } cases[] = {
        {-1, {true, false, QStringLiteral("Unlimited")}, {false, true, QString()}},
        {6, {true, false, QStringLiteral("6 months")}, {true, true, QStringLiteral("6 months")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reuse);
        PolicyEditorBench b;
        b.policy.ReuseWindowMonths = c.reuse;
        b.Run(false, [&](COfficeOptionsDlg& sheet) {
            const QWidget* page = &PolicyEditorBench::ShowTab(sheet, 1);
            Click(page, kIdPasswordExpiry);
            // The lock applies to the box alone: ReuseOf returns a text only for an enabled list,
            // so a filled choice here also proves that the window can still be chosen.
            EXPECT_EQ(ReuseOf(page), c.locked);
            EXPECT_TRUE(FindControl(page, kIdPasswordExpiryDays)->isEnabled());
            Click(page, kIdPasswordExpiry);
            EXPECT_EQ(ReuseOf(page), c.restored);
            EXPECT_FALSE(FindControl(page, kIdPasswordExpiryDays)->isEnabled());
        });
    }
}

// The dictionary rule is on when the sheet opens, so the first click turns it off, which clears
// and locks the phrases box. The second click turns it on again. Both starting states are run,
// because a page that always came back ticked, or always unticked, would pass with just one of
// them.
TEST(OfficeOptionsPassphrasePage, TheDictionaryRuleKeepsThePhrasesState)
{
    for (const bool phrases : {true, false}) {
        SCOPED_TRACE(phrases);
        PolicyEditorBench b;
        b.policy.AllowPhrases = phrases;
        b.Run(false, [&](COfficeOptionsDlg& sheet) {
            const QWidget* page = &PolicyEditorBench::ShowTab(sheet, 1);
            const auto& box = Control<QCheckBox>(page, kIdAllowPhrases);
            Click(page, kIdDisallowDictionaryWords);
            EXPECT_FALSE(box.isChecked());
            EXPECT_FALSE(box.isEnabled());
            Click(page, kIdDisallowDictionaryWords);
            EXPECT_EQ(box.isChecked(), phrases);
            EXPECT_TRUE(box.isEnabled());
        });
    }
}

// The rows sit on both sides of the limits: a length of 20 is accepted and 21 refused, an expiry
// of 1000 days is accepted and 1001 refused. Empty text is refused in both fields, and
// 99999999999999, too large for a 32-bit integer, must be refused like any other number above the
// limit.
TEST(OfficeOptionsPassphrasePage, OutOfRangeNumbersKeepThePageWithTheirBalloon)
{
    const struct
    {
        int field;
        const char* typed;
        const char* title; // null: accepted
    } cases[] = {
        {kIdMinimumLength, "", "Invalid Minimum Password Length"},
        {kIdMinimumLength, "0", "Invalid Minimum Password Length"},
        {kIdMinimumLength, "21", "Invalid Minimum Password Length"},
        {kIdMinimumLength, "99999999999999", "Invalid Minimum Password Length"},
        {kIdMinimumLength, "20", nullptr},
        {kIdPasswordExpiryDays, "1001", "Invalid Password Expiry"},
        {kIdPasswordExpiryDays, "", "Invalid Password Expiry"},
        {kIdPasswordExpiryDays, "1000", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " at " + std::to_string(c.field));
        PolicyEditorBench b;
        // Gives the policy an expiry, so the days field is in use and its rows are checked on OK.
        b.policy.PasswordExpiryDays = 90;
        const int result = b.Run(false, [&](COfficeOptionsDlg& sheet) {
            // Taken from the sheet by its own type because LastWarning is read from it below;
            // ShowTab returns only the base page.
            auto& page = sheet.PassphrasePage();
            PolicyEditorBench::ShowTab(sheet, 1);
            Control<QLineEdit>(&page, c.field).setText(QString::fromLatin1(c.typed));
            Click(&sheet, kIdOk);
            if (c.title != nullptr) {
                EXPECT_EQ(page.LastWarning().title, QString::fromLatin1(c.title));
                EXPECT_EQ(page.LastWarning().control_id, c.field);
                // A page with a bad number must hold the user on its tab as well as block OK, so
                // the switch to the first tab has to leave index 1 active.
                sheet.GetTabControl()->setCurrentIndex(0);
                EXPECT_EQ(sheet.GetActiveIndex(), 1);
            }
        });
        // A refused OK leaves the sheet open, and Run then closes it with kLeftOpen; an accepted
        // one ends the sheet with kIdOk by itself.
        EXPECT_EQ(result, c.title == nullptr ? kIdOk : kLeftOpen);
    }
}

TEST(OfficeOptionsPassphrasePage, TheRulesReachThePolicyOnOk)
{
    PolicyEditorBench b;
    // Set before the sheet opens so that the single click below has a known result: false becomes
    // true.
    b.policy.ForceUpgrade = false;
    const int result = b.Run(false, [&](COfficeOptionsDlg& sheet) {
        const QWidget* page = &PolicyEditorBench::ShowTab(sheet, 1);
        EXPECT_FALSE(Control<QCheckBox>(page, kIdForceUpgrade).isChecked());
        EXPECT_FALSE(Control<QCheckBox>(page, kIdForceUpgrade).isHidden());
        // The expiry is ticked before its days are filled in, since the days field is disabled
        // while the box is unticked.
        Click(page, kIdPasswordExpiry);
        Control<QLineEdit>(page, kIdPasswordExpiryDays).setText(QStringLiteral("45"));
        Click(page, kIdDoBidirectionalChecks);
        Click(page, kIdForceUpgrade);
        Click(&sheet, kIdOk);
    });
    EXPECT_EQ(result, kIdOk);
    EXPECT_EQ(b.policy.PasswordExpiryDays, 45);
    // No reuse control is touched in this test, yet the policy must end with a reuse rule because
    // it now has an expiry.
    EXPECT_EQ(b.policy.ReuseWindowMonths, kReuseUnlimited);
    EXPECT_FALSE(b.policy.DoBidirectionalChecks);
    EXPECT_TRUE(b.policy.ForceUpgrade);
    EXPECT_TRUE(b.policy.IsModified());
}

} // namespace
} // namespace vc::test::policy_editor
