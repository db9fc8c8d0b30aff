// The program's prompter shows a message box with the caption, text and
// buttons asked for and answers the button pressed.
#include "support/ui/modal_script.h"
#include "ui/components/ports/prompter.h"

#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

using vc::test::ModalScript;

TEST(MessageBoxPrompter, AnswersTheButtonPressed)
{
    struct Case
    {
        PromptButtons buttons;
        const char* press;
        PromptAnswer expected;
    };
    const Case cases[] = {
        {PromptButtons::Ok, "OK", PromptAnswer::Ok},
        {PromptButtons::OkCancel, "Cancel", PromptAnswer::Cancel},
        {PromptButtons::YesNo, "No", PromptAnswer::No},
        {PromptButtons::YesNoCancel, "Yes", PromptAnswer::Yes},
        {PromptButtons::RetryCancel, "Retry", PromptAnswer::Retry},
        {PromptButtons::AbortRetryIgnore, "Ignore", PromptAnswer::Ignore},
    };
    MessageBoxPrompter prompter;
    for (const Case& c : cases) {
        ModalScript script;
        script.Expect("Vellumcrest").Press(c.press);
        EXPECT_EQ(prompter.Prompt(nullptr, "Delete it?", "Vellumcrest", PromptIcon::Question, c.buttons),
                  c.expected)
            << c.press;
    }
}

TEST(MessageBoxPrompter, ShowsTextAndIcon)
{
    MessageBoxPrompter prompter;
    ModalScript script;
    script.Expect("Caption").Run([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "The text");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        box->reject();
    });
    // Closed without a button: the Escape answer of Yes/No is No.
    EXPECT_EQ(prompter.Prompt(nullptr, "The text", "Caption", PromptIcon::Warning, PromptButtons::YesNo),
              PromptAnswer::No);
}

// Texts carry names from outside: markup in them shows as written.
TEST(MessageBoxPrompter, ShowsItsTextAsPlainText)
{
    MessageBoxPrompter prompter;
    ModalScript script;
    script.Expect("Caption").Run([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        box->accept();
    });
    prompter.Prompt(nullptr, "Signed by <b>olga</b>", "Caption", PromptIcon::None, PromptButtons::Ok);
}

} // namespace
