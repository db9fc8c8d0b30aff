// The list of unmet criteria: a row per broken rule in the rules' order, the
// confirmation row when the two pass phrases differ by as little as a byte,
// the unmet mark on each row, and empty exactly when nothing is unmet.
#include "passphrase_dialogs_bench.h"

#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/security/office_options.h"
#include "ui/security/passphrase/passphrase_criteria_list.h"

#include <QHeaderView>

namespace vc::test {
namespace {

using vc::security::PassphraseCriteriaList;
using vc::security::PassphraseKnownValues;

// The 8 is the default policy's minimum length, so this text holds only while a test leaves that
// setting alone.
const QString kTooShort = QStringLiteral("At least 8 characters");

TEST(PassphraseCriteriaList, RowsFollowTheRulesAndTheConfirmation)
{
    // rule_rows counts the broken rules alone; the confirmation row comes on top. For "alice"
    // confirmed as "alic" that makes 4 rule rows and 5 rows in the list.
    const struct
    {
        const char* what;
        const char* passphrase;
        const char* confirmation;
        int rule_rows;
        bool confirmation_row;
    } cases[] = {
        {"both empty: too short and no classes", "", "", 2, false},
        {"a compliant pass phrase confirmed", "Quiet9River!x", "Quiet9River!x", 0, false},
        {"compliant, confirmation one byte short", "Quiet9River!x", "Quiet9River!", 0, true},
        {"compliant, confirmation differs in case only", "Quiet9River!x", "quiet9River!x", 0, true},
        {"the user name, confirmed: also a piece of the full name", "alice", "alice", 4, false},
        {"the user name, confirmation shorter", "alice", "alic", 4, true},
    };
    PassphraseDialogsBench b;
    COfficeOptions policy;
    PassphraseKnownValues known;
    known.user_name = "alice";
    // Typing "alice" matches "Alice" here as well as the user name, so it breaks two separate
    // rules besides length and character classes.
    known.full_name = "Alice Liddell";
    for (const auto& c : cases) {
        PassphraseCriteriaList list;
        // The expected rows come from the same checker and message functions, called directly. The
        // test thus pins how the list uses them, and their order, without repeating the wording of
        // each rule.
        const std::uint32_t mask = vc::security::CheckPassphraseAgainst(
            policy, ObfuscatedString(c.passphrase), known, b.spell_checker, {});
        std::vector<std::string> lines;
        GetPassphraseValidityErrors(mask, lines, policy, known.user_name, known.full_name, known.office_name,
                                    known.email, known.description, known.phone);
        // The count is fixed by hand in the table. Without it, a checker that found nothing would
        // give an empty expectation and an empty list, and the comparison would still pass.
        ASSERT_EQ(static_cast<int>(lines.size()), c.rule_rows)
            << c.what << ": " << ::testing::PrintToString(lines);

        const bool empty = list.Update(policy, ObfuscatedString(c.passphrase),
                                       ObfuscatedString(c.confirmation), known, b.spell_checker);
        QStringList expected;
        for (const std::string& line : lines)
            expected.push_back(QString::fromStdString(line));
        // Added after the rule lines because the list must show the confirmation row last.
        if (c.confirmation_row)
            expected.push_back(QStringLiteral("Confirmation must match the new password"));
        EXPECT_EQ(list.Rows(), expected) << c.what;
        // Update's return value and IsEmpty have to agree, since a caller may use either to decide
        // whether anything is still unmet.
        EXPECT_EQ(empty, expected.isEmpty()) << c.what;
        EXPECT_EQ(list.IsEmpty(), expected.isEmpty()) << c.what;
    }
}

TEST(PassphraseCriteriaList, OneColumnEveryRowMarkedAndRebuiltEachTime)
{
    PassphraseDialogsBench b;
    COfficeOptions policy;
    PassphraseCriteriaList list;
    EXPECT_EQ(list.columnCount(), 1);
    EXPECT_EQ(list.headerItem()->text(0), QStringLiteral("Password Strength Criteria Not Met"));
    // The empty pass phrase breaks two rules and "x" does not match it, which gives the 3 rows
    // expected next.
    EXPECT_FALSE(list.Update(policy, ObfuscatedString(""), ObfuscatedString("x"), {}, b.spell_checker));
    ASSERT_EQ(list.topLevelItemCount(), 3);
    EXPECT_EQ(list.Rows().first(), kTooShort);
    // QIcon has no comparison of its own, so the mark is compared pixel by pixel as an image, at a
    // size of 16 by 16.
    const QImage unmet = VellumcrestImageList(0).Image(55).toImage();
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        EXPECT_EQ(list.topLevelItem(row)->icon(0).pixmap(16, 16).toImage(), unmet) << row;
    // The next update replaces the rows rather than adding to them.
    EXPECT_TRUE(list.Update(policy, ObfuscatedString("Quiet9River!x"), ObfuscatedString("Quiet9River!x"), {},
                            b.spell_checker));
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

TEST(PassphraseCriteriaList, TheHistoryIsJudgedWithinTheReuseWindow)
{
    PassphraseDialogsBench b;
    COfficeOptions policy;
    policy.ReuseWindowMonths = 12;
    // A fixed time is passed to Update, so the result does not depend on the day the test runs.
    const std::time_t now = 1'700'000'000;
    const std::vector<ObfuscatedString> earlier{ObfuscatedString("Quiet9River!x")};
    // One day before now, well inside the window of 12 months.
    const std::vector<std::int64_t> recent{now - 86400};
    // 3 * 366 = 1098 days before now, so the entry lies outside the 12 months however months and
    // leap years are counted.
    const std::vector<std::int64_t> long_ago{now - 3 * 366 * 86400LL};
    PassphraseCriteriaList list;
    // The history goes in as pointers to two parallel vectors, where the time at an index belongs
    // to the pass phrase at the same index.
    EXPECT_FALSE(list.Update(policy, ObfuscatedString("Quiet9River!x"), ObfuscatedString("Quiet9River!x"), {},
                             b.spell_checker, {&earlier, &recent}, now));
    // The pass phrase meets all the other rules and is confirmed, so the single row can only come
    // from the history.
    EXPECT_EQ(list.topLevelItemCount(), 1);
    // Only the time differs from the call above. The same pass phrase is accepted again once its
    // last use has left the window.
    EXPECT_TRUE(list.Update(policy, ObfuscatedString("Quiet9River!x"), ObfuscatedString("Quiet9River!x"), {},
                            b.spell_checker, {&earlier, &long_ago}, now));
}

} // namespace
} // namespace vc::test
