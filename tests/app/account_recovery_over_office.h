#pragma once
// The office of the account-recovery window tests, and what its people do in
// it through the program's window: officers alice and erin, users bob, carol
// and dave; alice's first session requires account recovery with two agents,
// both needed. A user enrols from "Enroll in &Account Recovery...", signing
// the chosen agents' keys on the way; an agent endorses coordinators from
// "Par&ticipate in Account Recovery..."; any session reads from its snapshot
// which agents disclosed their splits of a user's key to a coordinator.
#include "support/ui/key_recovery_script.h"
#include "support/ui/window_over_office.h"
#include "ui/security/policy_editor/office_options_ids.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"

#include <QAbstractButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vc::app::account_recovery_over_office {

inline constexpr int kRecoveryEditPolicyCommand = 32888;
inline constexpr int kRecoveryEnrollCommand = test::kEnrollInRecoveryCommand;
inline constexpr int kRecoveryParticipateCommand = test::kParticipateInRecoveryCommand;

// The log pane's lines from now on, waited for as long as a login.
class RecoveryLogLines : public test::LogLinesFromNow
{
public:
    using LogLinesFromNow::LogLinesFromNow;
    bool Shows(const QString& line) const { return LogLinesFromNow::Shows(line, test::kWindowLoginWait); }
};

// Untrusted keys among the recipients: the warning, then the untrusted
// users dialog, whose Ignore the user confirms.
inline void IgnoreUntrustedKeys(test::ModalScript& script, test::ScriptedPrompter& prompter)
{
    script.Expect(QStringLiteral("Vellumcrest - Key Trust Warning")).Press(QStringLiteral("OK"));
    script.Expect(QStringLiteral("Vellumcrest - Untrusted Users")).Press(QStringLiteral("Ignore"));
    prompter.Answer(PromptAnswer::Yes);
}

// What a session's snapshot says of the target's agents for one coordinator.
struct RecoveryDisclosures
{
    std::vector<std::string> agents;
    std::vector<bool> disclosed;

    // The agents that disclosed their splits to the coordinator.
    std::vector<std::string> Disclosing() const
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < agents.size() && i < disclosed.size(); ++i)
            if (disclosed[i])
                names.push_back(agents[i]);
        return names;
    }
};

inline RecoveryDisclosures DisclosuresIn(CClientApp& app, const std::string& target,
                                         const std::string& coordinator)
{
    RecoveryDisclosures found;
    std::unique_ptr<vellumcrest_user_info> users;
    EXPECT_TRUE(app.Wiring()->Engine().get_local_users_info(users) && users);
    const vellumcrest_user* record = users ? users->lookup(target) : nullptr;
    EXPECT_NE(record, nullptr) << target << " is not in the snapshot";
    if (record != nullptr && record->is_enrolled_in_account_recovery())
        record->get_account_recovery_disclosures(coordinator, found.agents, found.disclosed);
    return found;
}

class AccountRecoveryOverOffice : public test::WindowOverProvisionedOffice
{
protected:
    using Body = std::function<void(CClientApp&, test::ModalScript&, test::ScriptedPrompter&)>;

    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        ProvisionOffice("office",
                        {{"alice", true}, {"erin", true}, {"bob", false}, {"carol", false}, {"dave", false}});
    }

    // Every user's first login; alice's first session requires account
    // recovery (two agents, both needed) from "Edit Security &Policy...".
    void OpenOfficeWithAccountRecovery()
    {
        WindowSession("alice", [](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter&) {
            script.Expect(QStringLiteral("Vellumcrest - Security Policy"))
                .Run([](QWidget* window) {
                    auto* recovery = static_cast<QAbstractButton*>(
                        FindControl(window, security::kIdEnableAccountRecovery));
                    if (!recovery->isChecked())
                        recovery->click();
                    static_cast<QSpinBox*>(FindControl(window, security::kIdRecoveryTotal))->setValue(2);
                    static_cast<QSpinBox*>(FindControl(window, security::kIdRecoveryThreshold))->setValue(2);
                })
                .Press(QStringLiteral("OK"));
            test::WindowOverOffice::RunCommand(app, kRecoveryEditPolicyCommand);
            EXPECT_TRUE(script.finished());
            ASSERT_TRUE(test::WindowOverOffice::SettlesAfterLogin(app));
            const COfficeOptions& policy = app.Wiring()->Data().GetOfficeOptions();
            EXPECT_EQ(policy.AccountRecoveryMode, 1);
            EXPECT_EQ(policy.RecoveryTotal, 2);
            EXPECT_EQ(policy.RecoveryThreshold, 2);
        });
        const Body nothing = [](CClientApp&, test::ModalScript&, test::ScriptedPrompter&) {};
        for (const char* user : {"erin", "bob", "carol", "dave"}) {
            WindowSession(user, nothing);
            if (HasFatalFailure())
                return;
        }
    }

    // The user enrols with the agents from the command, signing each
    // agent's key in the untrusted users dialog before the enrolment goes;
    // the signatures and the record travel to the office.
    void EnrolWithAgents(const std::string& user, const std::vector<std::string>& agents)
    {
        WindowSession(user, [&](CClientApp& app, test::ModalScript& script, test::ScriptedPrompter&) {
            MainFrameWiring& wiring = *app.Wiring();
            const RecoveryLogLines log(wiring);
            QString count;
            test::AnswerPasswordCheck(script, ChosenPassphrase(user));
            test::ScriptRecoveryEnrolment(script, agents, count);
            test::WindowOverOffice::RunCommand(app, kRecoveryEnrollCommand);
            EXPECT_TRUE(script.finished());
            EXPECT_EQ(count, QStringLiteral("%1 of %1").arg(agents.size()));
            ASSERT_TRUE(test::WindowOverOffice::SettlesAfterLogin(app));
            EXPECT_TRUE(log.Shows(QStringLiteral("Key signatures updated"))) << log.Joined().toStdString();
            EXPECT_TRUE(log.Shows(QStringLiteral("User data update complete"))) << log.Joined().toStdString();

            std::unique_ptr<vellumcrest_user> record;
            ASSERT_TRUE(wiring.Engine().get_current_user(record) && record);
            EXPECT_TRUE(record->is_enrolled_in_account_recovery());
            std::vector<std::string> stored;
            record->get_account_recovery_agents(stored);
            std::vector<std::string> expected = agents;
            std::sort(stored.begin(), stored.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(stored, expected);
        });
    }

    // The agent picks the target in the agent wizard and flips the check
    // marks of these officers (the agent has signed no key: the untrusted
    // ones are ignored, in the wizard and again before the disclosure). Each
    // flipped officer is told of the endorsement or its withdrawal. A
    // withdrawal is confirmed after the wizard says that it takes nothing back.
    void EndorseCoordinators(const std::string& agent, const std::string& target,
                             const std::vector<std::string>& flipped, bool withdraws = false)
    {
        WindowSession(agent, [&](CClientApp& app, test::ModalScript& script,
                                 test::ScriptedPrompter& prompter) {
            const RecoveryLogLines log(*app.Wiring());
            test::AnswerPasswordCheck(script, ChosenPassphrase(agent));
            test::ScriptAgentWizard(script, agent, target, flipped);
            if (withdraws)
                prompter.Answer(PromptAnswer::Yes);
            IgnoreUntrustedKeys(script, prompter);
            // The target's record came back from the office: the disclosure.
            IgnoreUntrustedKeys(script, prompter);
            test::WindowOverOffice::RunCommand(app, kRecoveryParticipateCommand);
            EXPECT_TRUE(test::WaitUntil([&] { return script.finished(); }, test::kWindowLoginWait));
            ASSERT_TRUE(test::WindowOverOffice::SettlesAfterLogin(app));
            EXPECT_TRUE(log.Shows(QStringLiteral("Disclosure complete"))) << log.Joined().toStdString();
            const QString notices =
                QStringLiteral("Sending disclosure notification message (%1 of %1)...").arg(flipped.size());
            EXPECT_TRUE(log.Shows(notices)) << log.Joined().toStdString();
            if (withdraws) {
                ASSERT_FALSE(prompter.asked().empty());
                EXPECT_TRUE(prompter.asked().front().text.startsWith(
                    QStringLiteral("A disclosure cannot be taken back.")));
            }
        });
    }

    // The agents that disclosed their splits of the target's key to the
    // coordinator, as the coordinator's next session finds them.
    std::vector<std::string> DisclosedInSessionOf(const std::string& coordinator, const std::string& target)
    {
        std::vector<std::string> disclosing;
        WindowSession(coordinator, [&](CClientApp& app, test::ModalScript&, test::ScriptedPrompter&) {
            disclosing = DisclosuresIn(app, target, coordinator).Disclosing();
        });
        return disclosing;
    }
};

} // namespace vc::app::account_recovery_over_office
