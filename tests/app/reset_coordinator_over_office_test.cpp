// An officer resets a user's forgotten pass phrase through the program's
// window against the stand-in office: bob enrols with his first login; alice
// runs "&Coordinate Reset Password...", picks bob, takes his answers (one
// wrong first, then right in another case and punctuation) and notes the
// temporary pass phrase. bob's old pass phrase is refused afterwards, the
// temporary one logs him in into the wizard of a recovered key, and his new
// pass phrase logs in with no dialog; his old key set shows "Lost".
#include "support/ui/key_recovery_script.h"
#include "support/ui/window_over_office.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/keys/manage_keys_ids.h"
#include "ui/security/password_reset/password_reset_ids.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"

#include "engine/objects/users/vellumcrest_user.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTreeWidget>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace vc::app {
namespace reset_coordinator_over_office_test {

constexpr int kCoordinateResetCommand = 32891;
constexpr int kManageKeysCommand = 32813;
constexpr char kBobsNewPassphrase[] = "Harbour lamp 47 quiet!b";

class ResetCoordinatorOverOffice : public test::WindowOverProvisionedOffice
{
protected:
    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        first_policy_.enable_password_reset = true;
        ProvisionOffice("office", {{"alice", true}, {"bob", false}});
    }
};

TEST_F(ResetCoordinatorOverOffice, AliceResetsBobsPassphraseAndBobWorksWithANewOne)
{
    const auto nothing = [](CClientApp&, test::ModalScript&, test::ScriptedPrompter&) {};
    WindowSession("alice", nothing);
    ASSERT_FALSE(HasFatalFailure());
    WindowSession("bob", nothing);
    ASSERT_FALSE(HasFatalFailure());

    std::string temporary;
    WindowSession("alice", [&](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter& prompter) {
        // What the reset queues: the types of the records and their owners.
        std::vector<std::pair<std::int32_t, std::uint32_t>> queued;
        app.Wiring()->Central().Pump().SetAdmissionRule([&queued](const Action& action) {
            if (action.type == 26 || action.type == 29 || action.type == 61)
                queued.emplace_back(action.type, action.owner_id);
            return true;
        });
        const test::LogLinesFromNow log(*app.Wiring());
        test::AnswerPasswordCheck(script, ChosenPassphrase("alice"));
        test::ScriptResetTarget(script, "bob");
        prompter.Answer(PromptAnswer::Ok);
        script.Expect(QString::fromLatin1(kResetCoordinatorWizardTitle)).Run([&](QWidget* window) {
            auto& wizard = *static_cast<PropertySheet*>(window);
            std::vector<std::string> answers(std::begin(test::kScriptAnswers),
                                             std::end(test::kScriptAnswers));
            answers[2] = "Trombone";
            test::TypeResetAnswers(window, answers);
            wizard.PressNext();
            EXPECT_EQ(wizard.GetActiveIndex(), 0) << "one wrong answer";
            test::TypeResetAnswers(window,
                                   {"ultramarine.", "KETTERING", "saxophone!", "Quokka,", "PEMBERTON"});
            wizard.PressNext();
            ASSERT_EQ(wizard.GetActiveIndex(), 1);
            QString user;
            temporary = test::ResetTemporaryPassphrase(window, user);
            EXPECT_EQ(user, "bob");
            wizard.PressFinish();
        });
        test::WindowOverOffice::RunCommand(app, kCoordinateResetCommand);
        EXPECT_TRUE(test::WaitUntil([&] { return script.finished(); }, test::kWindowLoginWait));
        ASSERT_TRUE(test::WindowOverOffice::SettlesAfterLogin(app));
        // The queue can be empty a moment before the completion reaches the log.
        EXPECT_TRUE(log.Shows(QStringLiteral("Key recovery complete"), test::kWindowLoginWait))
            << log.lines().join('|').toStdString();
        EXPECT_TRUE(log.lines().contains("Retrieval complete")) << "the material (26) was answered";
        ASSERT_EQ(queued.size(), 3u);
        EXPECT_EQ(queued[0].first, 26);
        EXPECT_EQ(queued[1].first, 29);
        EXPECT_EQ(queued[2].first, 61);
        EXPECT_NE(queued[1].second, 0u);
        EXPECT_EQ(queued[1].second, queued[2].second) << "the recovery and its notice share one owner";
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
    FirstLoginAfterRecovery(app, prompter, "bob", temporary, kBobsNewPassphrase, true);
    {
        test::ModalScript script;
        EXPECT_TRUE(LoginWithPassphrase(app, script, "bob", kBobsNewPassphrase));
        EXPECT_TRUE(script.finished());
        std::unique_ptr<vellumcrest_user> bob;
        ASSERT_TRUE(app.Wiring()->Engine().get_current_user(bob) && bob);
        ASSERT_GE(bob->get_key_set_count(), 1);
        EXPECT_TRUE(bob->get_key_set(0).signing_key_lost) << "the old key set is lost";
    }
    {
        test::ModalScript script;
        QString signing_key;
        test::AnswerPasswordCheck(script, kBobsNewPassphrase);
        script.Expect(QStringLiteral("Vellumcrest - Manage Keys"))
            .Run([&](QWidget* dialog) {
                const auto* keys = static_cast<QTreeWidget*>(FindControl(dialog, kIdManageKeysList));
                if (keys->topLevelItemCount() > 0)
                    signing_key = keys->topLevelItem(0)->text(3);
            })
            .Press(QStringLiteral("Cancel"));
        Run(app, kManageKeysCommand);
        EXPECT_TRUE(test::WaitUntil([&] { return script.finished(); }, test::kWindowLoginWait));
        EXPECT_EQ(signing_key, QStringLiteral("Lost"));
    }
    EXPECT_TRUE(Disconnect(app));
    app.ExitInstance(0);
}

} // namespace reset_coordinator_over_office_test
} // namespace vc::app
