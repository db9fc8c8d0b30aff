#pragma once
// What a person answers in the dialogs of password reset and account
// recovery, as steps of a modal script: the pass phrase asked again before
// them, the enrolment in account recovery with its agents (signing their
// keys on the way), the agent's endorsement of coordinators, the officer's
// coordinator wizards of both, and the log pane's lines while they run.
// Shared by the window tests over the office in process and the program's
// administration test; the boxes between the dialogs are the caller's, as
// a scripted prompter or the real program answers them.
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "support/secure_text.h"
#include "support/ui/modal_script.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/account_recovery/account_recovery_agent_page_coordinators.h"
#include "ui/security/account_recovery/account_recovery_agent_page_users.h"
#include "ui/security/account_recovery/account_recovery_agent_wizard.h"
#include "ui/security/account_recovery/account_recovery_coordinator_ids.h"
#include "ui/security/account_recovery/account_recovery_coordinator_page_agents.h"
#include "ui/security/account_recovery/account_recovery_coordinator_page_recover.h"
#include "ui/security/account_recovery/account_recovery_coordinator_page_users.h"
#include "ui/security/account_recovery/account_recovery_coordinator_wizard.h"
#include "ui/security/account_recovery/account_recovery_enrollment_dialog.h"
#include "ui/security/account_recovery/account_recovery_ids.h"
#include "ui/security/key_signing/key_signing_ids.h"
#include "ui/security/key_signing/key_signing_on_demand_dialog.h"
#include "ui/security/passphrase/password_check_dialog.h"
#include "ui/security/password_reset/password_reset_ids.h"
#include "ui/security/password_reset/reset_coordinator_ids.h"
#include "ui/security/password_reset/reset_coordinator_target_dialog.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vc::test {

inline constexpr int kEnrollInPasswordResetCommand = 32890;
inline constexpr int kCoordinateResetCommand = 32891;
inline constexpr int kEnrollInRecoveryCommand = 32892;
inline constexpr int kCoordinateRecoveryCommand = 32893;
inline constexpr int kParticipateInRecoveryCommand = 32894;

// The log pane's lines from now on.
class LogLinesFromNow
{
public:
    explicit LogLinesFromNow(app::MainFrameWiring& wiring) : host_(wiring.Panes().HostView())
    {
        QObject::connect(host_->LogView()->model(), &QAbstractItemModel::rowsInserted, &receiver_,
                         [this](const QModelIndex&, int first, int last) {
                             for (int row = first; row <= last; ++row)
                                 lines_ << host_->LogView()->topLevelItem(row)->text(0);
                         });
    }
    // Waits until the line arrived: the queue can settle a moment before
    // the completion reaches the log.
    bool Shows(const QString& line, int wait_ms) const
    {
        return WaitUntil([&] { return lines_.contains(line); }, wait_ms);
    }
    const QStringList& lines() const { return lines_; }
    QString Joined() const { return lines_.join('|'); }

private:
    shell::CHostView* host_;
    QStringList lines_;
    // Ends the connection with this object.
    QObject receiver_;
};

// The user selected and Space pressed on it, as a person flips a check
// mark, and the tree's posted notice delivered.
inline void FlipUserCheck(CUsersTreeCtrl& tree, const std::string& name)
{
    HTREEITEM item = tree.FindUserItem(name);
    ASSERT_NE(item, nullptr) << name << " is not offered";
    tree.SetCurrentItem(item);
    QTest::keyClick(&tree, Qt::Key_Space);
    QCoreApplication::sendPostedEvents();
}

// The current pass phrase asked again before a sensitive dialog.
inline void AnswerPasswordCheck(ModalScript& script, const std::string& passphrase)
{
    script.Expect(QStringLiteral("Vellumcrest - Password Check"))
        .Run([passphrase](QWidget* window) {
            static_cast<CObfuscatedEdit*>(FindControl(window, security::PasswordCheckDialog::kIdPassphrase))
                ->SetText(ObfuscatedString(passphrase.c_str()));
        })
        .Press(QStringLiteral("OK"));
}

// The enrolment dialog of "Enroll in &Account Recovery...": the agents'
// check marks flipped (count takes the dialog's "n of n"), then the key
// trust warning and the untrusted users dialog, in which each agent's key
// is signed and each signature confirmed.
inline void ScriptRecoveryEnrolment(ModalScript& script, const std::vector<std::string>& agents,
                                    QString& count)
{
    script.Expect(QStringLiteral("Vellumcrest - Account Recovery Enrollment"))
        .Run([agents, &count](QWidget* window) {
            auto& dialog = static_cast<security::AccountRecoveryEnrollmentDialog&>(*window);
            for (const std::string& agent : agents)
                FlipUserCheck(dialog.Tree(), agent);
            count = static_cast<QLabel*>(FindControl(window, security::kIdRecoveryCountText))->text();
        })
        .Press(QStringLiteral("OK"));
    script.Expect(QStringLiteral("Vellumcrest - Key Trust Warning")).Press(QStringLiteral("OK"));
    script.Expect(QStringLiteral("Vellumcrest - Untrusted Users"))
        .Run([agents](QWidget* window) {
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
}

// The agent wizard of "Par&ticipate in Account Recovery...": the target
// picked, Next, the check marks of these coordinators flipped, Finish. A
// target not offered fails and cancels the wizard.
inline void ScriptAgentWizard(ModalScript& script, const std::string& agent, const std::string& target,
                              const std::vector<std::string>& flipped)
{
    script.Expect(QString::fromLatin1(security::kAgentWizardTitle))
        .Run([agent, target, flipped](QWidget* window) {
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
                FlipUserCheck(wizard.CoordinatorsPage().Tree(), name);
            wizard.PressFinish();
        });
}

// What the officer's coordinator wizard showed of the target's agents.
struct CoordinatorView
{
    QString total;
    QString threshold;
    QString disclosed;
    QStringList to_ask;
    int reached = 0;
    std::string temporary;
};

// The coordinator wizard of "Coordinate Account &Recovery...": the target
// picked, Next to the agents page, Next again, and Finish on the page it
// reaches; view takes what the pages showed.
inline void ScriptRecoveryCoordinatorWizard(ModalScript& script, const std::string& target,
                                            CoordinatorView& view)
{
    script.Expect(QString::fromLatin1(security::kCoordinatorWizardTitle))
        .Run([target, &view](QWidget* window) {
            auto& wizard = *static_cast<security::AccountRecoveryCoordinatorWizard*>(window);
            QCoreApplication::sendPostedEvents();
            CUsersTreeCtrl& users = wizard.UsersPage().Tree();
            if (users.FindUserItem(target) == nullptr) {
                ADD_FAILURE() << target << " is not offered";
                wizard.reject();
                return;
            }
            users.SetCurrentItem(users.FindUserItem(target));
            wizard.PressNext();
            view.total = wizard.AgentsPage().Total();
            view.threshold = wizard.AgentsPage().Threshold();
            view.disclosed = wizard.AgentsPage().Disclosed();
            view.to_ask = wizard.State().agents_to_ask;
            wizard.PressNext();
            view.reached = wizard.GetActivePage()->property("template").toInt();
            view.temporary = ClearTextOf(wizard.RecoverPage().PassphraseField().SecureText());
            wizard.PressFinish();
        });
}

// The target picked in the dialog of "&Coordinate Reset Password...".
inline void ScriptResetTarget(ModalScript& script, const std::string& target)
{
    script.Expect(QStringLiteral("Vellumcrest - Password Reset Coordinator"))
        .Run([target](QWidget* window) {
            CUsersTreeCtrl& tree =
                static_cast<security::PasswordResetCoordinatorTargetSelectionDialog*>(window)->Tree();
            ASSERT_NE(tree.FindUserItem(target), nullptr) << target;
            tree.SetCurrentItem(tree.FindUserItem(target));
            QCoreApplication::sendPostedEvents();
        })
        .Press(QStringLiteral("OK"));
}

// The five answers typed into the reset coordinator wizard's fields.
inline void TypeResetAnswers(QWidget* wizard, const std::vector<std::string>& answers)
{
    for (int row = 0; row < 5; ++row)
        static_cast<CObfuscatedEdit*>(FindControl(wizard, ::kIdResetAnswers[row]))
            ->SetText(ObfuscatedString(answers[static_cast<std::size_t>(row)].c_str()));
}

// The temporary pass phrase on the reset coordinator wizard's last page,
// with the user it was made for.
inline std::string ResetTemporaryPassphrase(QWidget* wizard, QString& user)
{
    user = static_cast<QLineEdit*>(FindControl(wizard, ::kIdResetFinalUserName))->text();
    return ClearTextOf(
        static_cast<CObfuscatedEdit*>(FindControl(wizard, ::kIdResetFinalPassphrase))->SecureText());
}

} // namespace vc::test
