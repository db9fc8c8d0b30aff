// The coordinator's wizard: who is offered as a target (never the officer,
// users with an expired key or without an enrolment), the agents page's
// rows and counts (the officer's own split among them) with the way on to
// the request or the recover page, the
// pass phrase kept across Back and Next, Finish held back without one, and
// what the wizard hands back.
#include "account_recovery_bench.h"
#include "support/secure_text.h"

#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/account_recovery/account_recovery_coordinator_ids.h"
#include "ui/security/account_recovery/account_recovery_coordinator_page_agents.h"
#include "ui/security/account_recovery/account_recovery_coordinator_page_recover.h"
#include "ui/security/account_recovery/account_recovery_coordinator_page_request.h"
#include "ui/security/account_recovery/account_recovery_coordinator_page_users.h"
#include "ui/security/account_recovery/account_recovery_coordinator_wizard.h"
#include "ui/security/qt_security_dialogs.h"
#include "ui/shell/ports/port_results.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vc::test {
namespace {

using vc::security::AccountRecoveryCoordinatorWizard;

const QString kCoordinatorTitle = QStringLiteral("Vellumcrest - Account Recovery Coordinator Wizard");

// alice, an officer of the office, coordinates:
//   carol  enrolled with bob, dave and frank, threshold 2; the target
//   frank  enrolled with bob and carol, but his key has expired
//   gina   not enrolled
struct CoordinatorBench : RecoveryBench
{
    CoordinatorBench()
    {
        session.policy.KeyExpiryMonths = 12;
        users.lookup("alice", true)->set_security_officer(true);
        AddUser("gina");
        vellumcrest_user& frank = *users.lookup("frank", true);
        MarkEnrolled(frank, {"bob", "carol"});
        // Created in 2001: long past twelve months.
        frank.get_key_set(frank.get_key_index()).creation_time = 1000000000;
        EnrolCarol({"bob", "dave", "frank"});
    }

    void EnrolCarol(const std::vector<std::string>& agents)
    {
        vellumcrest_user& carol = *users.lookup("carol", true);
        carol.master_keys().account_recovery.clear();
        MarkEnrolled(carol, agents);
        carol.master_keys().account_recovery.threshold = 2;
    }

    // Carol's agents named disclosed their splits to alice.
    void DisclosedToAlice(const std::vector<std::string>& agents)
    {
        auto& recovery = users.lookup("carol", true)->master_keys().account_recovery;
        for (const std::string& agent : agents)
            recovery.set_disclosure(agent, "alice", 0, ClearBuffer());
    }
};

struct CoordinatorRun
{
    int result = 0;
    ObfuscatedString passphrase;
    QString target;
    bool enough = false;
    QStringList agents;
    bool send = false;
};

bool CoordinatorButton(const QWidget* wizard, int id)
{
    const QWidget* button = FindControl(wizard, id);
    return button != nullptr && button->isEnabled() && button->isVisibleTo(wizard);
}

// The pass phrase checked, then the action inside the wizard, which ends it.
CoordinatorRun RunCoordinatorWizard(CoordinatorBench& b,
                                    const std::function<void(AccountRecoveryCoordinatorWizard&)>& act)
{
    b.modal.Expect(QStringLiteral("Vellumcrest - Password Check"))
        .Run([](QWidget* window) {
            for (auto* edit : window->findChildren<CObfuscatedEdit*>())
                edit->SetText(ObfuscatedString("alice pass phrase"));
        })
        .Press(QStringLiteral("OK"));
    b.modal.Expect(kCoordinatorTitle).Run([&](QWidget* window) {
        QCoreApplication::sendPostedEvents();
        act(*static_cast<AccountRecoveryCoordinatorWizard*>(window));
    });
    CoordinatorRun run;
    // Outputs the wizard must empty first.
    run.target = QStringLiteral("stale");
    run.agents = {QStringLiteral("stale")};
    run.passphrase.Set("stale");
    vc::security::QtSecurityDialogs dialogs(b.session);
    run.result = dialogs.AccountRecoveryCoordinatorWizard(run.passphrase, b.users, run.target, run.enough,
                                                          run.agents, run.send);
    EXPECT_TRUE(b.modal.finished());
    return run;
}

// Carol chosen on the first page and the agents page shown.
void ToAgents(AccountRecoveryCoordinatorWizard& wizard)
{
    SelectUser(wizard.UsersPage().Tree(), "carol");
    wizard.PressNext();
    QCoreApplication::sendPostedEvents();
}

struct AgentRow
{
    QString name;
    QString full_name;
    QString disclosed;
    bool operator==(const AgentRow&) const = default;
};

std::vector<AgentRow> AgentRows(const CszListCtrl& list)
{
    std::vector<AgentRow> rows;
    for (int index = 0; index < list.topLevelItemCount(); ++index) {
        const QTreeWidgetItem* item = list.topLevelItem(index);
        rows.push_back({item->text(0), item->text(1), item->text(2)});
    }
    return rows;
}

std::string PrintAgentRows(const std::vector<AgentRow>& rows)
{
    std::string text;
    for (const AgentRow& row : rows)
        text += (row.name + "|" + row.full_name + "|" + row.disclosed + "; ").toStdString();
    return text;
}

// What the recover page's secure field holds.
QString ShownPassphrase(const AccountRecoveryCoordinatorWizard& wizard)
{
    return QString::fromStdString(ClearTextOf(wizard.RecoverPage().PassphraseField().SecureText()));
}

TEST(AccountRecoveryCoordinatorWizard, TheTargetsAreEnrolledUsersWithUsableKeysAndNextWaitsForOne)
{
    CoordinatorBench b;
    std::vector<std::string> shown;
    bool tree_enabled = false, next_before = true, next_after = false;
    const CoordinatorRun run = RunCoordinatorWizard(b, [&](AccountRecoveryCoordinatorWizard& wizard) {
        CUsersTreeCtrl& tree = wizard.UsersPage().Tree();
        shown = ShownUsers(tree);
        tree_enabled = tree.isEnabled();
        tree.SetCurrentItem(tree.GetTopItem());
        next_before = CoordinatorButton(&wizard, kIdWizNext);
        SelectUser(tree, "carol");
        next_after = CoordinatorButton(&wizard, kIdWizNext);
        wizard.reject();
    });
    EXPECT_EQ(shown, std::vector<std::string>{"carol"}) << "frank's key has expired, gina is not enrolled";
    EXPECT_TRUE(tree_enabled);
    EXPECT_FALSE(next_before) << "the office is no target";
    EXPECT_TRUE(next_after);
    EXPECT_EQ(run.result, kIdCancel);
    EXPECT_TRUE(run.target.isEmpty());
    EXPECT_TRUE(run.agents.isEmpty());
    EXPECT_TRUE(run.passphrase.IsEmpty());
}

TEST(AccountRecoveryCoordinatorWizard, AnOfficerForNobodyEnrolledSeesAnEmptyDisabledTree)
{
    CoordinatorBench b;
    // bob is an officer, but of nobody enrolled once frank's key is out.
    b.session.user_name = QStringLiteral("bob");
    b.users.lookup("carol", true)->master_keys().account_recovery.clear();
    std::vector<std::string> shown{"x"};
    bool tree_enabled = true, next = true;
    int candidates = -1;
    RunCoordinatorWizard(b, [&](AccountRecoveryCoordinatorWizard& wizard) {
        shown = ShownUsers(wizard.UsersPage().Tree());
        candidates = wizard.UsersPage().CandidateCount();
        tree_enabled = wizard.UsersPage().Tree().isEnabled();
        next = CoordinatorButton(&wizard, kIdWizNext);
        wizard.reject();
    });
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(candidates, 0);
    EXPECT_FALSE(tree_enabled);
    EXPECT_FALSE(next);
}

TEST(AccountRecoveryCoordinatorWizard, TheAgentsPageCountsTheDisclosuresAndLeadsOn)
{
    const struct
    {
        const char* what;
        std::vector<std::string> agents;
        std::vector<std::string> disclosed;
        std::vector<AgentRow> rows;
        QString disclosed_count;
        QStringList to_ask;
        int next_template;
    } cases[] = {
        {"one of two",
         {"bob", "dave", "frank"},
         {"dave"},
         {{"bob", "bob full", ""}, {"dave", "dave full", "Disclosed"}, {"frank", "frank full", ""}},
         "1",
         {"bob", "frank"},
         vc::security::kCoordinatorRequestTemplate},
        {"two of two",
         {"bob", "dave", "frank"},
         {"bob", "frank"},
         {{"bob", "bob full", "Disclosed"}, {"dave", "dave full", ""}, {"frank", "frank full", "Disclosed"}},
         "2",
         {"dave"},
         vc::security::kCoordinatorRecoverTemplate},
        {"an agent the snapshot does not hold",
         {"bob", "dave", "zed"},
         {"zed"},
         {{"bob", "bob full", ""}, {"dave", "dave full", ""}, {"zed", "", "Disclosed"}},
         "1",
         {"bob", "dave"},
         vc::security::kCoordinatorRequestTemplate},
        // The officer's own split is held already: with one other disclosure
        // the threshold is reached.
        {"the officer among the agents, one other disclosed",
         {"alice", "bob", "dave"},
         {"bob"},
         {{"alice", "", "Disclosed"}, {"bob", "bob full", "Disclosed"}, {"dave", "dave full", ""}},
         "2",
         {"dave"},
         vc::security::kCoordinatorRecoverTemplate},
        {"the officer among the agents, nobody else disclosed",
         {"alice", "bob", "dave"},
         {},
         {{"alice", "", "Disclosed"}, {"bob", "bob full", ""}, {"dave", "dave full", ""}},
         "1",
         {"bob", "dave"},
         vc::security::kCoordinatorRequestTemplate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CoordinatorBench b;
        b.EnrolCarol(c.agents);
        b.DisclosedToAlice(c.disclosed);
        std::vector<AgentRow> rows;
        QString total, threshold, disclosed;
        QStringList to_ask;
        bool back = false, next = false, send_checked = false;
        int reached = 0;
        RunCoordinatorWizard(b, [&](AccountRecoveryCoordinatorWizard& wizard) {
            ToAgents(wizard);
            auto& agents = wizard.AgentsPage();
            EXPECT_EQ(agents.List().headerItem()->text(2), QStringLiteral("Split Disclosed"));
            rows = AgentRows(agents.List());
            total = agents.Total();
            threshold = agents.Threshold();
            disclosed = agents.Disclosed();
            to_ask = wizard.State().agents_to_ask;
            back = CoordinatorButton(&wizard, kIdWizBack);
            next = CoordinatorButton(&wizard, kIdWizNext);
            wizard.PressNext();
            reached = wizard.GetActivePage()->property("template").toInt();
            send_checked = wizard.RequestPage().SendMessage().isChecked();
            wizard.reject();
        });
        EXPECT_EQ(rows, c.rows) << PrintAgentRows(rows);
        EXPECT_EQ(total, QStringLiteral("3"));
        EXPECT_EQ(threshold, QStringLiteral("2"));
        EXPECT_EQ(disclosed, c.disclosed_count);
        EXPECT_EQ(to_ask, c.to_ask);
        EXPECT_TRUE(back);
        EXPECT_TRUE(next);
        EXPECT_EQ(reached, c.next_template);
        if (c.next_template == vc::security::kCoordinatorRequestTemplate)
            EXPECT_TRUE(send_checked) << "Send message at first";
    }
}

TEST(AccountRecoveryCoordinatorWizard, TheRecoverPageKeepsItsPassPhraseAcrossBackAndNext)
{
    CoordinatorBench b;
    b.DisclosedToAlice({"bob", "frank"});
    QString name, first, second;
    int after_back = 0;
    bool finish = false;
    const CoordinatorRun run = RunCoordinatorWizard(b, [&](AccountRecoveryCoordinatorWizard& wizard) {
        ToAgents(wizard);
        wizard.PressNext();
        name = wizard.RecoverPage().ShownUserName();
        first = ShownPassphrase(wizard);
        // Shown plain, but only in a read-only secure field.
        EXPECT_TRUE(wizard.RecoverPage().PassphraseField().IsReadOnly());
        EXPECT_TRUE(wizard.RecoverPage().PassphraseField().IsPlainDisplay());
        wizard.PressBack();
        after_back = wizard.GetActivePage()->property("template").toInt();
        wizard.PressNext();
        second = ShownPassphrase(wizard);
        finish = CoordinatorButton(&wizard, kIdWizFinish);
        wizard.PressFinish();
    });
    EXPECT_EQ(name, QStringLiteral("carol"));
    ASSERT_EQ(first.size(), 10);
    for (const QChar symbol : first)
        EXPECT_TRUE(QStringLiteral("abcdefghijkmnpqrstuvwxyz23456789").contains(symbol))
            << first.toStdString();
    EXPECT_EQ(after_back, vc::security::kCoordinatorAgentsTemplate) << "the request page is skipped";
    EXPECT_EQ(second, first);
    EXPECT_EQ(std::count(b.engine.calls().begin(), b.engine.calls().end(), "make_temporary_passphrase"), 1);
    EXPECT_TRUE(finish);
    EXPECT_EQ(run.result, vc::shell::kResultFinish);
    EXPECT_EQ(run.target, QStringLiteral("carol"));
    EXPECT_TRUE(run.enough);
    EXPECT_EQ(QString::fromStdString(ClearTextOf(run.passphrase)), first);
    EXPECT_EQ(run.agents, QStringList{QStringLiteral("dave")});
    EXPECT_FALSE(run.send);
}

TEST(AccountRecoveryCoordinatorWizard, TheRequestPageHandsBackTheChoice)
{
    const struct
    {
        const char* what;
        bool send;
    } cases[] = {{"Send message", true}, {"Don't send message", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CoordinatorBench b;
        b.DisclosedToAlice({"dave"});
        const CoordinatorRun run = RunCoordinatorWizard(b, [&](AccountRecoveryCoordinatorWizard& wizard) {
            ToAgents(wizard);
            wizard.PressNext();
            if (!c.send)
                wizard.RequestPage().DontSendMessage().setChecked(true);
            EXPECT_TRUE(CoordinatorButton(&wizard, kIdWizBack));
            EXPECT_TRUE(CoordinatorButton(&wizard, kIdWizFinish));
            wizard.PressFinish();
        });
        EXPECT_EQ(run.result, vc::shell::kResultFinish);
        EXPECT_EQ(run.target, QStringLiteral("carol"));
        EXPECT_FALSE(run.enough);
        EXPECT_EQ(run.send, c.send);
        EXPECT_EQ(run.agents, (QStringList{QStringLiteral("bob"), QStringLiteral("frank")}));
        EXPECT_TRUE(run.passphrase.IsEmpty());
    }
}

TEST(AccountRecoveryCoordinatorWizard, NoPassPhraseKeepsFinishDisabled)
{
    CoordinatorBench b;
    b.DisclosedToAlice({"bob", "dave"});
    b.engine.script.failing_calls.insert("make_temporary_passphrase");
    bool finish = true, back = false, still_open = false;
    QString shown = QStringLiteral("x");
    const CoordinatorRun run = RunCoordinatorWizard(b, [&](AccountRecoveryCoordinatorWizard& wizard) {
        ToAgents(wizard);
        wizard.PressNext();
        shown = ShownPassphrase(wizard);
        finish = CoordinatorButton(&wizard, kIdWizFinish);
        back = CoordinatorButton(&wizard, kIdWizBack);
        wizard.PressFinish();
        still_open = wizard.isVisible();
        wizard.reject();
    });
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(finish);
    EXPECT_TRUE(back);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(run.result, kIdCancel);
    EXPECT_FALSE(run.enough);
    EXPECT_TRUE(run.passphrase.IsEmpty());
}

TEST(AccountRecoveryCoordinatorWizard, APassPhraseMadeForAnotherTargetIsNotHandedOut)
{
    CoordinatorBench b;
    b.DisclosedToAlice({"bob", "dave"});
    const CoordinatorRun run = RunCoordinatorWizard(b, [&](AccountRecoveryCoordinatorWizard& wizard) {
        ToAgents(wizard);
        wizard.PressNext();
        // An agent withdraws meanwhile; the officer looks again.
        b.users.lookup("carol", true)->master_keys().account_recovery.remove_disclosures_by_agent("dave");
        wizard.PressBack();
        wizard.PressBack();
        ToAgents(wizard);
        wizard.PressNext();
        wizard.PressFinish();
    });
    EXPECT_EQ(run.result, vc::shell::kResultFinish);
    EXPECT_FALSE(run.enough);
    EXPECT_TRUE(run.send);
    EXPECT_TRUE(run.passphrase.IsEmpty());
}

} // namespace
} // namespace vc::test
