// The flag prompt: the colour the list starts at, when Clear Flag can be
// pressed, the note of a new flag, the mixed-selection notice and read-only.
#include "prompt_fixture.h"
#include "support/ui/wait_until.h"
#include "ui/documents/prompts/document_flag_dialog.h"
#include "ui/documents/prompts/prompt_pictograms.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace vc::test {
namespace {

using FlagPromptTest = PromptTest;

// The prompt table test repeats this caption as its own literal, so a changed caption has to be
// changed in both places.
const QString kFlagCaption = QStringLiteral("Vellumcrest - Private Document Flag");

// Searches by type alone, so it relies on the colour list being the first combo box found in the
// prompt. It gives null when there is none, and the callers dereference the result without
// checking.
QComboBox* Colours(QWidget* window)
{
    return window->findChild<QComboBox*>();
}

TEST_F(FlagPromptTest, ListStartsAtTheFlagsColourAndClearFlagNeedsAFlag)
{
    // Values 1 to 5 name the five colours in list order; 0 (no flag) and 9 (beyond the list) both
    // start at Red. Clear Flag is refused only for 0 without a mixed selection: with {0, true}
    // some of the documents may still carry a flag, so it stays enabled.
    const struct
    {
        std::uint32_t flag;
        bool mixed;
        const char* colour;
        bool can_clear;
    } cases[] = {
        {0, false, "Red", false}, {0, true, "Red", true},     {1, false, "Red", true},
        {2, false, "Blue", true}, {5, false, "Yellow", true}, {9, false, "Red", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        // The mixed notice is asked while DoModal runs, so its answer has to be queued before
        // that.
        if (c.mixed)
            prompter.Answer(PromptAnswer::Ok);
        DocumentFlagDialog prompt(nullptr, c.flag, "note", c.mixed, false);
        prompt.SetPrompter(prompter);
        modal.Expect(kFlagCaption)
            .Run([this, &c](QWidget* window) {
                // The notice comes once the prompt is showing, not from the constructor, so the
                // script waits for it before it looks at the controls.
                if (c.mixed) {
                    EXPECT_TRUE(WaitUntil([this] { return !prompter.asked().empty(); }));
                }
                // A failed ASSERT leaves only this lambda, not the test body.
                ASSERT_EQ(Colours(window)->count(), 5);
                EXPECT_EQ(Colours(window)->currentText().toStdString(), c.colour);
                EXPECT_EQ(ButtonWithText(window, "Clear Flag")->isEnabled(), c.can_clear);
                EXPECT_TRUE(ButtonWithText(window, "Set Flag")->isEnabled());
            })
            .Press("Cancel");
        EXPECT_EQ(prompt.DoModal(), kPromptCancel);
    }
}

// Walks the whole list first, then picks one colour and a note, and reads both back from the
// dialog after it has closed.
TEST_F(FlagPromptTest, SetFlagTakesTheColoursValueAndTheNote)
{
    DocumentFlagDialog prompt(nullptr, 0, "", false, false);
    modal.Expect(kFlagCaption)
        .Run([](QWidget* window) {
            const QStringList names{"Red", "Blue", "White", "Green", "Yellow"};
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(Colours(window)->itemText(i), names[i]);
                // The stored value is the index plus one, which keeps 0 free to mean no flag.
                EXPECT_EQ(Colours(window)->itemData(i).toUInt(), static_cast<unsigned>(i + 1));
                EXPECT_FALSE(Colours(window)->itemIcon(i).isNull());
            }
            // Index 3 is Green, whose value is 3 + 1 = 4, the flag expected from GetFlag below.
            Colours(window)->setCurrentIndex(3);
            qobject_cast<QLineEdit*>(FindControl(window, kIdFlagNote))->setText("call back Tuesday");
        })
        .Press("Set Flag");
    EXPECT_EQ(prompt.DoModal(), kIdSetFlag);
    EXPECT_EQ(prompt.GetFlag(), 4u);
    EXPECT_EQ(prompt.GetFlagText().toStdString(), "call back Tuesday");
}

TEST_F(FlagPromptTest, MixedSelectionIsToldOnceWhenThePromptShows)
{
    prompter.Answer(PromptAnswer::Ok);
    DocumentFlagDialog prompt(nullptr, 3, "", true, false);
    prompt.SetPrompter(prompter);
    // Clear Flag is pressed only after the notice has been asked; otherwise the prompt could end
    // before there was anything to count.
    modal.Expect(kFlagCaption)
        .Run([this](QWidget*) { EXPECT_TRUE(WaitUntil([this] { return !prompter.asked().empty(); })); })
        .Press("Clear Flag");
    EXPECT_EQ(prompt.DoModal(), kIdClearFlag);
    // Exactly one question, although the prompt was both shown and closed by a button. The ASSERT
    // also guards the [0] accesses that follow.
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].text.toStdString(),
              "You have selected multiple documents which have non-identical flag data.\n\n"
              "The data you enter here will be applied to all selected documents.\n");
    EXPECT_EQ(prompter.asked()[0].icon, PromptIcon::Information);
}

TEST_F(FlagPromptTest, ReadOnlyChangesNothingAndRestsOnCancel)
{
    // Mixed but read-only: nothing to tell, since nothing can be entered.
    DocumentFlagDialog prompt(nullptr, 2, "keep", true, true);
    prompt.SetPrompter(prompter);
    modal.Expect(kFlagCaption)
        .Run([](QWidget* window) {
            // Focus may settle only after the window is shown, so wait until some widget has it
            // before asking which one.
            EXPECT_TRUE(WaitUntil([window] { return window->focusWidget() != nullptr; }));
            EXPECT_EQ(window->focusWidget(), ButtonWithText(window, "Cancel"));
            EXPECT_FALSE(ButtonWithText(window, "Set Flag")->isEnabled());
            EXPECT_FALSE(ButtonWithText(window, "Clear Flag")->isEnabled());
            EXPECT_FALSE(Colours(window)->isEnabled());
            auto* note = qobject_cast<QLineEdit*>(FindControl(window, kIdFlagNote));
            // The note is expected to be read-only, while the colour list above is expected to be
            // disabled.
            EXPECT_TRUE(note->isReadOnly());
            EXPECT_EQ(note->text().toStdString(), "keep");
        })
        .Press("Cancel");
    EXPECT_EQ(prompt.DoModal(), kPromptCancel);
    // No answer was queued for this test, so a notice here would be a surprise in two ways.
    EXPECT_TRUE(prompter.asked().empty());
}

TEST(FlagPictures, FiveFlagsOnTransparentMagenta)
{
    const QImage strip = DrawFlagStrip();
    // Five pictures of 16 by 16 side by side make 5 * 16 = 80 pixels of width.
    EXPECT_EQ(strip.size(), QSize(80, 16));
    // The pixel is the bottom left one; the value is ARGB, so it is fully opaque magenta that only
    // stands for transparency.
    EXPECT_EQ(strip.pixel(0, 15), 0xFFFF00FFu) << "the corner is the transparent colour";
    EXPECT_EQ(FlagImages().size(), 5);
}

} // namespace
} // namespace vc::test
