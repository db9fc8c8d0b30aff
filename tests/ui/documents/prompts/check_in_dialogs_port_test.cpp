// The documents controller reaches the check-in prompts through the
// document dialogs: the program's port shows the real prompts and hands
// back the answer, and the options only on OK.
#include "prompt_fixture.h"
#include "support/ui/cancelling_document_dialogs.h"
#include "ui/documents/prompts/prompt_results.h"

namespace vc::test::check_in_dialogs_port_test {
namespace {

using CheckInDialogsPort = PromptTest;

// Drives the check-in prompts through the dialogs port, as the controller would, with the modal
// helper pressing the buttons. The problem prompt must translate its button into the matching
// answer code, and the options prompt must copy its entries into the caller's choices on OK alone.
// Expectations are queued before the call, because the port returns only once the prompt has
// closed.
TEST_F(CheckInDialogsPort, TheProblemPromptAnswersItsButton)
{
    const struct
    {
        const char* button;
        int answer;
    } cases[] = {{"Retry File", kPromptOk}, {"Skip File", kIdSkipFile}, {"Cancel", kPromptCancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        CancellingDocumentDialogs dialogs(prompter);
        modal.Expect(QStringLiteral("Vellumcrest - Check In"))
            .Run([](QWidget* window) { EXPECT_EQ(PromptText(window, 1), "Plan.odt"); })
            .Press(QString::fromLatin1(c.button));
        // The full path goes in, but the prompt shows just the file name, Plan.odt.
        EXPECT_EQ(dialogs.CheckInProblem(QStringLiteral("/home/u/work/Plan.odt"), nullptr), c.answer);
    }
}

TEST_F(CheckInDialogsPort, TheOptionsPromptFillsTheChoicesOnlyOnOk)
{
    CancellingDocumentDialogs dialogs(prompter);
    CheckInChoices choices;
    // A marker text: it would be lost if Cancel wrote even an empty description back.
    choices.description = QStringLiteral("untouched");
    modal.Expect(QStringLiteral("Vellumcrest - Check-in Options")).Press(QStringLiteral("Cancel"));
    EXPECT_EQ(dialogs.CheckInOptions(false, true, choices, nullptr), kPromptCancel);
    EXPECT_EQ(choices.description, QStringLiteral("untouched"));

    // The call passes true for several documents, so the box has the plural label. The Shift box
    // starts ticked, and the false unticks it.
    modal.Expect(QStringLiteral("Vellumcrest - Check-in Options"))
        .Type(QString(), QStringLiteral("second draft"))
        .Tick(QStringLiteral("Keep documents locked"))
        .Tick(QStringLiteral("Show these options only when the Shift key is held down"), false)
        .Press(QStringLiteral("OK"));
    EXPECT_EQ(dialogs.CheckInOptions(true, true, choices, nullptr), kPromptOk);
    EXPECT_EQ(choices.description, QStringLiteral("second draft"));
    EXPECT_TRUE(choices.keep_locked);
    EXPECT_FALSE(choices.shift_only);
    EXPECT_FALSE(choices.secure_delete);
}

} // namespace
} // namespace vc::test::check_in_dialogs_port_test
