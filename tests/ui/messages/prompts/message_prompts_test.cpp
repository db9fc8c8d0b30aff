// The message prompts: the flag prompt's caption and notice, the
// mark-for-deletion question and its option, the archive choice, and how
// each answers when killed and opens the messages' help page.
#include "support/ui/wait_until.h"
#include "ui/documents/prompts/prompt_fixture.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/messages/prompts/mark_hidden_msg_confirm_dialog.h"
#include "ui/messages/prompts/message_flag_dialog.h"
#include "ui/messages/prompts/message_prompt_results.h"
#include "ui/messages/prompts/msg_archive_choice_dlg.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <memory>

namespace vc::test {
namespace {

using MessagePromptTest = PromptTest;

// Each script is set for a window by its caption, so these must match the prompts' titles.
const QString kFlagCaption = QStringLiteral("Vellumcrest - Private Message Flag");
const QString kConfirmCaption = QStringLiteral("Vellumcrest - Confirm Mark for Deletion");
const QString kArchiveCaption = QStringLiteral("Vellumcrest - Message Archive");

bool ConfirmMessageDeletion(COptions& options)
{
    return options.Items().confirm_message_deletion;
}

// The flags are mixed in both cases, so read_only alone decides: the notice warns about data to be
// entered, and a read-only prompt takes none.
TEST_F(MessagePromptTest, TheMixedNoticeNamesMessagesOnceAndNeverReadOnly)
{
    const struct
    {
        bool read_only;
        std::size_t notices;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases) {
        // A prompter for each pass, so that the count of notices starts from zero.
        ScriptedPrompter boxes;
        // An answer is scripted only where a notice is due.
        if (c.notices > 0)
            boxes.Answer(PromptAnswer::Ok);
        MessageFlagDialog prompt(nullptr, 2, "note", true, c.read_only);
        prompt.SetPrompter(boxes);
        // The script must be in place before DoModal, which does not return until the prompt is
        // closed.
        modal.Expect(kFlagCaption)
            .Run([&boxes, &c](QWidget* window) {
                if (c.notices > 0) {
                    // The notice need not be there as soon as the window opens. Hiding the window
                    // before it came would spoil the check that it comes only once.
                    EXPECT_TRUE(WaitUntil([&boxes] { return !boxes.asked().empty(); }));
                }
                // Shown again, the prompt tells nothing more.
                window->hide();
                window->show();
                // Gives a second notice the chance to appear, which the count after DoModal would
                // then catch.
                QApplication::processEvents();
                // The prompt was built with flag 2, which the list shows as "Blue", and showing it
                // again keeps that choice.
                EXPECT_EQ(window->findChild<QComboBox*>()->currentText().toStdString(), "Blue");
            })
            .Press("Cancel");
        EXPECT_EQ(prompt.DoModal(), kPromptCancel);
        // Also guards the index below, which needs a recorded notice.
        ASSERT_EQ(boxes.asked().size(), c.notices) << c.read_only;
        if (c.notices > 0)
            EXPECT_EQ(boxes.asked()[0].text.toStdString(),
                      "You have selected multiple messages which have non-identical flag data.\n\n"
                      "The data you enter here will be applied to all selected messages.\n");
    }
}

TEST_F(MessagePromptTest, ReadOnlyFlagRestsOnCancelAndSetFlagTakesTheChoice)
{
    {
        // Flag 4 is set, so there is something to clear, and the buttons can be disabled only
        // because the prompt is read-only.
        MessageFlagDialog prompt(nullptr, 4, "keep", false, true);
        modal.Expect(kFlagCaption)
            .Run([](QWidget* window) {
                // The focus may settle only after the window is up, so the check waits for it.
                EXPECT_TRUE(WaitUntil([window] { return window->focusWidget() != nullptr; }));
                EXPECT_EQ(window->focusWidget(), ButtonWithText(window, "Cancel"));
                EXPECT_FALSE(ButtonWithText(window, "Set Flag")->isEnabled());
                EXPECT_FALSE(ButtonWithText(window, "Clear Flag")->isEnabled());
                EXPECT_TRUE(qobject_cast<QLineEdit*>(FindControl(window, kIdFlagNote))->isReadOnly());
            })
            .Press("Cancel");
        EXPECT_EQ(prompt.DoModal(), kPromptCancel);
    }
    MessageFlagDialog prompt(nullptr, 0, "", false, false);
    modal.Expect(kFlagCaption)
        .Run([](QWidget* window) {
            // The prompt can be edited here, but flag 0 means that none is set, so there is
            // nothing to clear.
            EXPECT_FALSE(ButtonWithText(window, "Clear Flag")->isEnabled());
            // The list starts with flag 1, since 0 means no flag: index 4 is therefore flag 5, as
            // checked below.
            window->findChild<QComboBox*>()->setCurrentIndex(4);
            qobject_cast<QLineEdit*>(FindControl(window, kIdFlagNote))->setText("before Friday");
        })
        .Press("Set Flag");
    // The answer is the button's own id, which tells setting a flag from clearing it. Flag and
    // text are still there to read after the prompt has closed.
    EXPECT_EQ(prompt.DoModal(), kIdSetFlag);
    EXPECT_EQ(prompt.GetFlag(), 5u);
    EXPECT_EQ(prompt.GetFlagText().toStdString(), "before Friday");
}

TEST_F(MessagePromptTest, MarkForDeletionWithTheOptionOffAnswersYesUnseen)
{
    options().SetItem(&COptions::StoredItems::confirm_message_deletion, false);
    // Starts from unchanged options, so that the last check sees only what the prompt does.
    options().SetChanged(false);
    MarkHiddenMsgConfirmDialog prompt(central, nullptr);
    // No window is expected here, and the answer is the one that a click on Yes would give.
    EXPECT_EQ(prompt.DoModalUnlessSuppressed(), kPromptOk);
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_FALSE(options().IsChanged());
}

// Both parts are needed: a tick followed by No leaves the option on, and so does Yes without the
// tick. The case that would be Yes alone still gives the same answer as Yes with the tick.
TEST_F(MessagePromptTest, MarkForDeletionSwitchesTheOptionOffOnlyByYesWithTheTick)
{
    const struct
    {
        const char* button;
        bool tick;
        int answer;
        bool option_after;
    } cases[] = {
        {"Yes", true, kPromptOk, false},
        {"No", true, kPromptCancel, true},
        {"Yes", false, kPromptOk, true},
    };
    for (const auto& c : cases) {
        // Set in each pass, because the first case leaves the option switched off and the prompt
        // would then not show.
        options().SetItem(&COptions::StoredItems::confirm_message_deletion, true);
        options().SetChanged(false);
        MarkHiddenMsgConfirmDialog prompt(central, nullptr);
        modal.Expect(kConfirmCaption)
            .Run([](QWidget* window) {
                EXPECT_EQ(PromptText(window, 0),
                          "Are you sure you want to mark the selected messages for deletion?");
                EXPECT_EQ(ButtonWithText(window, "Cancel"), nullptr) << "No is the prompt's Cancel";
            })
            .Tick("Don't ask me this again", c.tick)
            .Press(QString::fromUtf8(c.button));
        EXPECT_EQ(prompt.DoModalUnlessSuppressed(), c.answer) << c.button << c.tick;
        EXPECT_EQ(ConfirmMessageDeletion(options()), c.option_after) << c.button << c.tick;
        // The options count as changed only when the prompt really switched one off, so a plain
        // Yes or No gives nothing new to save.
        EXPECT_EQ(options().IsChanged(), !c.option_after) << c.button << c.tick;
        EXPECT_TRUE(options().Items().confirm_document_deletion) << "the documents' option is another";
    }
}

// Each button answers with an id of its own. Without a selection the first button is disabled, so
// those cases press only the other two.
TEST_F(MessagePromptTest, TheArchiveChoiceOffersSelectedOnlyWithASelection)
{
    const struct
    {
        bool selection;
        const char* press;
        int answer;
    } cases[] = {
        {true, "Selected Messages", kIdSelectedMessages},
        {true, "All Messages", kIdAllMessages},
        {false, "All Messages", kIdAllMessages},
        {false, "Cancel", kPromptCancel},
    };
    for (const auto& c : cases) {
        CMsgArchiveChoiceDlg prompt(nullptr, c.selection);
        modal.Expect(kArchiveCaption)
            .Run([&c](QWidget* window) {
                EXPECT_EQ(PromptText(window, 0), "Do you wish to create an archive of your messages?");
                // The button stays in the prompt without a selection and is merely disabled. A
                // missing button would give a null pointer here.
                EXPECT_EQ(ButtonWithText(window, "Selected Messages")->isEnabled(), c.selection);
                EXPECT_TRUE(ButtonWithText(window, "All Messages")->isEnabled());
            })
            .Press(QString::fromUtf8(c.press));
        EXPECT_EQ(prompt.DoModal(), c.answer) << c.selection << c.press;
    }
}

TEST_F(MessagePromptTest, KilledPromptsAnswerMinusTwoAndHelpOpensTheMessagesPage)
{
    // Functions rather than finished prompts, because the kill has to fall between building a
    // prompt and running it. They share the DocumentPrompt base, so one loop serves all three.
    const std::function<std::unique_ptr<DocumentPrompt>()> makers[] = {
        [] { return std::make_unique<MessageFlagDialog>(nullptr, 0, "", true, false); },
        [this] { return std::make_unique<MarkHiddenMsgConfirmDialog>(central, nullptr); },
        [] { return std::make_unique<CMsgArchiveChoiceDlg>(nullptr, true); },
    };
    for (const auto& make : makers) {
        std::unique_ptr<DocumentPrompt> prompt = make();
        // The prompt has been built but not run, and the kill must still reach it: DoModal then
        // returns at once, without a window to script.
        registry.KillAllPopups();
        EXPECT_EQ(prompt->DoModal(), kPromptKilled);
    }
    // The flag prompt above has mixed data and can be edited, so it would give its notice if
    // shown. Killed beforehand, it must stay silent.
    EXPECT_TRUE(prompter.asked().empty());

    CMsgArchiveChoiceDlg prompt(nullptr, false);
    // Help leaves the prompt open, so Cancel still has a window to close.
    modal.Expect(kArchiveCaption).Press("Help").Press("Cancel");
    EXPECT_EQ(prompt.DoModal(), kPromptCancel);
    // One press of Help opens one page, and the index below relies on that.
    ASSERT_EQ(links.opened().size(), 1u);
    EXPECT_EQ(links.opened()[0], QUrl::fromLocalFile(help.PagePath(HelpTopic::Messages)));
}

} // namespace
} // namespace vc::test
