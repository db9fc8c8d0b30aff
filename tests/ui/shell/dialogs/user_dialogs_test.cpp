/*
 * Drives the balloon question and the user details form through scripted modal windows, then
 * checks the answer and what became of the user object. Each script is queued before DoModal,
 * which blocks while the script finds the window by its title, types and presses buttons. The
 * details form works on the caller's user and may change it only when OK is accepted with a real
 * change; after a refusal or a cancel the object must be as before. A pop-up registry is installed
 * before a dialog is made, and killing its pop-ups ends a dialog that has not yet run.
 */
#include "engine/objects/users/vellumcrest_user.h"
#include "support/shell/shell_harness.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/shell/dialogs/balloon_dismiss_dialog.h"
#include "ui/shell/dialogs/edit_user_details_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace vc::test {
namespace {

const QString kDetailsTitle = QStringLiteral("Vellumcrest - Edit User Details");

// Keeps the refusal hints instead of showing balloons.
class RecordingDetailsDlg : public CEditUserDetailsDlg
{
public:
    using CEditUserDetailsDlg::CEditUserDetailsDlg;
    // Grows in step with hint_fields: the same index in both belongs to the same refusal.
    std::vector<QString> hints;
    std::vector<int> hint_fields;

protected:
    // Does not call the base class, so no balloon opens and the refusal can be compared as text.
    void ShowFieldHint(QLineEdit* field, const QString& title, const QString& text) override
    {
        // Joined as "title / text", the form the table of cases uses.
        hints.push_back(title + " / " + text);
        hint_fields.push_back(ControlIdOf(field));
    }
};

// The starting values; a case that is refused or changes nothing must end with exactly these.
void FillUser(vellumcrest_user& user)
{
    user.set_username("alice");
    user.set_full_name("Alice Smith");
    user.set_email("alice@example.org");
    user.set_phone("555-0100");
    user.set_description("Legal");
}

TEST(BalloonDismissDialog, AsksAboutTheBalloonAndAnswersTheButton)
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    // Turning the balloons off answers Ok and keeping them answers Cancel. The buttons are named
    // with their ampersands, as their texts are written.
    const struct
    {
        const char* button;
        int result;
    } cases[] = {{"&Don't Display Balloons", kIdOk}, {"Display &Balloons", kIdCancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ModalScript modal;
        modal.Expect("Vellumcrest - Notification Balloons")
            .Run([](QWidget* window) {
                auto* question = qobject_cast<QLabel*>(FindControl(window, kIdBalloonQuestion));
                ASSERT_NE(question, nullptr);
                // The phrase given to the constructor is set into the middle of the question.
                EXPECT_EQ(question->text(),
                          "You have chosen to dismiss a balloon notifying you that a new message arrived.");
            })
            .Press(c.button);
        BalloonDismissDialog dialog(nullptr, "a new message arrived");
        EXPECT_EQ(dialog.DoModal(), c.result);
    }
}

TEST(BalloonDismissDialog, KilledBeforeItShowsEndsWithMinusTwo)
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    BalloonDismissDialog dialog(nullptr, "a chat started");
    // No modal script is set up, since no window is expected to open.
    registry.KillAllPopups();
    EXPECT_EQ(dialog.DoModal(), kKilledResult);
}

TEST(EditUserDetails, ValidatesTrimsAndChangesTheCopyOnlyWhenSomethingChanged)
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    // Full name and e-mail are trimmed before they are checked and compared: "  Alice Smith "
    // becomes the stored "Alice Smith" and counts as no change. Phone and description are kept as
    // typed, so " 555-0100" with its leading blank is a change and is stored that way. An e-mail
    // of blanks is refused, while the single letter "a" passes.
    const struct
    {
        const char* name;
        const char* full_name;
        const char* email;
        const char* phone;
        const char* description;
        const char* hint; // refused: the hint, then Cancel
        int hint_field;
        // Cancel stands for two endings: the refused form that is then cancelled, and OK pressed
        // when nothing has changed.
        int result;
        const char* full_name_after;
        const char* email_after;
        const char* phone_after;
        const char* description_after;
    } cases[] = {
        {"blank full name", "   ", "alice@example.org", "555-0100", "Legal",
         "Invalid Full Name / Your full name cannot be empty", kIdFullNameEdit, kIdCancel, "Alice Smith",
         "alice@example.org", "555-0100", "Legal"},
        {"blank e-mail", "Alice Smith", " \t", "555-0100", "Legal",
         "Invalid Email / Your email address must be valid", kIdEmailEdit, kIdCancel, "Alice Smith",
         "alice@example.org", "555-0100", "Legal"},
        {"one-letter e-mail", "Alice Smith", "a", "555-0100", "Legal", nullptr, 0, kIdOk, "Alice Smith", "a",
         "555-0100", "Legal"},
        {"phone only", "Alice Smith", "alice@example.org", "555-0199", "Legal", nullptr, 0, kIdOk,
         "Alice Smith", "alice@example.org", "555-0199", "Legal"},
        {"no change", "Alice Smith", "alice@example.org", "555-0100", "Legal", nullptr, 0, kIdCancel,
         "Alice Smith", "alice@example.org", "555-0100", "Legal"},
        {"blanks around unchanged names", "  Alice Smith ", " alice@example.org", "555-0100", "Legal",
         nullptr, 0, kIdCancel, "Alice Smith", "alice@example.org", "555-0100", "Legal"},
        {"phone and description as typed", "Alice Smith", "alice@example.org", " 555-0100", "Legal ", nullptr,
         0, kIdOk, "Alice Smith", "alice@example.org", " 555-0100", "Legal "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vellumcrest_user user;
        FillUser(user);
        ModalScript modal;
        modal.Expect(kDetailsTitle)
            .Run([](QWidget* window) {
                auto* name = qobject_cast<QLabel*>(FindControl(window, kIdUserNameText));
                ASSERT_NE(name, nullptr);
                EXPECT_EQ(name->text(), "alice");
                auto* phone = qobject_cast<QLineEdit*>(FindControl(window, kIdPhoneEdit));
                ASSERT_NE(phone, nullptr);
                EXPECT_EQ(phone->text(), "555-0100");
            })
            .Type("full_name", c.full_name)
            .Type("email", c.email)
            .Type("phone", c.phone)
            .Type("description", c.description)
            .Press("OK");
        // A refused OK leaves the window open, so the script goes on and cancels it. An accepted
        // one has closed the window, and further steps would find nothing.
        if (c.hint != nullptr)
            modal.Run([](QWidget* window) { EXPECT_TRUE(window->isVisible()); }).Press("Cancel");

        RecordingDetailsDlg dialog(user, nullptr);
        EXPECT_EQ(dialog.DoModal(), c.result);
        // Fatal, because the lines below read the first element; accepted cases must leave no
        // hint.
        ASSERT_EQ(dialog.hints.size(), c.hint != nullptr ? 1u : 0u);
        if (c.hint != nullptr) {
            EXPECT_EQ(dialog.hints[0].toStdString(), c.hint);
            EXPECT_EQ(dialog.hint_fields[0], c.hint_field);
        }
        EXPECT_EQ(user.get_full_name(), c.full_name_after);
        EXPECT_EQ(user.get_email(), c.email_after);
        EXPECT_EQ(user.get_phone(), c.phone_after);
        EXPECT_EQ(user.get_description(), c.description_after);
        // The form shows the user name in a label, so it stays the same in each case.
        EXPECT_EQ(user.get_username(), "alice");
    }
}

TEST(EditUserDetails, RefusedFieldGetsABalloonAndTheFocus)
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    vellumcrest_user user;
    FillUser(user);
    ModalScript modal;
    modal.Expect(kDetailsTitle)
        .Type("email", "")
        .Press("OK")
        .Run([](QWidget* window) {
            auto* email = qobject_cast<QLineEdit*>(FindControl(window, kIdEmailEdit));
            ASSERT_NE(email, nullptr);
            // Whether the field really has the keyboard focus depends on the window being active,
            // so the field the window remembers as its focus widget counts too.
            EXPECT_TRUE(email->hasFocus() || QApplication::focusWidget() == email ||
                        window->focusWidget() == email);
            // The balloon is looked for among the window's children while the form is still open.
            EXPECT_FALSE(window->findChildren<CBalloonHelp*>().isEmpty());
        })
        .Press("Cancel");
    // The real dialog and not the recording one, so that the hint is actually shown.
    CEditUserDetailsDlg dialog(user, nullptr);
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    // The emptied field was never written back to the user.
    EXPECT_EQ(user.get_email(), "alice@example.org");
}

} // namespace
} // namespace vc::test
