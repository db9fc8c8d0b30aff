// The check-in options prompt: texts for one document and for several, what
// OK records, and its placement.
#include "prompt_fixture.h"
#include "ui/components/profile/profile.h"
#include "ui/documents/prompts/check_in_options_dialog.h"
#include "ui/documents/prompts/prompt_placements.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QCheckBox>
#include <QPlainTextEdit>

namespace vc::test {
namespace {

// Opens the check-in options dialog modally and inspects it from inside through control ids and
// visible labels. The first constructor argument selects the wording for several documents and the
// second the starting state of the Shift box. Entries are read from the dialog object after
// DoModal returns, and they are filled in by OK alone, whereas the placement goes to the profile
// on both ways out.
const QString kCheckInCaption = QStringLiteral("Vellumcrest - Check-in Options");

using CheckInOptionsTest = PromptTest;

std::string BoxText(QWidget* window, int id)
{
    auto* box = qobject_cast<QCheckBox*>(FindControl(window, id));
    return box != nullptr ? box->text().toStdString() : "<none>";
}

TEST_F(CheckInOptionsTest, TextsForOneDocumentAndForSeveral)
{
    const struct
    {
        bool several;
        const char* keep_locked;
        const char* secure_delete;
    } cases[] = {
        {false, "Keep document locked", "Secure delete the local file for this document after upload"},
        {true, "Keep documents locked", "Secure delete the local files for these documents after upload"},
    };
    for (const auto& c : cases) {
        // The second argument is true, which is why the Shift box is expected to be ticked before
        // anyone touches it.
        CheckInOptionsDialog prompt(c.several, true, nullptr);
        modal.Expect(kCheckInCaption)
            .Run([&c](QWidget* window) {
                EXPECT_EQ(BoxText(window, kIdKeepLocked), c.keep_locked);
                EXPECT_EQ(BoxText(window, kIdSecureDeleteAfterUpload), c.secure_delete);
                EXPECT_EQ(BoxText(window, kIdRequestReadReceipt), "Request read receipt");
                EXPECT_EQ(BoxText(window, kIdShiftOnly),
                          "Show these options only when the Shift key is held down");
                EXPECT_TRUE(qobject_cast<QCheckBox*>(FindControl(window, kIdShiftOnly))->isChecked());
                EXPECT_FALSE(window->windowIcon().isNull());
            })
            .Press("Cancel");
        EXPECT_EQ(prompt.DoModal(), kPromptCancel);
        EXPECT_EQ(prompt.GetDescription().toStdString(), "") << "Cancel records nothing";
    }
}

TEST_F(CheckInOptionsTest, OkRecordsTheEntries)
{
    // All boxes start unticked here, so each choice found true afterwards stems from a Tick below,
    // and those left alone must stay false.
    CheckInOptionsDialog prompt(false, false, nullptr);
    modal.Expect(kCheckInCaption)
        .Run([](QWidget* window) {
            // Set directly on the control, so that the line break is part of the test: the
            // description must come back with both lines.
            qobject_cast<QPlainTextEdit*>(FindControl(window, kIdVersionDescription))
                ->setPlainText("Second draft\nwith figures");
        })
        .Tick("Keep document locked")
        .Tick("Request read receipt")
        .Tick("Show these options only when the Shift key is held down")
        .Press("OK");
    EXPECT_EQ(prompt.DoModal(), kPromptOk);
    const CheckInOptionsDialog::Choices& choices = prompt.GetChoices();
    EXPECT_EQ(prompt.GetDescription().toStdString(), "Second draft\nwith figures");
    EXPECT_TRUE(choices.keep_locked);
    EXPECT_FALSE(choices.third_option);
    EXPECT_FALSE(choices.secure_delete);
    EXPECT_TRUE(choices.request_read_receipt);
    EXPECT_TRUE(choices.shift_only);
}

TEST_F(CheckInOptionsTest, PlacementIsStoredOnOkAndCancel)
{
    for (const char* button : {"OK", "Cancel"}) {
        SCOPED_TRACE(button);
        // Emptied in each round; otherwise the placement stored by OK would satisfy the check for
        // Cancel.
        Profile().WriteProfileBinary(kPromptSettingsSection, kCheckInOptionsPlacement, {});
        CheckInOptionsDialog prompt(false, false, nullptr);
        modal.Expect(kCheckInCaption).Press(button);
        prompt.DoModal();
        // A missing entry counts as size 0, so a dialog that stores nothing fails here. Only the
        // length is checked, since the position depends on the desktop.
        EXPECT_EQ(
            Profile().GetProfileBinary(kPromptSettingsSection, kCheckInOptionsPlacement).value_or("").size(),
            44);
    }
}

} // namespace
} // namespace vc::test
