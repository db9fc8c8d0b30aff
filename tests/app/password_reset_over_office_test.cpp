// Password-reset enrolment and key renewal through the program's window
// against the stand-in office: once the officer requires password reset,
// each user enrols at the next login; bob then generates a new key set from
// "Manage &Keys..." and enrols again in the same run. The office keeps both:
// alice's next snapshot shows bob's second key set.
#include "support/ui/window_over_office.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/keys/manage_keys_ids.h"
#include "ui/security/passphrase/password_check_dialog.h"
#include "ui/security/password_reset/password_reset_ids.h"
#include "ui/security/policy_editor/office_options_ids.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"

#include <QAbstractButton>
#include <QComboBox>

#include <gtest/gtest.h>

namespace vc::app {
namespace password_reset_over_office_test {

// Runs five sessions in a row with scripted answers and checks what the office kept between them:
// two first logins, alice's policy edit, bob's enrolment and key renewal, then alice's look at
// bob. ResetSession builds a fresh CClientApp for each, so a later session holds none of an
// earlier one's objects. A ModalScript answers the windows and a ScriptedPrompter the message
// boxes, and both are loaded before the command that raises them.
constexpr int kEditPolicyCommand = 32888;
constexpr int kManageKeysCommand = 32813;
const QString kEnrollmentTitle = QStringLiteral("Vellumcrest - Password Reset Enrollment");

// The current pass phrase asked again before a sensitive dialog.
void AnswerPasswordCheck(test::ModalScript& script, const std::string& passphrase)
{
    // The pass phrase is captured by value because this step runs when the box opens, after the
    // function has returned.
    script.Expect(QStringLiteral("Vellumcrest - Password Check"))
        .Run([passphrase](QWidget* window) {
            static_cast<CObfuscatedEdit*>(FindControl(window, security::PasswordCheckDialog::kIdPassphrase))
                ->SetText(ObfuscatedString(passphrase.c_str()));
        })
        .Press(QStringLiteral("OK"));
}

// The enrolment as a person fills it: Read Me first, then five rows.
void AnswerEnrollment(test::ModalScript& script, const std::string& user)
{
    script.Expect(kEnrollmentTitle)
        .Press(QStringLiteral("Read Me..."))
        .Run([user](QWidget* dialog) {
            const char* questions[] = {"Pet?", "Street?", "School?", "Uncle?", "Film?"};
            for (int row = 0; row < 5; ++row) {
                static_cast<QComboBox*>(FindControl(dialog, kIdResetQuestions[row]))
                    ->setEditText(QString::fromLatin1(questions[row]));
                // The text passed as user goes into each answer: "bob" gives "bob answer 2" for
                // the third row and "bob again" gives "bob again answer 2", so the second
                // enrolment does not repeat the first.
                const std::string answer = user + " answer " + std::to_string(row);
                static_cast<CObfuscatedEdit*>(FindControl(dialog, kIdResetAnswers[row]))
                    ->SetText(ObfuscatedString(answer.c_str()));
            }
        })
        .Press(QStringLiteral("OK"));
    // Queued last but answered in the middle: Read Me opens this box over the enrolment, and it is
    // closed before the rows are filled.
    script.Expect(QStringLiteral("Vellumcrest - Password Reset Read Me")).Press(QStringLiteral("OK"));
}

class PasswordResetOverOffice : public test::WindowOverProvisionedOffice
{
protected:
    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        // Security level, key expiry in months and minimum pass phrase length. Password reset is
        // not asked for here; alice turns it on in her second session.
        first_policy_ = {0, 12, 0};
        ProvisionOffice("office", {{"alice", true}, {"bob", false}});
    }

    // One session as WindowSession runs it, with the boxes the login-time
    // checks show answered first.
    void
    ResetSession(const std::string& user, std::vector<PromptAnswer> at_login,
                 const std::function<void(CClientApp&, test::ModalScript&, test::ScriptedPrompter&)>& body)
    {
        SCOPED_TRACE(user + "'s session");
        test::ScriptedPrompter prompter;
        // Queued before the login, since its boxes come up before body has a chance to answer
        // them.
        for (PromptAnswer answer : at_login)
            prompter.Answer(answer);
        CClientApp app(prompter);
        ASSERT_TRUE(app.InitInstance());
        {
            // The login has a script of its own, which must be used up before body gets a fresh
            // one. A failed login returns from here, so body is not run.
            test::ModalScript script;
            ASSERT_TRUE(LoginThroughWindow(app, script, user));
            EXPECT_TRUE(script.finished());
        }
        {
            test::ModalScript script;
            // An ASSERT that fails inside body leaves only that lambda, so the session is still
            // disconnected and closed below.
            body(app, script, prompter);
        }
        EXPECT_TRUE(Disconnect(app)) << ConnectionPane(app).toStdString();
        app.ExitInstance(0);
    }
};

TEST_F(PasswordResetOverOffice, UsersEnrolAtLoginAndBobRenewsHisKeysWithANewEnrolment)
{
    const auto nothing = [](CClientApp&, test::ModalScript&, test::ScriptedPrompter&) {};
    // alice goes first because the officer's first login configures the policy. Both first logins
    // are over before her edit makes enrolment a requirement.
    ResetSession("alice", {}, nothing);
    ResetSession("bob", {}, nothing);
    ResetSession("alice", {}, [](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter&) {
        script.Expect(QStringLiteral("Vellumcrest - Security Policy"))
            .Run([](QWidget* window) {
                auto* reset =
                    static_cast<QAbstractButton*>(FindControl(window, security::kIdEnablePasswordReset));
                // A click toggles, so a box that is already ticked must be left alone.
                if (!reset->isChecked())
                    reset->click();
            })
            .Press(QStringLiteral("OK"));
        test::WindowOverOffice::RunCommand(app, kEditPolicyCommand);
        EXPECT_TRUE(script.finished());
        ASSERT_TRUE(test::WindowOverOffice::SettlesAfterLogin(app));
        EXPECT_EQ(app.Wiring()->Data().GetOfficeOptions().PasswordResetMode, 1);
    });

    // Set only now: the sessions above log in before enrolment is required, and steps for a dialog
    // that never opens would leave their login scripts unfinished.
    answer_login_checks_ = [](test::ModalScript& script, const std::string& user) {
        AnswerEnrollment(script, user);
    };
    // Turning password reset on opens a way into every account: bob is told
    // who signed the policy before he must enrol.
    ResetSession(
        "bob", {PromptAnswer::Ok, PromptAnswer::Ok},
        [&](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter& prompter) {
            // The boxes of the login are already in asked(), oldest first, and the policy warning
            // has to lead them. The second Ok is for the enrolment.
            ASSERT_FALSE(prompter.asked().empty());
            EXPECT_TRUE(prompter.asked().front().text.contains(
                QStringLiteral("security policy signed by alice that is less strict")))
                << prompter.asked().front().text.toStdString();
            MainFrameWiring& wiring = *app.Wiring();
            std::unique_ptr<vellumcrest_user> bob;
            ASSERT_TRUE(wiring.Engine().get_current_user(bob) && bob);
            EXPECT_TRUE(bob->is_enrolled_in_password_reset());
            EXPECT_EQ(bob->get_key_set_count(), 1);

            // The generation's question, then the re-enrolment's box.
            prompter.Answer(PromptAnswer::Yes).Answer(PromptAnswer::Ok);
            AnswerPasswordCheck(script, ChosenPassphrase("bob"));
            script.Expect(QStringLiteral("Vellumcrest - Manage Keys"))
                .Run([](QWidget* dialog) {
                    static_cast<QAbstractButton*>(FindControl(dialog, kIdManageKeysGenerate))->click();
                })
                .Press(QStringLiteral("OK"));
            AnswerEnrollment(script, "bob again");
            test::WindowOverOffice::RunCommand(app, kManageKeysCommand);
            EXPECT_TRUE(script.finished());
            ASSERT_TRUE(test::WindowOverOffice::SettlesAfterLogin(app));
            // bob is fetched anew, because the object held so far was handed over before the
            // renewal, when the count was 1.
            ASSERT_TRUE(wiring.Engine().get_current_user(bob) && bob);
            EXPECT_EQ(bob->get_key_set_count(), 2);
            EXPECT_TRUE(bob->is_enrolled_in_password_reset());
        });

    // One Ok is enough here: alice enrols at this login too, but she signed the policy herself and
    // is not warned about it as bob was.
    ResetSession("alice", {PromptAnswer::Ok},
                 [](CClientApp& app, test::ModalScript&, test::ScriptedPrompter&) {
                     std::unique_ptr<vellumcrest_user_info> users;
                     ASSERT_TRUE(app.Wiring()->Engine().get_local_users_info(users) && users);
                     const vellumcrest_user* bob = users->lookup("bob");
                     ASSERT_NE(bob, nullptr);
                     EXPECT_EQ(bob->get_key_set_count(), 2);
                 });
}

} // namespace password_reset_over_office_test
} // namespace vc::app
