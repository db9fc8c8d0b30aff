// The options sheet: when it asks before discarding, when OK is offered, that
// filling the pages is no change, that a refused value keeps its page (tab
// switch and OK alike) and that a page never shown writes nothing.
#include "options_bench.h"

#include "ui/components/dialogs/property_page.h"

#include <QApplication>

namespace vc::test::options_tab_dlg_test {
namespace {

using namespace vc::test::options_bench;
using namespace vc::users;

// Compares the whole title, so a second star would fail as well as a missing one.
bool TitleMarked(const COptionsTabDlg& sheet)
{
    return sheet.windowTitle() == QStringLiteral("Vellumcrest - Options *");
}

// Runs two sheets on one bench: an untouched one that must close without a question, then a
// changed one where the first answer keeps it open and the second lets it go.
TEST(OptionsSheet, CancelAsksOnlyAfterAChangeAndNoKeepsTheSheet)
{
    OptionsBench b;
    EXPECT_EQ(b.Run(kDocuments,
                    [](COptionsTabDlg& sheet, COptionsPropertyPage&) {
                        EXPECT_FALSE(OkButton(sheet)->isEnabled());
                        sheet.reject();
                        EXPECT_FALSE(sheet.isVisible());
                    }),
              kIdCancel);
    EXPECT_TRUE(b.prompter.asked().empty());

    // Queued before the sheet runs, because the prompts come up inside reject(). The first reject
    // takes No, the second takes Yes.
    b.prompter.Answer(PromptAnswer::No).Answer(PromptAnswer::Yes);
    EXPECT_EQ(b.Run(kChat,
                    [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
                        // Spell checking is on by default, so this click turns it off and is a
                        // real change.
                        Click(&page, kIdChatSpellCheck);
                        EXPECT_TRUE(OkButton(sheet)->isEnabled());
                        EXPECT_TRUE(TitleMarked(sheet));
                        // Puts the box back, then changes a second page. The sheet must stay
                        // marked, with one star however many pages report a change.
                        Click(&page, kIdChatSpellCheck);
                        Choose(&OptionsBench::ShowTab(sheet, kDocuments), kIdDoubleClickAction, 0);
                        EXPECT_TRUE(TitleMarked(sheet)) << sheet.windowTitle().toStdString();
                        sheet.reject();
                        EXPECT_TRUE(sheet.isVisible());
                        // This time the answer is Yes, so the sheet closes and the run ends with
                        // kIdCancel.
                        sheet.reject();
                    }),
              kIdCancel);
    // An assertion rather than an expectation, since the lines below index the list.
    ASSERT_EQ(b.prompter.asked().size(), 2u);
    EXPECT_EQ(b.prompter.asked()[0].text, QString("Are you sure you want to discard your changes?"));
    EXPECT_EQ(b.prompter.asked()[0].caption, QString("Vellumcrest"));
    EXPECT_EQ(b.prompter.asked()[0].buttons, PromptButtons::YesNo);
    EXPECT_FALSE(b.options.IsChanged());
    EXPECT_TRUE(b.options.Items().spell_check_chat);
}

// Setting a control from code can emit the same signals as a user's edit. This test shows that the
// pages don't take their own filling for a change, and that writing the same values back leaves
// the options unchanged.
TEST(OptionsSheet, FillingEveryPageIsNoChange)
{
    OptionsBench b;
    // Values that differ from the defaults, so that filling moves every control.
    b.options.SetItem(&COptions::StoredItems::prefix_forward_lines, true);
    b.options.SetItem(&COptions::StoredItems::trusted_types_only, false);
    b.options.SetHiddenFilters({204, 108});
    // A server is set along with the transport because the Local page refuses SMTP with a blank
    // one, and the OK below has to succeed.
    b.options.SetLocalItem(&COptions::LocalItems::email_transport, 1);
    b.options.SetLocalItem(&COptions::LocalItems::smtp_server, std::string("mail.example"));
    b.options.SetChatSoundPath("/tmp/chat.wav");
    EXPECT_EQ(b.Run(kDocuments,
                    [](COptionsTabDlg& sheet, COptionsPropertyPage&) {
                        // The names below are indexed by tab, so the count must hold first. A
                        // failure leaves only the action, and the sheet then ends with kLeftOpen
                        // instead of kIdOk.
                        ASSERT_EQ(sheet.GetPageCount(), kTabCount);
                        const char* const tabs[] = {"Documents",  "Messages", "Chat", "Security",
                                                    "Extensions", "Local",    "Other"};
                        // Showing each tab initialises its page, so the OK at the end writes back
                        // all seven and not just the first.
                        for (int tab = 0; tab < kTabCount; ++tab) {
                            EXPECT_EQ(sheet.GetTabControl()->tabText(tab), QString(tabs[tab]));
                            EXPECT_FALSE(OptionsBench::ShowTab(sheet, tab).IsChangeReported()) << tab;
                        }
                        // Delivers events still queued from the filling, so that a late change
                        // report would show up in the checks below.
                        QCoreApplication::processEvents();
                        EXPECT_FALSE(sheet.IsChanged());
                        EXPECT_FALSE(OkButton(sheet)->isEnabled());
                        EXPECT_EQ(sheet.windowTitle(), QString("Vellumcrest - Options"));
                        // Goes through accept() because click() does nothing on a disabled button.
                        PressOk(sheet);
                    }),
              kIdOk);
    EXPECT_FALSE(b.options.IsChanged()) << "writing back unchanged pages changes nothing";
    EXPECT_TRUE(b.prompter.asked().empty());
}

// Both ways out of a page run its check. The same sheet is then corrected and accepted, which
// shows that a refusal leaves it usable.
TEST(OptionsSheet, ARefusedValueKeepsItsPageOnATabSwitchAndOnOk)
{
    OptionsBench b;
    EXPECT_EQ(b.Run(kDocuments,
                    [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
                        // The count must lie between 1 and 1000, so 0 is refused and the later 25
                        // is accepted.
                        Type(&page, kIdRecentDocumentCount, QStringLiteral("0"));
                        sheet.GetTabControl()->setCurrentIndex(kChat);
                        EXPECT_EQ(sheet.GetActiveIndex(), kDocuments);
                        EXPECT_EQ(page.LastWarning().control_id, kIdRecentDocumentCount);
                        // The refusal also puts the focus back on the field at fault.
                        EXPECT_EQ(sheet.focusWidget(), FindControl(&page, kIdRecentDocumentCount));
                        PressOk(sheet);
                        EXPECT_TRUE(sheet.isVisible());
                        Type(&page, kIdRecentDocumentCount, QStringLiteral("25"));
                        PressOk(sheet);
                    }),
              kIdOk);
    EXPECT_EQ(b.options.Items().recent_documents, 25u);
    EXPECT_TRUE(b.options.IsChanged());
}

// OK must write only the pages that were initialised. The two values set below would be altered by
// their pages, so finding them intact proves those pages were passed over.
TEST(OptionsSheet, APageNeverShownWritesNothing)
{
    OptionsBench b;
    // Values the Security and Other pages would replace (beyond the policy's
    // maximum, below the up-down's range) if their OK ran.
    b.options.SetItem(&COptions::StoredItems::idle_minutes, 500u);
    b.options.SetItem(&COptions::StoredItems::automatic_download_limit, 0u);
    EXPECT_EQ(b.Run(kChat,
                    [](COptionsTabDlg& sheet, COptionsPropertyPage& page) {
                        // A change on the page that is shown, so that this OK does write
                        // something: spell checking goes from on to off while the other values
                        // stay.
                        Click(&page, kIdChatSpellCheck);
                        PressOk(sheet);
                    }),
              kIdOk);
    EXPECT_EQ(b.options.Items().idle_minutes, 500u);
    EXPECT_EQ(b.options.Items().automatic_download_limit, 0u);
    EXPECT_FALSE(b.options.Items().spell_check_chat);
    EXPECT_TRUE(b.options.IsChanged());
}

// Builds the sheet directly, because Run expects its scripted window to open and this one must
// not.
TEST(OptionsSheet, KilledBeforeOpeningEndsWithMinusTwo)
{
    OptionsBench b;
    COptionsTabDlg sheet(b.options, b.policy, b.Services(), nullptr);
    // Comes between construction and DoModal, the moment under test: DoModal must then return the
    // killed result at once instead of waiting for a user.
    b.registry.KillAllPopups();
    EXPECT_EQ(sheet.DoModal(), kKilledResult);
    EXPECT_FALSE(b.options.IsChanged());
}

} // namespace
} // namespace vc::test::options_tab_dlg_test
