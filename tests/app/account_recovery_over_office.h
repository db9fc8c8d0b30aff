#pragma once
// The office of the account-recovery window tests, and what its people do in
// it through the program's window: officers alice and erin, users bob, carol
// and dave; alice's first session requires account recovery with two agents,
// both needed. A user enrols from "Enroll in &Account Recovery...", signing
// the chosen agents' keys on the way; an agent endorses coordinators from
// "&Participate in Account Recovery..."; any session reads from its snapshot
// which agents disclosed their splits of a user's key to a coordinator.
#include "support/ui/window_over_office.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/account_recovery/account_recovery_agent_page_coordinators.h"
#include "ui/security/account_recovery/account_recovery_agent_page_users.h"
#include "ui/security/account_recovery/account_recovery_agent_wizard.h"
#include "ui/security/account_recovery/account_recovery_enrollment_dialog.h"
#include "ui/security/account_recovery/account_recovery_ids.h"
#include "ui/security/key_signing/key_signing_ids.h"
#include "ui/security/key_signing/key_signing_on_demand_dialog.h"
#include "ui/security/passphrase/password_check_dialog.h"
#include "ui/security/policy_editor/office_options_ids.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vc::app::account_recovery_over_office {

inline constexpr int kRecoveryEditPolicyCommand = 32888;
inline constexpr int kRecoveryEnrollCommand = 32892;
inline constexpr int kRecoveryParticipateCommand = 32894;

// The log pane's lines from now on.
class RecoveryLogLines
{
public:
    explicit RecoveryLogLines(MainFrameWiring& wiring) : host_(wiring.Panes().HostView())
    {
        QObject::connect(host_->LogView()->model(), &QAbstractItemModel::rowsInserted, &receiver_,
                         [this](const QModelIndex&, int first, int last) {
                             for (int row = first; row <= last; ++row)
                                 lines_ << host_->LogView()->topLevelItem(row)->text(0);
                         });
    }
    // Waits until the line arrived: the queue can settle a moment before
    // the completion reaches the log.
    bool Shows(const QString& line) const
    {
        return test::WaitUntil([&] { return lines_.contains(line); }, test::kWindowLoginWait);
    }
    QString Joined() const { return lines_.join('|'); }

private:
    shell::CHostView* host_;
    QStringList lines_;
    // Ends the connection with this object.
    QObject receiver_;
};

// The user selected and Space pressed on it, as a person flips a check
// mark, and the tree's posted notice delivered.
inline void FlipRecoveryCheck(CUsersTreeCtrl& tree, const std::string& name)
{
    HTREEITEM item = tree.FindUserItem(name);
    ASSERT_NE(item, nullptr) << name << " is not offered";
    tree.SetCurrentItem(item);
    QTest::keyClick(&tree, Qt::Key_Space);
    QCoreApplication::sendPostedEvents();
}

// The current pass phrase asked again before a sensitive dialog.
inline void AnswerRecoveryPasswordCheck(test::ModalScript& script, const std::string& passphrase)
{
    script.Expect(QStringLiteral("Vellumcrest - Password Check"))
        .Run([passphrase](QWidget* window) {
            static_cast<CObfuscatedEdit*>(FindControl(window, security::PasswordCheckDialog::kIdPassphrase))
                ->SetText(ObfuscatedString(passphrase.c_str()));
        })
        .Press(QStringLiteral("OK"));
}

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
            AnswerRecoveryPasswordCheck(script, ChosenPassphrase(user));
            script.Expect(QStringLiteral("Vellumcrest - Account Recovery Enrollment"))
                .Run([&](QWidget* window) {
                    auto& dialog = static_cast<security::AccountRecoveryEnrollmentDialog&>(*window);
                    for (const std::string& agent : agents)
                        FlipRecoveryCheck(dialog.Tree(), agent);
                    count = static_cast<QLabel*>(FindControl(window, security::kIdRecoveryCountText))->text();
                })
                .Press(QStringLiteral("OK"));
            script.Expect(QStringLiteral("Vellumcrest - Key Trust Warning")).Press(QStringLiteral("OK"));
            script.Expect(QStringLiteral("Vellumcrest - Untrusted Users"))
                .Run([&](QWidget* window) {
                    auto& dialog = static_cast<security::CKeySigningOnDemandDialog&>(*window);
                    for (const std::string& agent : agents) {
                        HTREEITEM item = dialog.Tree().FindUserItem(agent);
                        ASSERT_NE(item, nullptr) << agent;
                        dialog.Tree().SetCurrentItem(item);
                        static_cast<QAbstractButton*>(FindControl(window, security::kIdSignKey))->click();
                    }
                })
                .Press(QStringLiteral("OK"));
            for (std::size_t i = 0; i < agents.size(); ++i)
                script.Expect(QStringLiteral("Vellumcrest - Sign Key")).Press(QStringLiteral("Yes"));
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
    // flipped officer is told of the endorsement or its withdrawal.
    void EndorseCoordinators(const std::string& agent, const std::string& target,
                             const std::vector<std::string>& flipped)
    {
        WindowSession(agent, [&](CClientApp& app, test::ModalScript& script,
                                 test::ScriptedPrompter& prompter) {
            const RecoveryLogLines log(*app.Wiring());
            std::vector<std::string> targets;
            AnswerRecoveryPasswordCheck(script, ChosenPassphrase(agent));
            script.Expect(QString::fromLatin1(security::kAgentWizardTitle)).Run([&](QWidget* window) {
                auto& wizard = *static_cast<security::AccountRecoveryAgentWizard*>(window);
                QCoreApplication::sendPostedEvents();
                CUsersTreeCtrl& users = wizard.UsersPage().Tree();
                HTREEITEM item = users.FindUserItem(target);
                if (item == nullptr) {
                    ADD_FAILURE() << target << "'s enrolment naming " << agent << " is not offered";
                    wizard.reject();
                    return;
                }
                users.SetCurrentItem(item);
                wizard.PressNext();
                QCoreApplication::sendPostedEvents();
                for (const std::string& name : flipped)
                    FlipRecoveryCheck(wizard.CoordinatorsPage().Tree(), name);
                wizard.PressFinish();
            });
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
