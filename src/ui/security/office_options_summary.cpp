// The policy as the summary dialog shows it: rows of a label and a value,
// laid out so that every value starts at the same column.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/security/office_options.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

using Line = COfficeOptions::Line;

// Counted into the label width by Rows::Text, so an indented label can push the value column to
// the right.
constexpr std::size_t kIndent = 4;
// Spaces after the widest label, so that even its value stands clear of it.
constexpr std::size_t kGap = 4;

// The summary label of each text type, in type order.
constexpr const char* kTextLabels[kPolicyTextCount] = {
    "Custom Edit Warning:",
    "Custom View Warning:",
    "Custom Import Warning:",
    "Custom Export Warning:",
    "Custom Work Warning:",
    "Custom Secure Delete Warning:",
    "Custom Trust List Warning:",
    "Custom Key Generation Warning:",
    "Custom Key Recovery Warning:",
    "Custom Account Recovery Warning:",
    "Custom Unsafe Path Warning:",
    "Custom Key Trust Level Warning:",
    "Custom Remember Password Warning:",
    "Custom Email Warning:",
    "Custom Password Read Me:",
    "Custom Password Reset Read Me:",
    "Custom Account Recovery Read Me:",
    "Custom Login Warning:",
    "Custom Welcome Document:",
    "Custom Welcome Message:",
};

// Gathers all rows first and lays them out only in Text, because the value column depends on the
// widest label, which may be the last one added.
class Rows
{
public:
    void Add(std::string label, std::string value)
    {
        lines_.push_back({std::move(label), std::move(value), false});
    }
    // The whole line goes into the label and the value stays empty, so explanations and header
    // lines count towards the column width too.
    void Indented(std::string label) { lines_.push_back({std::move(label), {}, true}); }
    void Blank() { lines_.push_back({}); }
    void YesNo(const char* label, bool value) { Add(label, value ? "yes" : "no"); }
    void EnabledDisabled(const char* label, bool value) { Add(label, value ? "enabled" : "disabled"); }

    // Two passes: the first finds the widest label with its indent, the second pads every label to
    // it. With "Key expiry:" (11) and an indented "User: ann" (4 + 9) the width is 13, and with
    // the gap of 4 each value starts after 17 characters.
    std::string Text() const
    {
        std::size_t width = 0;
        for (const Line& line : lines_)
            width = std::max(width, line.label.size() + (line.indented ? kIndent : 0));
        std::string text;
        for (const Line& line : lines_) {
            std::string label = line.indented ? std::string(kIndent, ' ') + line.label : line.label;
            // The width is the maximum over the same rows, so this can only pad a label, never cut
            // it. A blank row becomes a line of spaces.
            label.resize(width, ' ');
            text += label;
            text.append(kGap, ' ');
            text += line.value;
            text += '\n';
        }
        return text;
    }

private:
    std::vector<Line> lines_;
};

// The policy is the office's data: a value the summary has no word for is
// shown as its number.
std::string ModeText(std::int32_t mode, const char* what)
{
    // The parameter what serves only the log line for an unknown mode; the returned text does not
    // contain it.
    switch (mode) {
    case 0:
        return "disabled";
    case 1:
        return "enabled";
    case 2:
        return "optional";
    default:
        LogMessageFormat("COfficeOptions::ToString: unknown %s %d", what, mode);
        return std::to_string(mode);
    }
}

std::string SecureDeleteProcedureText(std::int32_t procedure)
{
    // Same fallback as ModeText: an unknown procedure is logged and shown as its number, so the
    // summary is still completed.
    switch (procedure) {
    case 0:
        return "DoD 5220.22-M";
    case 1:
        return "Pseudorandom Data";
    default:
        LogMessageFormat("COfficeOptions::ToString: unknown secure delete procedure %d", procedure);
        return std::to_string(procedure);
    }
}

std::string JoinedOrNone(const std::vector<std::string>& names)
{
    // An empty list needs a word of its own, or the row would show a label with nothing after it.
    if (names.empty())
        return "none";
    std::string joined;
    // The separator goes before each name but the first, told by joined still being empty: A and B
    // give "A, B" with no trailing comma.
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

// The names and the date are part of the labels, so a long user name moves the value column of the
// whole summary.
void AddHeader(Rows& rows, const std::string& user_name, const std::string& full_name,
               const std::string& date)
{
    rows.Add("Security policy last modified:", {});
    rows.Indented("User: " + user_name + " (" + full_name + ")");
    rows.Indented("Date: " + date);
    rows.Blank();
}

void AddOfficeSection(Rows& rows, const COfficeOptions& policy)
{
    std::string algorithm;
    std::string mac;
    std::string curve;
    // Fills the three strings in the order algorithm, mac, curve, while the rows below show the
    // curve before the mac. Keep the arguments and the rows apart when changing either.
    policy.GetSecurityLevelParts(algorithm, mac, curve);
    rows.Add("Cryptographic security level:", algorithm);
    // An empty label puts the curve, and then the mac, under the algorithm in the value column, as
    // further lines of the same entry.
    rows.Add({}, curve);
    rows.Add({}, mac);
    rows.Blank();

    // Only -1 reads as "none"; any other number is printed, 1 as "1 month" and 12 as "12 months".
    const std::int32_t expiry = policy.KeyExpiryMonths;
    rows.Add("Key expiry:",
             expiry == -1 ? "none" : std::to_string(expiry) + (expiry == 1 ? " month" : " months"));
    rows.Blank();

    rows.Add("Password Reset:", ModeText(policy.PasswordResetMode, "password reset mode"));
    rows.YesNo("Custom Password Reset suggested questions:", policy.GetUseCustomQuestions());
    rows.Add("Account Recovery:", ModeText(policy.AccountRecoveryMode, "account recovery mode"));
    // Without recovery the agent counts have no meaning and show as N/A. An unknown mode is not
    // off, so its counts are printed. The agents' names below are listed in either case.
    const bool recovery_off = policy.AccountRecoveryMode == 0;
    rows.Add("Account Recovery total agents:", recovery_off ? "N/A" : std::to_string(policy.RecoveryTotal));
    rows.Add("Account Recovery threshold agents:",
             recovery_off ? "N/A" : std::to_string(policy.RecoveryThreshold));
    rows.Add("Default Recovery agents:", JoinedOrNone(policy.GetDefaultRecoveryAgents()));
    rows.Blank();

    rows.Add("Secure delete procedure:", SecureDeleteProcedureText(policy.SecureDeleteProcedure));
    rows.Add("Secure delete iterations:", std::to_string(policy.SecureDeleteIterations));
    rows.Blank();
    rows.YesNo("Use EFS where available:", policy.UseEFS);
    rows.Blank();

    // Zero and negative values both mean that no timeout is forced, the same reading as
    // TimeoutWeakness uses when policies are compared.
    const std::int32_t timeout = policy.InactivityTimeoutMaximum;
    rows.Add("Inactivity timeout maximum:", timeout < 1 ? "none" : std::to_string(timeout) + " minutes");
    rows.EnabledDisabled("Secure delete and work file protection skip:", policy.AllowSecureDeleteSkip);
    rows.EnabledDisabled("\"Remember My Password\" command:", policy.AllowRememberPassword);
    rows.YesNo("Display Login Warning:", policy.DisplayLoginWarning);
    rows.EnabledDisabled("Warning suppression options:", policy.AllowWarningSuppression);
    rows.EnabledDisabled("Export command:", policy.AllowExport);
    rows.EnabledDisabled("Email command:", policy.AllowEmail);
    rows.EnabledDisabled("Archive command:", policy.AllowArchive);
    rows.EnabledDisabled("Print command:", policy.AllowPrint);
    rows.EnabledDisabled("Email Notification command:", policy.AllowEmailNotification);
    rows.EnabledDisabled("Export to Office command:", policy.AllowExportToOffice);
    rows.Blank();

    // The type number indexes both the labels and the policy's texts, so the label table must keep
    // the type order. The answer tells only whether a custom text is set; "no" means the built-in
    // one applies.
    for (int type = 0; type < kPolicyTextCount; ++type)
        rows.YesNo(kTextLabels[type], !policy.GetText(type).empty());
    rows.Blank();
}

// Indented explanation rows between two blank rows.
void AddExplanation(Rows& rows, std::initializer_list<const char*> lines)
{
    // The callers put another row between two explanations, so their blank rows do not meet.
    rows.Blank();
    for (const char* line : lines)
        rows.Indented(line);
    rows.Blank();
}

// Explanations are added only for rules that are switched on. They are fixed texts, not read from
// the policy or the checker, so a change to a check, such as its minimum length of 4, must be made
// here as well.
void AddPasswordSection(Rows& rows, const COfficeOptions& policy, bool password_section_only)
{
    const std::int32_t expiry = policy.PasswordExpiryDays;
    rows.Add("Password expiry:", expiry == -1 ? "none" : std::to_string(expiry) + " days");

    const std::int32_t window = policy.ReuseWindowMonths;
    // The label changes with the value: without a window the row drops the word "within", since no
    // period follows.
    if (window == -1) {
        rows.Add("Disallow reuse of previous passwords:", "disabled");
    } else {
        // INT_MAX is caught before formatting, so the mark for the whole history is not printed as
        // a number of months.
        rows.Add("Disallow reuse of previous passwords within:",
                 window == INT_MAX ? "unlimited" : NumberFormat(window) + " months");
        AddExplanation(rows, {"Check for substrings of previous passwords.",
                              "Minimum matching substring length is 4.", "Comparison is case-insensitive."});
    }

    rows.Add("Miniumum password length:", std::to_string(policy.MinimumPasswordLength) + " characters");
    rows.YesNo("Disallow known values:", policy.DisallowKnownValues);
    if (policy.DisallowKnownValues)
        AddExplanation(rows, {"Check for substrings of username, full name,", "office name, etc.",
                              "Minimum matching substring length is 4.", "Comparison is case-insensitive."});
    rows.YesNo("Disallow dictionary words:", policy.DisallowDictionaryWords);
    if (policy.DisallowDictionaryWords)
        AddExplanation(rows,
                       {"Match dictionary words of length 3 or more.", "Comparison is case-insensitive."});
    // Phrases are an exception to the dictionary rule. Without that rule the stored flag has no
    // effect to show, so the row reads N/A whatever the flag holds.
    if (policy.DisallowDictionaryWords)
        rows.YesNo("Allow phrases:", policy.AllowPhrases);
    else
        rows.Add("Allow phrases:", "N/A");
    // Needs both flags: AllowPhrases can still be set while the dictionary rule is off, and the
    // explanation would then follow a row that says N/A.
    if (policy.DisallowDictionaryWords && policy.AllowPhrases)
        AddExplanation(rows, {"A phrase is a password with at least 3 words."});
    rows.YesNo("Do quality check:", policy.DoQualityCheck);
    if (policy.DoQualityCheck)
        AddExplanation(rows,
                       {"Require 3 of 4 character classes (digit, upper,", "lower, other).",
                        "Check for patterns ('aaa', 'abc', 'abab') of", "length 3 or more.",
                        "Check that a majority of the characters are", "unique.",
                        "Check that a majority of the characters are", "high-entropy (lower or upper)."});
    rows.YesNo("Do bi-directional checks:", policy.DoBidirectionalChecks);
    if (policy.DoBidirectionalChecks)
        AddExplanation(rows,
                       {"Check for reverse known values, dictionary words,", "and previous passwords."});
    // The forced upgrade concerns existing passwords, not the rules for a new one, so the short
    // form ends before it.
    if (password_section_only)
        return;
    rows.YesNo("Force users to upgrade existing passwords:", policy.ForceUpgrade);
    if (policy.ForceUpgrade)
        AddExplanation(rows, {"Users required to select a new password when the",
                              "password policy is changed and user's existing",
                              "password does not conform to new policy."});
}

} // namespace

// The user names and the date are used only with the header. The earlier content of text is
// replaced, not added to.
void COfficeOptions::ToString(const COfficeOptions& policy, std::string& text, bool with_header,
                              const std::string& user_name, const std::string& full_name,
                              const std::string& date, bool password_section_only)
{
    Rows rows;
    if (with_header)
        AddHeader(rows, user_name, full_name, date);
    if (!password_section_only)
        AddOfficeSection(rows, policy);
    // Added in both forms; the flag here only drops the last row, while above it leaves out the
    // whole office section.
    AddPasswordSection(rows, policy, password_section_only);
    text = rows.Text();
}
