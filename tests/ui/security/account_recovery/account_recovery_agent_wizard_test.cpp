// The agent's wizard: the users whose enrolment names the agent, the
// officers offered as coordinators for the target (never the target, the
// agent, disabled users, other sections' officers or officers without a
// valid key), the earlier coordinators checked, Finish only after a change,
// an unchanged choice ending with 2, an empty choice returned as a
// withdrawal, and key signing for untrusted coordinators.
#include "account_recovery_bench.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/account_recovery/account_recovery_agent_page_coordinators.h"
#include "ui/security/account_recovery/account_recovery_agent_page_users.h"
#include "ui/security/account_recovery/account_recovery_agent_wizard.h"
#include "ui/security/qt_security_dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace vc::test {
namespace {

using vc::security::AccountRecoveryAgentWizard;

const QString kAgentTitle = QStringLiteral("Vellumcrest - Account Recovery Agent Wizard");

// The office of the wizard's tests, alice the agent:
//   carol  enrolled with alice and bob; the target
//   frank  enrolled with bob only; an officer of the section Sales
//   bob    an officer of the office        gina  an officer of the office
//   dave   a disabled officer              erin  an officer without a key set
//   alice  an officer herself
struct AgentBench : RecoveryBench
{
    AgentBench()
    {
        AddUser("gina").set_security_officer(true);
        for (const char* name : {"alice", "dave", "erin"})
            users.lookup(name, true)->set_security_officer(true);
        vellumcrest_user& frank = *users.lookup("frank", true);
        frank.set_security_officer(true);
        frank.set_section_path({"Sales"});
        MarkEnrolled(*users.lookup("carol", true), {"alice", "bob"});
        MarkEnrolled(frank, {"bob", "gina"});
    }

    // Carol's record says alice disclosed her split to these officers.
    void DisclosedTo(const std::vector<std::string>& coordinators)
    {
        auto& recovery = users.lookup("carol", true)->master_keys().account_recovery;
        for (const std::string& name : coordinators)
            recovery.set_disclosure("alice", name, 0, ClearBuffer());
    }
};

struct WizardRun
{
    int result = 0;
    QStringList chosen;
    QString target;
    QStringList earlier;
    vc::shell::KeySignatures signatures;
};

bool WizardButton(const QWidget* wizard, int id)
{
    const QWidget* button = FindControl(wizard, id);
    return button != nullptr && button->isEnabled() && button->isVisibleTo(wizard);
}

// The pass phrase checked, then the action inside the wizard, which ends it.
WizardRun RunAgentWizard(AgentBench& b, const std::function<void(AccountRecoveryAgentWizard&)>& act)
{
    b.modal.Expect(QStringLiteral("Vellumcrest - Password Check"))
        .Run([](QWidget* window) {
            for (auto* edit : window->findChildren<CObfuscatedEdit*>())
                edit->SetText(ObfuscatedString("alice pass phrase"));
        })
        .Press(QStringLiteral("OK"));
    b.modal.Expect(kAgentTitle).Run([&](QWidget* window) {
        QCoreApplication::sendPostedEvents();
        act(*static_cast<AccountRecoveryAgentWizard*>(window));
    });
    WizardRun run;
    vc::security::QtSecurityDialogs dialogs(b.session);
    run.result =
        dialogs.AccountRecoveryAgentWizard(run.chosen, b.users, run.target, run.earlier, run.signatures);
    EXPECT_TRUE(b.modal.finished());
    return run;
}

// Carol chosen on the first page and the second page shown.
void ToCoordinators(AccountRecoveryAgentWizard& wizard)
{
    SelectUser(wizard.UsersPage().Tree(), "carol");
    wizard.PressNext();
    QCoreApplication::sendPostedEvents();
}

TEST(AccountRecoveryAgentWizard, AnAgentOfNobodySeesAnEmptyDisabledTreeAndNoNext)
{
    AgentBench b;
    b.session.user_name = QStringLiteral("erin");
    bool tree_enabled = true, next = true;
    std::vector<std::string> shown{"x"};
    const WizardRun run = RunAgentWizard(b, [&](AccountRecoveryAgentWizard& wizard) {
        shown = ShownUsers(wizard.UsersPage().Tree());
        tree_enabled = wizard.UsersPage().Tree().isEnabled();
        next = WizardButton(&wizard, kIdWizNext);
        wizard.reject();
    });
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(tree_enabled);
    EXPECT_FALSE(next);
    EXPECT_EQ(run.result, kIdCancel);
    EXPECT_TRUE(run.target.isEmpty());
}

TEST(AccountRecoveryAgentWizard, TheTargetsAreTheUsersNamingTheAgentAndNextWaitsForOne)
{
    AgentBench b;
    std::vector<std::string> shown;
    bool next_before = true, next_after = false;
    RunAgentWizard(b, [&](AccountRecoveryAgentWizard& wizard) {
        shown = ShownUsers(wizard.UsersPage().Tree());
        wizard.UsersPage().Tree().SetCurrentItem(wizard.UsersPage().Tree().GetTopItem());
        next_before = WizardButton(&wizard, kIdWizNext);
        SelectUser(wizard.UsersPage().Tree(), "carol");
        next_after = WizardButton(&wizard, kIdWizNext);
        wizard.reject();
    });
    EXPECT_EQ(shown, std::vector<std::string>{"carol"}) << "frank's agents are bob and gina";
    EXPECT_FALSE(next_before) << "a folder is no target";
    EXPECT_TRUE(next_after);
}

TEST(AccountRecoveryAgentWizard, TheCoordinatorsAreTheTargetsUsableOfficersButTheAgent)
{
    AgentBench b;
    b.users.lookup("carol", true)->set_security_officer(true);
    b.DisclosedTo({"gina"});
    std::vector<std::string> shown, checked;
    bool finish = true;
    RunAgentWizard(b, [&](AccountRecoveryAgentWizard& wizard) {
        ToCoordinators(wizard);
        shown = ShownUsers(wizard.CoordinatorsPage().Tree());
        checked = CheckedUsers(wizard.CoordinatorsPage().Tree());
        finish = WizardButton(&wizard, kIdWizFinish);
        wizard.reject();
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"bob", "gina"}))
        << "not carol (the target), alice (the agent), dave (disabled), erin (no key), frank (Sales)";
    EXPECT_EQ(checked, std::vector<std::string>{"gina"}) << "disclosed to before";
    EXPECT_FALSE(finish) << "nothing changed yet";
}

TEST(AccountRecoveryAgentWizard, FinishHandsBackTheChoiceOrEndsWithTwoWhenNothingChanged)
{
    const struct
    {
        const char* what;
        std::vector<std::string> toggled;
        // The answer to the withdrawal's question; none: not asked.
        std::optional<PromptAnswer> withdrawal;
        int result;
        QStringList chosen;
    } cases[] = {
        {"unchecked and checked again", {"gina", "gina"}, std::nullopt, kIdCancel, {}},
        {"every endorsement withdrawn", {"gina"}, PromptAnswer::Yes, kIdWizFinish, {}},
        {"a withdrawal not confirmed stays on the page", {"gina"}, PromptAnswer::No, kIdCancel, {}},
        {"one more officer endorsed", {"bob"}, std::nullopt, kIdWizFinish, {"bob", "gina"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AgentBench b;
        b.Trust({"bob", "gina"});
        b.DisclosedTo({"gina"});
        if (c.withdrawal)
            b.prompter.Answer(*c.withdrawal);
        bool finish = false;
        const WizardRun run = RunAgentWizard(b, [&](AccountRecoveryAgentWizard& wizard) {
            ToCoordinators(wizard);
            for (const std::string& name : c.toggled)
                ToggleUser(wizard.CoordinatorsPage().Tree(), name);
            finish = WizardButton(&wizard, kIdWizFinish);
            wizard.PressFinish();
            if (wizard.isVisible())
                wizard.reject();
        });
        EXPECT_TRUE(finish);
        EXPECT_EQ(run.result, c.result);
        // A withdrawal takes nothing back from the officer: the agent is told
        // so, and never promised otherwise.
        ASSERT_EQ(b.prompter.asked().size(), c.withdrawal ? 1u : 0u);
        if (c.withdrawal) {
            const QString& asked = b.prompter.asked()[0].text;
            EXPECT_EQ(asked,
                      vc::security::AccountRecoveryAgentPageCoordinators::WithdrawalQuestion({"gina"}));
            EXPECT_TRUE(asked.startsWith(QStringLiteral("A disclosure cannot be taken back.")));
            EXPECT_TRUE(asked.contains(QStringLiteral("\n\ngina\n\n")));
            EXPECT_FALSE(asked.contains(QStringLiteral("revok"), Qt::CaseInsensitive));
            EXPECT_EQ(b.prompter.asked()[0].buttons, PromptButtons::YesNo);
        }
        if (c.result != kIdWizFinish)
            continue;
        EXPECT_EQ(run.target, QStringLiteral("carol"));
        EXPECT_EQ(run.chosen, c.chosen);
        EXPECT_EQ(run.earlier, QStringList{QStringLiteral("gina")});
        EXPECT_TRUE(run.signatures.empty());
    }
}

TEST(AccountRecoveryAgentWizard, AnUntrustedCoordinatorGoesThroughKeySigningWhoseCancelStays)
{
    AgentBench b;
    bool still_open = false, removal_offered = true;
    const WizardRun run = RunAgentWizard(b, [&](AccountRecoveryAgentWizard& wizard) {
        ToCoordinators(wizard);
        ToggleUser(wizard.CoordinatorsPage().Tree(), "bob");
        b.modal.Expect(QStringLiteral("Vellumcrest - Untrusted Users"))
            .Run([&](QWidget* window) {
                removal_offered = ButtonOf(window, vc::security::kIdRemoveAllUntrusted)->isEnabled();
            })
            .Press(QStringLiteral("Cancel"));
        wizard.PressFinish();
        still_open = wizard.isVisible();
        wizard.reject();
    });
    EXPECT_TRUE(still_open);
    EXPECT_FALSE(removal_offered);
    EXPECT_EQ(run.result, kIdCancel);
    EXPECT_TRUE(run.chosen.isEmpty());
}

} // namespace
} // namespace vc::test
