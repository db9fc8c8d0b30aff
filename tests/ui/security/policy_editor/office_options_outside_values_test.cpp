// A policy from the office with values the editor never writes opens on the
// nearest valid state, logs it once, and OK stores the correction without
// any other change.
#include "policy_editor_bench.h"

namespace vc::test::policy_editor {
namespace {

using namespace vc::security;

// Each row puts one value into the policy before the sheet opens, and the script only reads the
// page and presses OK. Nothing is typed or clicked on the page itself, so what is stored
// afterwards comes from the correction made on opening.
TEST(OfficeOptionsOutsideValues, EachOpensCorrectedAndOkStoresIt)
{
    const struct
    {
        const char* what;
        int tab;
        std::function<void(COfficeOptions&)> set;
        // Runs while the sheet is open, after ShowTab has waited for the page to initialise, so it
        // sees the corrected state and not a half-filled page.
        std::function<void(const QWidget& page)> shows;
        std::function<void(const COfficeOptions&)> stored;
        // Only the start of the message is matched, so the wording after it can change without
        // breaking the row.
        const char* log_start;
    } cases[] = {
        {"a threshold above the total", 0,
         [](COfficeOptions& p) {
             // With a total of 3 a threshold of 5 can never be met, so it comes down to the total:
             // 5 becomes 3, both in the spin box and in the stored policy.
             p.AccountRecoveryMode = 1;
             p.RecoveryTotal = 3;
             p.RecoveryThreshold = 5;
         },
         [](const QWidget& page) { EXPECT_EQ(Control<QSpinBox>(&page, kIdRecoveryThreshold).value(), 3); },
         [](const COfficeOptions& p) { EXPECT_EQ(p.RecoveryThreshold, 3); },
         "COfficeOptionsKeyPage::OnInitDialog: the recovery threshold"},
        {"an expiry without a reuse rule", 1,
         [](COfficeOptions& p) {
             // An expiry requires a reuse rule, and -1 means there is none. The box therefore
             // opens ticked and locked, and kReuseUnlimited replaces the -1.
             p.PasswordExpiryDays = 30;
             p.ReuseWindowMonths = -1;
         },
         [](const QWidget& page) {
             EXPECT_TRUE(Control<QCheckBox>(&page, kIdDisallowReuse).isChecked());
             EXPECT_FALSE(Control<QCheckBox>(&page, kIdDisallowReuse).isEnabled());
             EXPECT_EQ(Control<QComboBox>(&page, kIdReuseWindow).currentText(), QStringLiteral("Unlimited"));
         },
         [](const COfficeOptions& p) { EXPECT_EQ(p.ReuseWindowMonths, kReuseUnlimited); },
         "COfficeOptionsPassphrasePage::OnInitDialog: a password expiry"},
        {"phrases without the dictionary rule", 1,
         [](COfficeOptions& p) {
             p.DisallowDictionaryWords = false;
             p.AllowPhrases = true;
         },
         [](const QWidget& page) {
             EXPECT_FALSE(Control<QCheckBox>(&page, kIdAllowPhrases).isChecked());
             EXPECT_FALSE(Control<QCheckBox>(&page, kIdAllowPhrases).isEnabled());
         },
         [](const COfficeOptions& p) { EXPECT_FALSE(p.AllowPhrases); },
         "COfficeOptionsPassphrasePage::OnInitDialog: phrases"},
        {"a reuse window between the choices", 1, [](COfficeOptions& p) { p.ReuseWindowMonths = 7; },
         [](const QWidget& page) {
             // A window between two choices goes up to the next one, even when the lower one is
             // closer: 7 becomes 12 and not 6.
             EXPECT_EQ(Control<QComboBox>(&page, kIdReuseWindow).currentText(), QStringLiteral("12 months"));
         },
         [](const COfficeOptions& p) { EXPECT_EQ(p.ReuseWindowMonths, 12); },
         "COfficeOptionsPassphrasePage::OnInitDialog: the reuse window"},
        {"a reuse window above the choices", 1, [](COfficeOptions& p) { p.ReuseWindowMonths = 40; },
         [](const QWidget& page) {
             EXPECT_EQ(Control<QComboBox>(&page, kIdReuseWindow).currentText(), QStringLiteral("Unlimited"));
         },
         [](const COfficeOptions& p) { EXPECT_EQ(p.ReuseWindowMonths, kReuseUnlimited); },
         "COfficeOptionsPassphrasePage::OnInitDialog: the reuse window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new bench for each row gives it its own policy and log, so the count of one line below
        // cannot include a line from an earlier row.
        PolicyEditorBench b;
        c.set(b.policy);
        // Run clears the modified flag after c.set has changed the policy, so the IsModified check
        // below reflects what the sheet did and not the test's own setup.
        const int result = b.Run(false, [&](COfficeOptionsDlg& sheet) {
            const QWidget& page = PolicyEditorBench::ShowTab(sheet, c.tab);
            c.shows(page);
            EXPECT_TRUE(OkEnabled(sheet));
            Click(&sheet, kIdOk);
        });
        EXPECT_EQ(result, kIdOk);
        c.stored(b.policy);
        EXPECT_TRUE(b.policy.IsModified());
        EXPECT_EQ(CountLogLines(b.log, c.log_start), 1);
    }
}

} // namespace
} // namespace vc::test::policy_editor
