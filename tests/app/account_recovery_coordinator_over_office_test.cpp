// An officer recovers a user's account through the program's window against
// the stand-in office: bob enrols with carol and dave as his agents (both
// needed) and carol discloses to alice. alice's wizard shows one of two and
// asks dave to participate: dave finds the request in his inbox, and nothing
// is recovered. Once dave has disclosed too, alice's wizard reaches its last
// page and the recovery runs; bob's old pass phrase is refused, the
// temporary one opens the wizard of a recovered key, and his new pass
// phrase logs in with no dialog. An officer who is one of bob's agents
// counts her own split and recovers with one other disclosure.
#include "account_recovery_over_office.h"
#include "support/ui/first_login_script.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/security/account_recovery/account_recovery_coordinator_ids.h"
#include "ui/security/account_recovery/account_recovery_coordinator_page_request.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <QRadioButton>

#include <gtest/gtest.h>

namespace vc::app::account_recovery_over_office {
namespace {

constexpr int kCoordinatorRecoveryCommand = 32893;
constexpr char kCoordinatedBobsNewPassphrase[] = "Harbour lamp 47 quiet!b";

using test::CoordinatorView;

class AccountRecoveryCoordinatorOverOffice : public AccountRecoveryOverOffice
{
protected:
    // alice runs the wizard for bob: Next to the agents page, Next again,
    // and Finish on the page it reaches ("Send message" as it starts).
    CoordinatorView CoordinateBobsRecovery(const std::vector<QString>& log_lines, bool asks)
    {
        CoordinatorView view;
        WindowSession(
            "alice", [&](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter& prompter) {
                const RecoveryLogLines log(*app.Wiring());
                test::AnswerPasswordCheck(script, ChosenPassphrase("alice"));
                test::ScriptRecoveryCoordinatorWizard(script, "bob", view);
                if (asks)
                    IgnoreUntrustedKeys(script, prompter);
                test::WindowOverOffice::RunCommand(app, kCoordinatorRecoveryCommand);
                EXPECT_TRUE(test::WaitUntil([&] { return script.finished(); }, test::kWindowLoginWait));
                ASSERT_TRUE(test::WindowOverOffice::SettlesAfterLogin(app));
                for (const QString& line : log_lines)
                    EXPECT_TRUE(log.Shows(line)) << log.Joined().toStdString();
                if (asks)
                    EXPECT_FALSE(
                        log.Joined().contains(QStringLiteral("Retrieving user key recovery material...")));
            });
        return view;
    }

    std::size_t InboxCountOf(const std::string& user)
    {
        std::size_t count = 0;
        WindowSession(user, [&](CClientApp& app, test::ModalScript&, test::ScriptedPrompter&) {
            const shell::CHostTreeView* tree = app.Wiring()->Panes().HostView()->TreeView();
            ASSERT_NE(tree, nullptr);
            count = tree->GetNumObjIDsInFilter(CMsgInterface::kInbox);
        });
        return count;
    }

    // bob after the recovery: his old pass phrase is refused, the temporary
    // one opens the wizard of a recovered key, and his new pass phrase logs
    // in with no dialog.
    void BobLogsInAfterTheRecovery(const std::string& temporary)
    {
        SCOPED_TRACE("bob after the recovery");
        test::ScriptedPrompter prompter;
        CClientApp app(prompter);
        ASSERT_TRUE(app.InitInstance());
        FirstLoginAfterRecovery(app, prompter, "bob", temporary, kCoordinatedBobsNewPassphrase);
        {
            test::ModalScript script;
            EXPECT_TRUE(LoginWithPassphrase(app, script, "bob", kCoordinatedBobsNewPassphrase));
            EXPECT_TRUE(script.finished());
        }
        EXPECT_TRUE(Disconnect(app));
        app.ExitInstance(0);
    }
};

TEST_F(AccountRecoveryCoordinatorOverOffice, AliceAsksDaveThenRecoversBobsAccount)
{
    OpenOfficeWithAccountRecovery();
    ASSERT_FALSE(HasFatalFailure());
    EnrolWithAgents("bob", {"carol", "dave"});
    ASSERT_FALSE(HasFatalFailure());
    EndorseCoordinators("carol", "bob", {"alice"});
    ASSERT_FALSE(HasFatalFailure());
    const std::size_t daves_inbox = InboxCountOf("dave");

    const CoordinatorView asked = CoordinateBobsRecovery(
        {QStringLiteral("Sending request (1 of 1)..."), QStringLiteral("Request sent")}, true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(asked.total, QStringLiteral("2"));
    EXPECT_EQ(asked.threshold, QStringLiteral("2"));
    EXPECT_EQ(asked.disclosed, QStringLiteral("1"));
    EXPECT_EQ(asked.to_ask, QStringList{QStringLiteral("dave")});
    EXPECT_EQ(asked.reached, security::kCoordinatorRequestTemplate);
    EXPECT_EQ(InboxCountOf("dave"), daves_inbox + 1) << "the participation request";

    EndorseCoordinators("dave", "bob", {"alice"});
    ASSERT_FALSE(HasFatalFailure());
    const CoordinatorView recovered = CoordinateBobsRecovery(
        {QStringLiteral("Retrieval complete"), QStringLiteral("Key recovery complete")}, false);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(recovered.disclosed, QStringLiteral("2"));
    EXPECT_TRUE(recovered.to_ask.isEmpty());
    EXPECT_EQ(recovered.reached, security::kCoordinatorRecoverTemplate);
    ASSERT_EQ(recovered.temporary.size(), 10u);
    BobLogsInAfterTheRecovery(recovered.temporary);
}

// alice is one of bob's two agents: her own split and carol's disclosure
// make two of two, so nobody is asked and she recovers bob's account.
TEST_F(AccountRecoveryCoordinatorOverOffice, AnOfficerWhoIsAnAgentCountsHerOwnSplit)
{
    OpenOfficeWithAccountRecovery();
    ASSERT_FALSE(HasFatalFailure());
    EnrolWithAgents("bob", {"alice", "carol"});
    ASSERT_FALSE(HasFatalFailure());
    EndorseCoordinators("carol", "bob", {"alice"});
    ASSERT_FALSE(HasFatalFailure());

    const CoordinatorView recovered = CoordinateBobsRecovery(
        {QStringLiteral("Retrieval complete"), QStringLiteral("Key recovery complete")}, false);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(recovered.total, QStringLiteral("2"));
    EXPECT_EQ(recovered.disclosed, QStringLiteral("2"));
    EXPECT_TRUE(recovered.to_ask.isEmpty());
    EXPECT_EQ(recovered.reached, security::kCoordinatorRecoverTemplate);
    ASSERT_EQ(recovered.temporary.size(), 10u);
    BobLogsInAfterTheRecovery(recovered.temporary);
}

} // namespace
} // namespace vc::app::account_recovery_over_office
