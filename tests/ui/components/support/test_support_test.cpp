// The test support itself: a script that meets a modal window it did not
// expect fails the test, and so do prompts and answers that do not match.
#include "support/ui/grab.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"

#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using vc::test::ModalScript;
using vc::test::ScriptedPrompter;

TEST(UiTestMain, RunsHeadless)
{
    // The tests open real windows, and the offscreen platform lets them do so without a display.
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}

TEST(ModalScript, UnexpectedModalWindowFailsTheTestAndIsClosed)
{
    // 99 is a marker that exec() must overwrite. A changed value shows that the box was closed and
    // exec() returned.
    int result = 99;
    // The macro catches the failure reported inside its block and fails only if that failure is
    // absent or has another text. The script therefore has to live inside the block.
    EXPECT_NONFATAL_FAILURE(
        {
            ModalScript script;
            QMessageBox box(QMessageBox::Information, "Surprise", "Not in the script");
            result = box.exec();
        },
        "unexpected modal window \"Surprise\"");
    EXPECT_NE(result, 99);
}

TEST(ModalScript, UnusedAnswersFailTheTest)
{
    // Nothing is opened here, so the script can only notice its unused answer when it goes out of
    // scope, which must happen inside the macro.
    EXPECT_NONFATAL_FAILURE(
        {
            ModalScript script;
            script.Expect("Never opened").Press("OK");
        },
        "expected 1 modal window(s), 0 opened");
}

TEST(ModalScript, AnswersNestedWindowsInOrderTypingTickingAndPressing)
{
    QDialog outer;
    outer.setWindowTitle("Outer");
    auto* name = new QLineEdit(&outer);
    name->setObjectName("name");
    QMessageBox inner(QMessageBox::Question, "Inner", "Sure?", QMessageBox::Yes | QMessageBox::No, &outer);
    inner.setCheckBox(new QCheckBox("Do not ask again"));
    int inner_result = 0;

    ModalScript script;
    // Run blocks inside the nested exec() while the second answer deals with Inner. Answers are
    // used in the order in which windows open, so Outer has to be expected first.
    script.Expect("Outer").Type("name", "Ada").Run([&](QWidget*) { inner_result = inner.exec(); });
    script.Expect("Inner").Tick("Do not ask again").Press("Yes");
    // The answer for Outer presses no button. Without this connection nothing would close it once
    // Inner has finished.
    QObject::connect(&inner, &QMessageBox::finished, &outer, [&] { outer.accept(); });

    EXPECT_EQ(outer.exec(), QDialog::Accepted);
    EXPECT_EQ(inner_result, QMessageBox::Yes);
    EXPECT_TRUE(inner.checkBox()->isChecked());
    EXPECT_EQ(name->text(), "Ada");
    EXPECT_TRUE(script.finished());
}

TEST(ScriptedPrompter, AnswersInOrderAndFailsOnAnUnexpectedPrompt)
{
    ScriptedPrompter prompter;
    prompter.Answer(PromptAnswer::Yes).Answer(PromptAnswer::Retry);
    EXPECT_EQ(prompter.Prompt(nullptr, "one", "c", PromptIcon::Question, PromptButtons::YesNo),
              PromptAnswer::Yes);
    EXPECT_EQ(prompter.Prompt(nullptr, "two", "c", PromptIcon::Error, PromptButtons::RetryCancel),
              PromptAnswer::Retry);
    // Both answers are used up by now, so a third prompt must fail.
    EXPECT_NONFATAL_FAILURE(prompter.Prompt(nullptr, "three", "Late", PromptIcon::None, PromptButtons::Ok),
                            "unexpected prompt \"Late\": three");
    // The unexpected prompt is recorded too, which makes three.
    ASSERT_EQ(prompter.asked().size(), 3u);
    EXPECT_EQ(prompter.asked()[1].text, "two");
    EXPECT_EQ(prompter.asked()[1].icon, PromptIcon::Error);
}

TEST(Grab, ReadsThePixelsAWidgetDraws)
{
    QWidget widget;
    widget.resize(20, 10);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(10, 200, 30));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
    // (19, 9) is the last pixel of a 20 by 10 widget, and 20 × 10 = 200 matching pixels mean that
    // the colour fills all of it.
    EXPECT_EQ(vc::test::PixelAt(&widget, QPoint(19, 9)), QColor(10, 200, 30));
    EXPECT_EQ(vc::test::CountPixels(vc::test::GrabImage(&widget), QColor(10, 200, 30)), 200);
}

} // namespace
