// The checks the pages make before they may be left: each case edits one
// page and tries to leave it for another tab; a refusal keeps the page and
// shows its balloon at the control.
#include "options_bench.h"

namespace vc::test::options_checks_test {
namespace {

using namespace vc::test::options_bench;
using namespace vc::users;

// One row of the table. Each row runs on a bench of its own, so rows neither share state nor
// depend on their order.
struct CheckCase
{
    const char* name;
    int tab;
    // Runs before the sheet is built, so the pages fill from the options and policy it sets. Left
    // empty when the defaults will do.
    std::function<void(OptionsBench&)> prepare;
    std::function<void(QWidget* page)> edit;
    // Empty when the page may be left.
    const char* title;
    // Read only when there is a title; rows whose page may be left pass null for both.
    const char* text;
    // The control the warning must name. Rows that may be left omit it, and the 0 then agrees with
    // the id of a page that has warned of nothing.
    int control = 0;
};

// The texts are compared whole, line break included, so a change of wording on a page must be
// repeated here.
const char* const kRecentText = "You must enter a valid count value for recent documents.\nPlease enter a "
                                "value of at between 1 and 1000.";
// The 30 in this text is the maximum set by PolicyMaximum30, so every row that expects it prepares
// the bench with that function.
const char* const kMinutesBetween = "You must enter a valid count value for inactivity timeout "
                                    "minutes.\nPlease enter a value between 1 and 30.";
const char* const kReplyText =
    "If you wish to use a reply prefix, you must specify a prefix which is 10 characters or less.";
const char* const kForwardText =
    "If you wish to use a forward prefix, you must specify a prefix which is 10 characters or less.";
const char* const kLineText =
    "If you wish to use a reply or forward prefix, you must specify a line length of 15 characters or more.";

// A maximum of 0 means no upper limit rather than a limit of zero: 5000 minutes pass under it,
// while 0 minutes are still refused.
void NoPolicyMaximum(OptionsBench& b)
{
    b.policy.InactivityTimeoutMaximum = 0;
}
// Sets the upper bound for the rows around the limit: 30 may be left, 31 and 0 may not.
void PolicyMaximum30(OptionsBench& b)
{
    b.policy.InactivityTimeoutMaximum = 30;
}
// Builds an edit that replaces the text of one field. The closure keeps the bare pointer, so the
// text must outlive the table; the string literals passed here do.
std::function<void(QWidget*)> TypeInto(int id, const char* text)
{
    return [id, text](QWidget* page) { Type(page, id, QString::fromUtf8(text)); };
}

// Limits are tested from both sides: 1 and 1000 pass where 0 and 1001 fail. Prefix lengths count
// spaces, so "12345678 0 " is 11 characters and refused, while " 2345678 0" is 10 and accepted.
// Rows that don't touch a box rely on the default options, where the reply prefix is ticked and
// the forward prefix is not.
const CheckCase kCases[] = {
    {"recent 0",
     kDocuments,
     {},
     TypeInto(kIdRecentDocumentCount, "0"),
     "Invalid Recent Document Count",
     kRecentText,
     kIdRecentDocumentCount},
    {"recent 1001",
     kDocuments,
     {},
     TypeInto(kIdRecentDocumentCount, "1001"),
     "Invalid Recent Document Count",
     kRecentText,
     kIdRecentDocumentCount},
    {"recent not a number",
     kDocuments,
     {},
     TypeInto(kIdRecentDocumentCount, "x"),
     "Invalid Recent Document Count",
     kRecentText,
     kIdRecentDocumentCount},
    {"recent empty",
     kDocuments,
     {},
     TypeInto(kIdRecentDocumentCount, ""),
     "Invalid Recent Document Count",
     kRecentText,
     kIdRecentDocumentCount},
    {"recent 1", kDocuments, {}, TypeInto(kIdRecentDocumentCount, "1"), nullptr, nullptr},
    {"recent 1000", kDocuments, {}, TypeInto(kIdRecentDocumentCount, "1000"), nullptr, nullptr},
    {"SMTP with a blank server",
     kLocal,
     {},
     [](QWidget* page) {
         // The server is required only once SMTP is chosen, and a tab between spaces still counts
         // as blank.
         Click(page, kIdSmtp);
         Type(page, kIdSmtpServer, QStringLiteral(" \t "));
     },
     "Invalid SMTP Server",
     "You must enter a SMTP server name",
     kIdSmtpServer},
    {"MAPI with a blank server", kLocal, {}, [](QWidget* page) { Click(page, kIdMapi); }, nullptr, nullptr},
    {"custom chat sound without a file",
     kLocal,
     {},
     [](QWidget* page) {
         // Item 2 is the custom sound, the choice that makes the path compulsory; a path of spaces
         // alone counts as missing.
         Choose(page, kIdChatSoundChoice, 2);
         Type(page, kIdChatSoundPath, QStringLiteral("  "));
     },
     "Invalid Filename",
     "If you choose to use a custom sound, you must specify a file for that sound",
     kIdChatSoundPath},
    {"SMTP is checked before the sounds",
     kLocal,
     {},
     [](QWidget* page) {
         // Leaves two faults on the page, a custom sound without a file and SMTP without a server.
         // Only the last warning is kept, so the expected title shows which check stopped the
         // page.
         Choose(page, kIdDocumentSoundChoice, 2);
         Click(page, kIdSmtp);
     },
     "Invalid SMTP Server",
     "You must enter a SMTP server name",
     kIdSmtpServer},
    {"31 minutes over a maximum of 30", kSecurity, PolicyMaximum30, TypeInto(kIdInactivityMinutes, "31"),
     "Invalid Inactivity Minutes", kMinutesBetween, kIdInactivityMinutes},
    {"0 minutes under a maximum", kSecurity, PolicyMaximum30, TypeInto(kIdInactivityMinutes, "0"),
     "Invalid Inactivity Minutes", kMinutesBetween, kIdInactivityMinutes},
    {"30 minutes under a maximum of 30", kSecurity, PolicyMaximum30, TypeInto(kIdInactivityMinutes, "30"),
     nullptr, nullptr},
    {"0 minutes without a maximum, lockout off", kSecurity,
     [](OptionsBench& b) {
         // With the lockout off the minutes have no effect, yet 0 is still refused: the check
         // doesn't depend on that option.
         NoPolicyMaximum(b);
         b.options.SetItem(&COptions::StoredItems::idle_lockout, false);
     },
     TypeInto(kIdInactivityMinutes, "0"), "Invalid Inactivity Minutes",
     "You must enter a valid count value for inactivity timeout minutes.\nPlease enter a value greater than "
     "1.",
     kIdInactivityMinutes},
    {"5000 minutes without a maximum", kSecurity, NoPolicyMaximum, TypeInto(kIdInactivityMinutes, "5000"),
     nullptr, nullptr},
    {"reply prefix of 11 characters",
     kMessages,
     {},
     TypeInto(kIdReplyPrefix, "12345678 0 "),
     "Invalid Reply Prefix",
     kReplyText,
     kIdReplyPrefix},
    {"reply prefix of 10 characters with spaces",
     kMessages,
     {},
     TypeInto(kIdReplyPrefix, " 2345678 0"),
     nullptr,
     nullptr},
    {"empty reply prefix, box ticked",
     kMessages,
     {},
     TypeInto(kIdReplyPrefix, ""),
     "Invalid Reply Prefix",
     kReplyText,
     kIdReplyPrefix},
    {"empty reply prefix, box unticked",
     kMessages,
     {},
     [](QWidget* page) {
         // The click unticks the box, which is ticked by default, and an empty prefix is then
         // acceptable.
         Type(page, kIdReplyPrefix, QString());
         Click(page, kIdUseReplyPrefix);
     },
     nullptr,
     nullptr},
    {"empty forward prefix, box ticked",
     kMessages,
     {},
     [](QWidget* page) {
         // This box starts unticked, so the click turns the prefix on and makes the empty text a
         // fault.
         Click(page, kIdUseForwardPrefix);
         Type(page, kIdForwardPrefix, QString());
     },
     "Invalid Forward Prefix",
     kForwardText,
     kIdForwardPrefix},
    {"line length 14, reply prefix ticked",
     kMessages,
     {},
     TypeInto(kIdLineLength, "14"),
     "Invalid Line Length",
     kLineText,
     kIdLineLength},
    {"line length 15, reply prefix ticked", kMessages, {}, TypeInto(kIdLineLength, "15"), nullptr, nullptr},
    {"line length 14, no prefix ticked",
     kMessages,
     {},
     [](QWidget* page) {
         // The same 14 is refused while the reply prefix is ticked. Unticking it leaves neither
         // prefix in use, and the minimum of 15 no longer applies.
         Type(page, kIdLineLength, QStringLiteral("14"));
         Click(page, kIdUseReplyPrefix);
     },
     nullptr,
     nullptr},
};

TEST(OptionsChecks, EachPageRefusesToBeLeftWithAnUnusableValue)
{
    for (const CheckCase& c : kCases) {
        SCOPED_TRACE(c.name);
        OptionsBench b;
        // Calling an empty std::function would throw, so rows without a preparation are skipped
        // here.
        if (c.prepare)
            c.prepare(b);
        b.Run(c.tab, [&](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
            c.edit(&page);
            // The target must differ from the tab under test, since a QTabWidget reports no change
            // when set to its current index. A Security row goes to Chat; a Chat row would go to
            // Documents.
            const int other = c.tab == kChat ? kDocuments : kChat;
            sheet.GetTabControl()->setCurrentIndex(other);
            // Returning ends only this action; Run then closes the sheet that is still open.
            if (!c.title) {
                EXPECT_EQ(sheet.GetActiveIndex(), other);
                EXPECT_EQ(page.LastWarning().control_id, 0);
                return;
            }
            // A refusal must undo the switch, so the active index is again that of the edited
            // page.
            EXPECT_EQ(sheet.GetActiveIndex(), c.tab);
            EXPECT_EQ(page.LastWarning().control_id, c.control);
            EXPECT_EQ(page.LastWarning().title, QString::fromUtf8(c.title));
            EXPECT_EQ(page.LastWarning().text, QString::fromUtf8(c.text));
        });
        // The sheet ended without OK, so no edit may reach the options. What the preparation set
        // doesn't count, because Run clears the changed flag before it opens the sheet.
        EXPECT_FALSE(b.options.IsChanged());
    }
}

} // namespace
} // namespace vc::test::options_checks_test
