// Choices the prompts remember in the user's options: written only when the
// box is ticked and allowed, and the options marked changed only when the
// value really changes.
#include "prompt_fixture.h"
#include "ui/documents/prompts/check_in_options_dialog.h"
#include "ui/documents/prompts/double_click_dialog.h"
#include "ui/documents/prompts/mark_hidden_doc_confirm_dialog.h"
#include "ui/documents/prompts/option_auto_work_choice_dialog.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QCheckBox>

namespace vc::test {
namespace {

using RememberedChoiceTest = PromptTest;

// The fixture finds a box or button by its text, so this must match the label the auto-work and
// double-click prompts show, letter for letter.
const QString kDefaultBox = QStringLiteral("Use this as my default option");

// What DoModal returns and the level stored are separate values: the subfolders button returns
// kAutoWorkSubfoldersResult, yet level 2 is what ChosenLevel gives and the options receive. The
// first row stores 1 over 1 and must leave the changed flag down; the second turns 3 into 0 and
// must raise it.
TEST_F(RememberedChoiceTest, AutoWorkLevelIsStoredOnlyWhenTickedAndChanged)
{
    const struct
    {
        const char* what;
        std::uint32_t stored;
        const char* button;
        bool tick;
        int result;
        int level;
        // In the unticked row this stays 3 although level 2 was chosen: the answer counts for this
        // once and the stored option is left alone.
        std::uint32_t stored_after;
        bool changed;
    } cases[] = {
        {"same level ticked", 1, "Automatically work with other files in current folder", true, 1, 1, 1,
         false},
        {"other level ticked", 3, "Do not automatically work with other files", true, 0, 0, 0, true},
        {"third level ticked", 3, "Automatically work with other files in current folder and subfolders",
         true, kAutoWorkSubfoldersResult, 2, 2, true},
        {"third level unticked", 3, "Automatically work with other files in current folder and subfolders",
         false, kAutoWorkSubfoldersResult, 2, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options().SetItem(&COptions::StoredItems::automatic_work_files, c.stored);
        // Cleared after the seeding, so that a raised flag at the end of the row can come from the
        // prompt alone.
        options().SetChanged(false);
        OptionAutoWorkChoiceDialog prompt(central, nullptr);
        // The script has to be in place before DoModal, which returns only once the prompt is
        // closed.
        modal.Expect("Vellumcrest - Auto-work").Tick(kDefaultBox, c.tick).Press(c.button);
        EXPECT_EQ(prompt.DoModal(), c.result);
        EXPECT_EQ(prompt.ChosenLevel(), c.level);
        EXPECT_EQ(options().Items().automatic_work_files, c.stored_after);
        EXPECT_EQ(options().IsChanged(), c.changed);
    }
}

// Here the result and the stored value are the same number, 0 for Edit and 1 for View. Starting
// from 2, which is neither, makes a ticked answer show up as a change, while starting from 0 and
// pressing Edit shows that storing an equal value is no change.
TEST_F(RememberedChoiceTest, DoubleClickChoiceIsStoredOnlyWhenTickedAndChanged)
{
    FakeDocumentCommands commands;
    const struct
    {
        std::uint32_t stored;
        const char* button;
        bool tick;
        int result;
        std::uint32_t stored_after;
        bool changed;
    } cases[] = {
        {0, "&Edit", true, 0, 0, false},
        {2, "&Edit", true, 0, 0, true},
        {2, "&View", true, 1, 1, true},
        {2, "&View", false, 1, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.tick ? " ticked" : ""));
        options().SetItem(&COptions::StoredItems::document_double_click, c.stored);
        // As in the auto-work test, seeding must not count as a change made by the prompt.
        options().SetChanged(false);
        DoubleClickDialog prompt(central, commands, 9, nullptr);
        modal.Expect("Vellumcrest - Double-Click").Tick(kDefaultBox, c.tick).Press(c.button);
        EXPECT_EQ(prompt.DoModal(), c.result);
        EXPECT_EQ(options().Items().document_double_click, c.stored_after);
        EXPECT_EQ(options().IsChanged(), c.changed);
    }
}

// The box is enabled in one of the three rows, online and not shutting down; going offline or
// shutting down is each enough alone to disable it. The first argument of SetSessionState stays
// true throughout, so it is not what these rows tell apart.
TEST_F(RememberedChoiceTest, DefaultBoxOnlyWhileOnlineAndNotShuttingDown)
{
    const struct
    {
        bool online;
        bool shutting_down;
        bool enabled;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.online) + std::to_string(c.shutting_down));
        central.SetSessionState(true, c.online, c.shutting_down);
        // The button pressed below stands for level 0, so a stored 3 tells whether the answer was
        // written.
        options().SetItem(&COptions::StoredItems::automatic_work_files, std::uint32_t{3});
        options().SetChanged(false);
        OptionAutoWorkChoiceDialog prompt(central, nullptr);
        // Run works on the open prompt before Press answers it, so the box is already forced on
        // when the button is pressed.
        modal.Expect("Vellumcrest - Auto-work")
            .Run([&c](QWidget* window) {
                auto* box = qobject_cast<QCheckBox*>(ButtonWithText(window, kDefaultBox));
                // A failed ASSERT leaves this lambda only, not the test: it keeps the lines below
                // from using a null box, and the rest of the script still runs.
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->isEnabled(), c.enabled);
                // Even ticked behind the user's back, a disabled box stores nothing.
                box->setChecked(true);
            })
            .Press("Do not automatically work with other files");
        EXPECT_EQ(prompt.DoModal(), 0);
        // Every row ticks the box and presses the same button, so the enabled state decides alone:
        // 3 becomes 0 with the box enabled and stays 3 without.
        EXPECT_EQ(options().Items().automatic_work_files, c.enabled ? 0u : 3u);
        EXPECT_EQ(options().IsChanged(), c.enabled);
    }
}

// Each row allows one command, so a prompt that swapped the two buttons or tied them together
// would fail. Cancel is pressed because it can be used in both rows.
TEST_F(RememberedChoiceTest, DoubleClickAsksTheControllerForEditAndView)
{
    const struct
    {
        std::set<int> enabled;
        bool edit;
        bool view;
    } cases[] = {
        {{kEditCommandCode}, true, false},
        {{kViewCommandCode}, false, true},
    };
    for (const auto& c : cases) {
        // A new fake for each row, since asked() gathers the questions and is compared whole
        // below.
        FakeDocumentCommands commands(c.enabled);
        DoubleClickDialog prompt(central, commands, 42, nullptr);
        modal.Expect("Vellumcrest - Double-Click")
            .Run([&c](QWidget* window) {
                EXPECT_EQ(ButtonWithText(window, "&Edit")->isEnabled(), c.edit);
                EXPECT_EQ(ButtonWithText(window, "&View")->isEnabled(), c.view);
            })
            .Press("Cancel");
        EXPECT_EQ(prompt.DoModal(), kPromptCancel);
        // The id given to the constructor must reach the controller unchanged. Comparing the whole
        // vector also fixes the order and refuses a repeated question, even one put while the
        // prompt was open.
        EXPECT_EQ(commands.asked(), (std::vector<std::pair<std::int64_t, int>>{{42, 23}, {42, 30}}));
    }
}

// No prompt is scripted here: DoModal has to return by itself, with the same answer Cancel would
// give.
TEST_F(RememberedChoiceTest, DoubleClickWithNeitherCommandAnswersCancelWithoutShowing)
{
    // An empty set switches both commands off, unlike the default constructor used above, where
    // Edit and View can both be pressed.
    FakeDocumentCommands commands(std::set<int>{});
    DoubleClickDialog prompt(central, commands, 42, nullptr);
    EXPECT_EQ(prompt.DoModal(), kPromptCancel);
    // Both commands are asked about although the first is already refused; one refusal is not
    // enough to skip the prompt.
    EXPECT_EQ(commands.asked().size(), 2u);
}

// With the option off nothing is scripted, so DoModalUnlessSuppressed must answer without a
// window. A caller gets Yes to All, not the plain Yes.
TEST_F(RememberedChoiceTest, MarkForDeletionWithThePromptOffAnswersYesToAllWithoutShowing)
{
    options().SetItem(&COptions::StoredItems::confirm_document_deletion, false);
    MarkHiddenDocConfirmDialog prompt("/w/Plan.odt", false, central, nullptr);
    EXPECT_EQ(prompt.DoModalUnlessSuppressed(), kIdYesToAll);
}

// Yes to All counts as a yes too and switches the prompt off. No with the box ticked stores
// nothing, so a refusal can never lead to later deletions being confirmed unasked.
TEST_F(RememberedChoiceTest, DoNotAskAgainSwitchesThePromptOffOnYesOnly)
{
    const struct
    {
        const char* button;
        bool tick;
        int result;
        bool still_asks;
    } cases[] = {
        {"Yes", true, kPromptOk, false},
        {"Yes to All", true, kIdYesToAll, false},
        {"No", true, kIdSkipFile, true},
        {"Yes", false, kPromptOk, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.tick ? " ticked" : ""));
        options().SetItem(&COptions::StoredItems::confirm_document_deletion, true);
        options().SetChanged(false);
        MarkHiddenDocConfirmDialog prompt("/w/Plan.odt", true, central, nullptr);
        // The prompt is given the full path but shows the file name alone.
        modal.Expect("Vellumcrest - Confirm Mark for Deletion")
            .Run([](QWidget* window) { EXPECT_EQ(PromptText(window, 1), "Plan.odt"); })
            .Tick("Don't ask me this again", c.tick)
            .Press(c.button);
        EXPECT_EQ(prompt.DoModalUnlessSuppressed(), c.result);
        EXPECT_EQ(options().Items().confirm_document_deletion, c.still_asks);
        // The option starts as true, so it has changed exactly when it no longer asks.
        EXPECT_EQ(options().IsChanged(), !c.still_asks);
    }
}

// The box says the opposite of the option: an option of true starts with the box clear. There is
// something to store only when both hold the same value, as in the third row, where true and a
// ticked box turn the option to false.
TEST_F(RememberedChoiceTest, ShowCheckInOptionsFollowsTheShiftBoxWhenItChanged)
{
    const struct
    {
        bool option;
        bool shift_only;
        bool changed;
        bool option_after;
    } cases[] = {
        {true, false, false, true},  // the box as it started: nothing to store
        {false, true, false, false}, // the same
        {true, true, true, false},   // ticked: show only with Shift
        {false, false, true, true},  // unticked: always show
    };
    for (const auto& c : cases) {
        options().SetItem(&COptions::StoredItems::show_check_in_options, c.option);
        options().SetChanged(false);
        // Called directly, with no prompt open; the returned value must agree with the changed
        // flag read below.
        EXPECT_EQ(StoreShowCheckInOptions(central, c.shift_only), c.changed);
        EXPECT_EQ(options().Items().show_check_in_options, c.option_after);
        EXPECT_EQ(options().IsChanged(), c.changed);
    }
}

} // namespace
} // namespace vc::test
