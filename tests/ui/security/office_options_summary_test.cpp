// The policy's summary text: the default policy whole and its password
// section against golden texts, the layout's column, single values, and
// values of the office's data that the summary has no word for.
#include "support/log_capture.h"
#include "support/test_paths.h"
#include "ui/security/office_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the whole file in binary mode, so line endings are compared as stored. A file that cannot
// be opened gives an empty string and shows up as a mismatch, not as an error of its own.
std::string Golden(const char* name)
{
    std::ifstream file(vc::test::source_dir() / "tests" / "data" / "summaries" / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Leaves out the block about the last modification, so the name and date arguments stay empty and
// the first row is the security level. The tests that pass true call ToString themselves.
std::string Summary(const COfficeOptions& policy, bool password_section_only = false)
{
    std::string text;
    COfficeOptions::ToString(policy, text, false, "", "", "", password_section_only);
    return text;
}

// Splits at newlines and drops them. A final newline adds no extra row, while a row made only of
// blanks is kept, which the column test relies on.
std::vector<std::string> Rows(const std::string& text)
{
    std::vector<std::string> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    return rows;
}

// The row whose label (leading blanks and padding taken off) is the given one.
std::string ValueOf(const std::string& text, const std::string& label)
{
    for (const std::string& row : Rows(text)) {
        const std::size_t start = row.find_first_not_of(' ');
        // A prefix match, and the first matching row wins, so labels are passed with their colon:
        // "Account Recovery:" does not match "Account Recovery total agents:". Rows made only of
        // blanks are skipped.
        if (start != std::string::npos && row.compare(start, label.size(), label) == 0) {
            const std::size_t value = row.find_first_not_of(' ', start + label.size());
            // A label with nothing after it gives an empty string, which stays distinct from the
            // "(no row)" returned when the label is absent.
            return value == std::string::npos ? std::string() : row.substr(value);
        }
    }
    return "(no row)";
}

TEST(OfficeOptionsSummary, TheDefaultPolicyMatchesItsGoldenTexts)
{
    const COfficeOptions policy;
    std::string whole;
    COfficeOptions::ToString(policy, whole, true, "alice", "Alice Smith", "01/02/2024", false);
    EXPECT_EQ(whole, Golden("office_options_default.txt"));

    const std::string password_section = Summary(policy, true);
    EXPECT_EQ(password_section, Golden("office_options_password_section.txt"));
    // Searching backwards from position 0 can only match at the very start, so this means "begins
    // with".
    EXPECT_EQ(password_section.rfind("Password expiry:", 0), 0u);
    EXPECT_EQ(password_section.find("Force users to upgrade existing passwords:"), std::string::npos);
}

TEST(OfficeOptionsSummary, EveryValueStartsAtTheSameColumn)
{
    COfficeOptions policy;
    // Given out of order on purpose; the summary must list them sorted without regard to case, as
    // "Alice, bob".
    policy.SetDefaultRecoveryAgents({"bob", "Alice"});
    std::string text;
    COfficeOptions::ToString(policy, text, true, "officer", "The Officer", "today", false);
    const std::vector<std::string> rows = Rows(text);
    // Fatal, because rows 0 to 3 are indexed directly below.
    ASSERT_GT(rows.size(), 4u);
    EXPECT_EQ(rows[0].rfind("Security policy last modified:", 0), 0u);
    EXPECT_EQ(rows[1].rfind("    User: officer (The Officer)", 0), 0u);
    EXPECT_EQ(rows[2].rfind("    Date: today", 0), 0u);
    // A blank row is the padding and the gap alone; values follow both.
    const std::size_t column = rows[3].size();
    EXPECT_EQ(rows[3], std::string(column, ' '));
    for (const std::string& row : rows) {
        // Fatal, because a row shorter than the column would break the substr below, which throws
        // when its start lies past the end.
        ASSERT_GE(row.size(), column) << row;
        EXPECT_EQ(row.substr(column - 4, 4), "    ") << row;
        // A row exactly as long as the column has no value to look at, so 'x' takes its place and
        // the row passes. Otherwise the first character of the value must not be a blank, or it
        // would start further right.
        EXPECT_NE(row.size() > column ? row[column] : 'x', ' ') << row;
    }
    EXPECT_EQ(ValueOf(text, "Default Recovery agents:"), "Alice, bob");
}

TEST(OfficeOptionsSummary, SingleValuesReadAsTheUserExpects)
{
    COfficeOptions policy;
    policy.KeyExpiryMonths = 1;
    policy.SecurityLevel = 2;
    // Recovery has to be on for the rows with the total and the threshold to be expected further
    // down.
    policy.AccountRecoveryMode = 1;
    policy.RecoveryTotal = 5;
    policy.RecoveryThreshold = 3;
    policy.ReuseWindowMonths = 6;
    policy.InactivityTimeoutMaximum = 0;
    policy.PasswordExpiryDays = 90;
    policy.DisallowDictionaryWords = false;
    policy.SetWelcomeMessageText("hello");
    const std::string text = Summary(policy);
    EXPECT_EQ(ValueOf(text, "Key expiry:"), "1 month");
    EXPECT_EQ(ValueOf(text, "Cryptographic security level:"), "AES-256");
    const std::vector<std::string> rows = Rows(text);
    // Level 2 fills three rows and only the first has a label, so the curve and the MAC are found
    // by position. That works because Summary puts the level at the very top.
    EXPECT_EQ(rows[1].substr(rows[1].find_first_not_of(' ')), "ECC-NISTK571");
    EXPECT_EQ(rows[2].substr(rows[2].find_first_not_of(' ')), "HMAC-SHA512");
    EXPECT_EQ(ValueOf(text, "Account Recovery:"), "enabled");
    EXPECT_EQ(ValueOf(text, "Account Recovery total agents:"), "5");
    EXPECT_EQ(ValueOf(text, "Account Recovery threshold agents:"), "3");
    EXPECT_EQ(ValueOf(text, "Disallow reuse of previous passwords within:"), "6 months");
    // A maximum of 0 reads as "none", not as zero minutes.
    EXPECT_EQ(ValueOf(text, "Inactivity timeout maximum:"), "none");
    EXPECT_EQ(ValueOf(text, "Password expiry:"), "90 days");
    // With dictionary words allowed in this policy, the rule about phrases does not apply, and the
    // explanatory texts searched for below must be missing too.
    EXPECT_EQ(ValueOf(text, "Allow phrases:"), "N/A");
    EXPECT_EQ(ValueOf(text, "Custom Welcome Message:"), "yes");
    EXPECT_EQ(ValueOf(text, "Custom Welcome Document:"), "no");
    EXPECT_EQ(text.find("Match dictionary words"), std::string::npos);
    EXPECT_EQ(text.find("A phrase is a password"), std::string::npos);

    policy.ReuseWindowMonths = -1;
    // Switching the reuse rule off changes the label as well as the value: "within:" disappears,
    // so the label used for "6 months" would no longer find a row.
    EXPECT_EQ(ValueOf(Summary(policy), "Disallow reuse of previous passwords:"), "disabled");
    EXPECT_EQ(Summary(policy).find("Check for substrings of previous passwords."), std::string::npos);
}

TEST(OfficeOptionsSummary, AValueWithoutAWordIsShownAsItsNumberAndLogged)
{
    // Created before the summary is built so that it catches what ToString logs.
    vc::test::LogCapture log;
    COfficeOptions policy;
    policy.PasswordResetMode = 7;
    policy.AccountRecoveryMode = -3;
    policy.SecureDeleteProcedure = 9;
    const std::string text = Summary(policy);
    EXPECT_EQ(ValueOf(text, "Password Reset:"), "7");
    EXPECT_EQ(ValueOf(text, "Account Recovery:"), "-3");
    // The unknown mode -3 is not treated as off: the agent rows still appear, here with the
    // default total of 2.
    EXPECT_EQ(ValueOf(text, "Account Recovery total agents:"), "2");
    EXPECT_EQ(ValueOf(text, "Secure delete procedure:"), "9");
    // Compares the complete list, so the order is fixed and any further message would fail the
    // test.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "COfficeOptions::ToString: unknown password reset mode 7",
                                  "COfficeOptions::ToString: unknown account recovery mode -3",
                                  "COfficeOptions::ToString: unknown secure delete procedure 9",
                              }));
}

} // namespace
