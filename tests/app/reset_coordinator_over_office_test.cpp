// An officer resets a user's forgotten pass phrase through the program's
// window against the stand-in office: bob enrols with his first login; alice
// runs "&Coordinate Reset Password...", picks bob, takes his answers (one
// wrong first, then right in another case and punctuation) and notes the
// temporary pass phrase. bob's old pass phrase is refused afterwards, the
// temporary one logs him in into the wizard of a recovered key, and his new
// pass phrase logs in with no dialog; his old key set shows "Lost".
#include "support/ui/window_over_office.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/passphrase/password_check_dialog.h"
#include "ui/security/password_reset/password_reset_ids.h"
#include "ui/security/password_reset/reset_coordinator_ids.h"
#include "ui/security/password_reset/reset_coordinator_target_dialog.h"

#include "engine/objects/users/vellumcrest_user.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace vc::app {
namespace reset_coordinator_over_office_test {

constexpr int kCoordinateResetCommand = 32891;
constexpr char kBobsNewPassphrase[] = "Harbour lamp 47 quiet!b";

void ResetCoordinatorTypeAnswers(QWidget* wizard, const std::vector<std::string>& answers)
{
    for (int row = 0; row < 5; ++row)
        static_cast<CObfuscatedEdit*>(FindControl(wizard, kIdResetAnswers[row]))
            ->SetText(ObfuscatedString(answers[static_cast<std::size_t>(row)].c_str()));
}

class ResetCoordinatorOverOffice : public test::WindowOverProvisionedOffice
{
protected:
    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        first_policy_.enable_password_reset = true;
        ProvisionOffice("office", {{"alice", true}, {"bob", false}});
    }

    // A window of bob's that logs in with the pass phrase; true once online.
    bool ResetCoordinatorLogin(CClientApp& app, test::ModalScript& script, const std::string& passphrase)
    {
        WriteOfficeProfile("bob", office_name_.c_str(), office_->port());
        app.Wiring()->Client().get_crypto_manager().set_passphrase_hash_clock(&test::FakeClock::tick);
        test::AnswerConnectDialog(script, QString::fromStdString(passphrase));
        Run(app, shell::CMainFrameSession::kConnectCommand);
        return Settles(app) && app.Wiring()->Data().IsOnline(true);
    }
};

// Disabled while bob's enrolment from his first login does not reach alice's
// snapshot of the office's users (the first-login password-reset test shows
// the same): she cannot be offered bob until it does.
TEST_F(ResetCoordinatorOverOffice, DISABLED_AliceResetsBobsPassphraseAndBobWorksWithANewOne)
{
    const auto nothing = [](CClientApp&, test::ModalScript&, test::ScriptedPrompter&) {};
    WindowSession("alice", nothing);
    ASSERT_FALSE(HasFatalFailure());
    WindowSession("bob", nothing);
    ASSERT_FALSE(HasFatalFailure());

    std::string temporary;
    WindowSession("alice", [&](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter& prompter) {
        script.Expect(QStringLiteral("Vellumcrest - Password Check"))
            .Run([](QWidget* window) {
                static_cast<CObfuscatedEdit*>(
                    FindControl(window, security::PasswordCheckDialog::kIdPassphrase))
                    ->SetText(ObfuscatedString(ChosenPassphrase("alice").c_str()));
            })
            .Press(QStringLiteral("OK"));
        script.Expect(QStringLiteral("Vellumcrest - Password Reset Coordinator"))
            .Run([](QWidget* window) {
                CUsersTreeCtrl& tree =
                    static_cast<security::PasswordResetCoordinatorTargetSelectionDialog*>(window)->Tree();
                ASSERT_NE(tree.FindUserItem("bob"), nullptr);
                tree.SetCurrentItem(tree.FindUserItem("bob"));
                QCoreApplication::sendPostedEvents();
            })
            .Press(QStringLiteral("OK"));
        prompter.Answer(PromptAnswer::Ok);
        script.Expect(QStringLiteral("Vellumcrest - Password Reset Coordinator Wizard"))
            .Run([&](QWidget* window) {
                auto& wizard = *static_cast<PropertySheet*>(window);
                std::vector<std::string> answers(std::begin(test::kScriptAnswers),
                                                 std::end(test::kScriptAnswers));
                answers[2] = "Trombone";
                ResetCoordinatorTypeAnswers(window, answers);
                wizard.PressNext();
                EXPECT_EQ(wizard.GetActiveIndex(), 0) << "one wrong answer";
                ResetCoordinatorTypeAnswers(
                    window, {"ultramarine.", "KETTERING", "saxophone!", "Quokka,", "PEMBERTON"});
                wizard.PressNext();
                ASSERT_EQ(wizard.GetActiveIndex(), 1);
                EXPECT_EQ(static_cast<QLineEdit*>(FindControl(window, kIdResetFinalUserName))->text(), "bob");
                temporary = static_cast<QLineEdit*>(FindControl(window, kIdResetFinalPassphrase))
                                ->text()
                                .toStdString();
                wizard.PressFinish();
            });
        test::WindowOverOffice::RunCommand(app, kCoordinateResetCommand);
        EXPECT_TRUE(test::WaitUntil([&] { return script.finished(); }, test::kWindowLoginWait));
        ASSERT_TRUE(test::WindowOverOffice::SettlesAfterLogin(app));
        ASSERT_EQ(prompter.asked().size(), 1u);
        EXPECT_EQ(prompter.asked()[0].text,
                  QStringLiteral("One or more of the answers entered are incorrect."));
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(temporary.size(), 10u);

    SCOPED_TRACE("bob after the reset");
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    {
        test::ModalScript script;
        prompter.Answer(PromptAnswer::Ok);
        WriteOfficeProfile("bob", office_name_.c_str(), office_->port());
        test::AnswerConnectDialog(script, QString::fromStdString(ChosenPassphrase("bob")));
        Run(app, shell::CMainFrameSession::kConnectCommand);
        EXPECT_TRUE(test::WaitUntil([&] { return !prompter.asked().empty(); }, test::kWindowLoginWait));
        EXPECT_FALSE(app.Wiring()->Data().IsOnline(true)) << "the old pass phrase is refused";
    }
    {
        test::ModalScript script;
        test::AnswerSecurityWizard(script, QString::fromLatin1(kBobsNewPassphrase), true);
        EXPECT_TRUE(ResetCoordinatorLogin(app, script, temporary));
        EXPECT_TRUE(script.finished());
    }
    EXPECT_TRUE(Disconnect(app));
    {
        test::ModalScript script;
        EXPECT_TRUE(ResetCoordinatorLogin(app, script, kBobsNewPassphrase));
        EXPECT_TRUE(script.finished());
        std::unique_ptr<vellumcrest_user> bob;
        ASSERT_TRUE(app.Wiring()->Engine().get_current_user(bob) && bob);
        ASSERT_GE(bob->get_key_set_count(), 1);
        EXPECT_TRUE(bob->get_key_set(0).signing_key_lost) << "the old key set is lost";
    }
    EXPECT_TRUE(Disconnect(app));
    app.ExitInstance(0);
}

} // namespace reset_coordinator_over_office_test
} // namespace vc::app
