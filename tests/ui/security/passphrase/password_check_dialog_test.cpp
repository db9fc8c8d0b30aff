// The password check: the right pass phrase ends it with OK, a wrong one
// shows the balloon and empties the field, and with no session OK does
// nothing at all.
#include "passphrase_dialogs_bench.h"

#include "ui/security/passphrase/password_check_dialog.h"

namespace vc::test {
namespace {

using vc::security::PasswordCheckDialog;

// Taken while the dialog is still open, because closing it empties the field as well and would
// hide whether OK had done so.
struct CheckSeen
{
    QString hint_title;
    QString hint_text;
    bool field_empty = false;
    bool still_open = false;
};

TEST(PasswordCheckDialog, AnswersByWhatWasTypedAndWhetherTheEngineCanCompare)
{
    // The wrong pass phrase differs from the right one only in the case of its last letter, so the
    // comparison has to be exact. The last case types the right one, so that only the lack of a
    // session can hold it back.
    const struct
    {
        const char* what;
        const char* typed;
        bool session;
        const char* hint_title;
        bool field_empty;
    } cases[] = {
        {"a wrong pass phrase", "alice pass phrasE", true, "Incorrect Password", true},
        {"an empty field", "", true, "Incorrect Password", true},
        {"no session to compare with", kBenchPassphrase, false, "", false},
    };
    for (const auto& c : cases) {
        PassphraseDialogsBench b;
        // The bench starts its session in its constructor; it is stopped here, before the dialog
        // exists.
        if (!c.session)
            b.engine.stop_offline();
        CheckSeen seen;
        // The script has to be in place before DoModal, which does not return until the dialog has
        // closed.
        b.modal.Expect(QStringLiteral("Vellumcrest - Password Check"))
            .Run([&](QWidget* window) {
                TypeSecret(window, PasswordCheckDialog::kIdPassphrase, c.typed);
                Click(window, kIdOk);
                auto* dialog = qobject_cast<PasswordCheckDialog*>(window);
                seen.hint_title = dialog->LastHintTitle();
                seen.hint_text = dialog->LastHintText();
                seen.field_empty = SecretIsEmpty(window, PasswordCheckDialog::kIdPassphrase);
                seen.still_open = dialog->isVisible();
            })
            .Press(QStringLiteral("Cancel"));
        PasswordCheckDialog dialog(b.session, nullptr);
        // Cancel as the result shows that the earlier click on OK did not end the dialog.
        EXPECT_EQ(dialog.DoModal(), kIdCancel) << c.what;
        EXPECT_TRUE(b.modal.finished()) << c.what;
        EXPECT_TRUE(seen.still_open) << c.what;
        EXPECT_EQ(seen.hint_title, QString::fromLatin1(c.hint_title)) << c.what;
        if (c.session)
            EXPECT_EQ(seen.hint_text, QStringLiteral("Please enter the correct password")) << c.what;
        EXPECT_EQ(seen.field_empty, c.field_empty) << c.what;
        // The engine is asked in every case, even without a session; the dialog does not decide
        // that by itself.
        EXPECT_TRUE(b.engine.Called("check_current_user_passphrase")) << c.what;
        // This matters most for the case without a session, where the text was still in the field
        // after OK.
        EXPECT_TRUE(SecretIsEmpty(&dialog, PasswordCheckDialog::kIdPassphrase))
            << c.what << ": nothing is left in the field after the dialog";
    }
}

TEST(PasswordCheckDialog, TheRightPassphraseEndsWithOkAfterAWrongOne)
{
    PassphraseDialogsBench b;
    b.modal.Expect(QStringLiteral("Vellumcrest - Password Check"))
        .Run([](QWidget* window) {
            TypeSecret(window, PasswordCheckDialog::kIdPassphrase, "wrong");
            Click(window, kIdOk);
            TypeSecret(window, PasswordCheckDialog::kIdPassphrase, kBenchPassphrase);
        })
        .Press(QStringLiteral("OK"));
    PasswordCheckDialog dialog(b.session, nullptr);
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_TRUE(b.modal.finished());
    // One wait for each press of OK, the wrong attempt and the right one.
    EXPECT_EQ(b.waits.begun, 2);
    EXPECT_EQ(b.waits.depth, 0) << "every wait cursor is taken off";
}

TEST(PasswordCheckDialog, AKilledDialogEndsWithMinusTwo)
{
    PassphraseDialogsBench b;
    PasswordCheckDialog dialog(b.session, nullptr);
    // Killed before DoModal is entered, so no script is needed to close the window.
    b.registry.KillAllPopups();
    EXPECT_EQ(dialog.DoModal(), kKilledResult);
}

} // namespace
} // namespace vc::test
