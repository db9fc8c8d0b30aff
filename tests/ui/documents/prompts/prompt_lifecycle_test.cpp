// How every prompt opens and ends: killed by the session's end before or
// while it is open it answers -2 and does nothing else; Escape and the close
// box answer Cancel, never the 0 that two prompts give as a real answer.
#include "prompt_fixture.h"
#include "ui/documents/prompts/check_in_options_dialog.h"
#include "ui/documents/prompts/delete_confirm_dialog.h"
#include "ui/documents/prompts/document_flag_dialog.h"
#include "ui/documents/prompts/double_click_dialog.h"
#include "ui/documents/prompts/download_and_command_prompt_dialog.h"
#include "ui/documents/prompts/edit_doc_view_file_changed_dialog.h"
#include "ui/documents/prompts/option_auto_work_choice_dialog.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QMainWindow>
#include <QTest>

#include <functional>
#include <memory>

namespace vc::test {
namespace {

using PromptLifecycleTest = PromptTest;

// Kills each prompt between its construction and DoModal, which works only if a prompt is known to
// the registry as soon as it is made and remembers the kill until it is opened. No modal window is
// scripted, since none may appear.
TEST_F(PromptLifecycleTest, KilledBeforeOpeningAnswersMinusTwoWithoutAWindow)
{
    FakeDocumentCommands commands;
    // The download prompt would answer 1 at once and the double-click prompt
    // would ask the controller: killed, neither happens.
    const std::function<std::unique_ptr<Dialog>()> makers[] = {
        [&] { return std::make_unique<DoubleClickDialog>(central, commands, 5, nullptr); },
        [&] {
            return std::make_unique<DownloadAndCommandPromptDialog>(false, "viewed", "View", true, central,
                                                                    10, nullptr);
        },
        [&] { return std::make_unique<CheckInOptionsDialog>(false, false, nullptr); },
        [&] { return std::make_unique<DeleteConfirmDialog>("Plan.odt", true, false, nullptr); },
        [&] { return std::make_unique<DocumentFlagDialog>(nullptr, 0, "", true, false); },
    };
    // Each prompt is made inside the loop, because KillAllPopups ends every prompt registered at
    // that moment, and prompts made up front would all be killed in the first pass.
    for (const auto& make : makers) {
        std::unique_ptr<Dialog> prompt = make();
        registry.KillAllPopups();
        EXPECT_EQ(prompt->DoModal(), kPromptKilled);
        EXPECT_FALSE(prompt->isVisible());
    }
    EXPECT_TRUE(commands.asked().empty());
    EXPECT_TRUE(prompter.asked().empty());
}

// The default option is ticked before the kill, so the test would notice if a killed prompt still
// saved its choice. It must leave the level at -1 and the options unchanged.
TEST_F(PromptLifecycleTest, KilledWhileOpenAnswersMinusTwo)
{
    OptionAutoWorkChoiceDialog prompt(central, nullptr);
    modal.Expect("Vellumcrest - Auto-work").Tick("Use this as my default option").Run([this](QWidget*) {
        registry.KillAllPopups();
    });
    EXPECT_EQ(prompt.DoModal(), kPromptKilled);
    EXPECT_EQ(prompt.ChosenLevel(), -1);
    EXPECT_FALSE(options().IsChanged());
}

// Uses the double-click prompt because its Edit button answers 0, which is also the value of
// QDialog::Rejected. A plain rejection passed through unchanged would read as Edit.
TEST_F(PromptLifecycleTest, EscapeAndTheCloseBoxAnswerCancel)
{
    FakeDocumentCommands commands;
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); },
        [](QWidget* window) { window->close(); },
    };
    // A prompt is used up by its DoModal here, so each way of closing gets a new one.
    for (const auto& way : ways) {
        DoubleClickDialog prompt(central, commands, 5, nullptr);
        modal.Expect("Vellumcrest - Double-Click").Run(way);
        EXPECT_EQ(prompt.DoModal(), kPromptCancel);
    }
}

// The key goes to the window and not to a button, so the answer shows which button is the default.
// For this prompt kPromptOk is the answer of Yes.
TEST_F(PromptLifecycleTest, EnterPressesTheDefaultButton)
{
    DeleteConfirmDialog confirm("Plan.odt", false, false, nullptr);
    modal.Expect("Vellumcrest - Document Delete").Run([](QWidget* window) {
        QTest::keyClick(window, Qt::Key_Return);
    });
    EXPECT_EQ(confirm.DoModal(), kPromptOk);
}

// With the second and third arguments false the Cancel button is disabled. The prompt table passes
// true for both and can press Cancel.
TEST_F(PromptLifecycleTest, WithoutLeaveToCancelEscapeAndTheCloseBoxDoNothing)
{
    CEditDocViewFileChangedDialog prompt("Plan.odt", false, false, false, true, nullptr);
    modal.Expect("Vellumcrest - Edit Document")
        .Run([](QWidget* window) {
            EXPECT_FALSE(ButtonWithText(window, "Cancel")->isEnabled());
            QTest::keyClick(window, Qt::Key_Escape);
            window->close();
            // Checked after both attempts, so the window has survived Escape as well as close().
            // Only a real choice, Keep Changes below, ends the prompt.
            EXPECT_TRUE(window->isVisible());
        })
        .Press("Keep Changes");
    EXPECT_EQ(prompt.DoModal(), kIdKeepChanges);
}

TEST_F(PromptLifecycleTest, OpeningBringsTheMainWindowForward)
{
    QMainWindow main_window;
    // Minimized before the prompt exists, so that only opening the prompt can have restored it.
    main_window.showMinimized();
    DeleteConfirmDialog prompt("Plan.odt", false, false, &main_window);
    modal.Expect("Vellumcrest - Document Delete").Press("No");
    EXPECT_EQ(prompt.DoModal(), kIdSkipFile);
    EXPECT_FALSE(main_window.isMinimized());
}

// The prompt is never opened: the texts are already set once it is constructed.
TEST_F(PromptLifecycleTest, TextsNeverReadAsMarkup)
{
    DeleteConfirmDialog prompt("<b>Plan</b>.odt", false, false, nullptr);
    const auto* name = prompt.findChild<QLabel*>(PromptTextName(1));
    ASSERT_NE(name, nullptr);
    // This is the check that matters, because text() returns the tags unchanged in every format. A
    // label left at Qt's default of guessing the format would show the name in bold without its
    // tags.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text().toStdString(), "<b>Plan</b>.odt");
}

} // namespace
} // namespace vc::test
