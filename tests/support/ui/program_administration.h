#pragma once
// What a person does in the real program's account dialogs, beside what
// ProgramPerson does in the documents pane and program_users.h in the users
// dialogs: the officer's security policy and its summary, the enrolment in
// account recovery, an agent's disclosure, the officer's coordination of a
// password reset and of an account recovery, and the user's logins with a
// pass phrase, temporary or chosen. Plain code, shared by the administration
// test and its benchmark; it answers with results and leaves the checking to
// its caller. The boxes between the dialogs are the program's own message
// boxes, answered by the same script.
#include "support/ui/first_login_script.h"
#include "support/ui/key_recovery_script.h"
#include "support/ui/modal_script.h"
#include "support/ui/program_person.h"
#include "support/ui/program_users.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/security/policy_editor/office_options_dlg.h"
#include "ui/security/policy_editor/office_options_ids.h"
#include "ui/security/policy_editor/office_options_property_page.h"
#include "ui/shell/frame/main_frame_session.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace vc::test {

inline constexpr int kViewPolicyCommand = 32887;
inline constexpr int kEditPolicyCommand = 32888;

// What the person's command left: whether every dialog came and was
// answered, and the log pane's lines since it ran.
struct CommandOutcome
{
    bool answered = false;
    bool settled = false;
    QStringList log;
    bool ok() const { return answered && settled; }
};

// Runs the command with the script answering its dialogs; waits until the
// script is done, the session settled and, when given, the line is in the
// log pane.
inline CommandOutcome RunScripted(const ProgramPerson& person, int command, ModalScript& script,
                                  const QString& awaited_line = {})
{
    CommandOutcome outcome;
    const LogLinesFromNow log(person.wiring());
    if (!person.RunWhenEnabled(command))
        return outcome;
    outcome.answered = WaitUntil([&] { return script.finished(); }, kProgramWait);
    outcome.settled =
        person.WaitSettled() && (awaited_line.isEmpty() || log.Shows(awaited_line, kProgramWait));
    outcome.log = log.lines();
    return outcome;
}

// What the officer changes in "Edit Security &Policy...".
struct PolicyEdits
{
    int password_expiry_days = 0;      // the passwords page; 0 leaves it
    int secure_delete_repetitions = 0; // the miscellaneous page; 0 leaves it
};

// The page of the sheet shown, once it has read the policy (a page takes
// changes only then).
inline void ShowPolicyPage(security::COfficeOptionsDlg& sheet, int index)
{
    sheet.GetTabControl()->setCurrentIndex(index);
    auto& page = *static_cast<security::COfficeOptionsPropertyPage*>(sheet.GetPage(index));
    ASSERT_TRUE(WaitUntil([&] { return !page.IsInitialising(); }, kProgramWait));
}

// Typed, as a person types: the sheet takes only edits as changes.
inline void TypeIntoPolicyField(QWidget* sheet, int id, int value)
{
    auto* field = qobject_cast<QLineEdit*>(FindControl(sheet, id));
    ASSERT_NE(field, nullptr) << id;
    field->selectAll();
    QTest::keyClicks(field, QString::number(value));
}

// "Edit Security &Policy...": the edits made on their pages, then OK; done
// once the office took the update.
inline CommandOutcome EditPolicy(const ProgramPerson& officer, const PolicyEdits& edits)
{
    ModalScript script;
    script.Expect(QString::fromLatin1(security::kPolicyCaption))
        .Run([edits](QWidget* window) {
            auto& sheet = static_cast<security::COfficeOptionsDlg&>(*window);
            if (edits.password_expiry_days > 0) {
                ShowPolicyPage(sheet, 1);
                auto* expiry =
                    qobject_cast<QAbstractButton*>(FindControl(window, security::kIdPasswordExpiry));
                ASSERT_NE(expiry, nullptr);
                if (!expiry->isChecked())
                    expiry->click();
                TypeIntoPolicyField(window, security::kIdPasswordExpiryDays, edits.password_expiry_days);
            }
            if (edits.secure_delete_repetitions > 0) {
                ShowPolicyPage(sheet, 2);
                TypeIntoPolicyField(window, security::kIdSecureDeleteIterations,
                                    edits.secure_delete_repetitions);
            }
        })
        .Press(QStringLiteral("OK"));
    return RunScripted(officer, kEditPolicyCommand, script,
                       QStringLiteral("Security policy update complete"));
}

// "&View Security Policy...": the summary's text; shown is handed the
// dialog before it closes (a picture of it).
inline QString PolicySummary(const ProgramPerson& person, const std::function<void(QWidget&)>& shown = {})
{
    QString summary;
    ModalScript script;
    script.Expect(QStringLiteral("Vellumcrest - Security Policy Summary"))
        .Run([&summary, shown](QWidget* window) {
            summary = static_cast<CSecureRichEditCtrl*>(FindControl(window, security::kIdSummaryText))
                          ->toPlainText();
            if (shown)
                shown(*window);
        })
        .Press(QStringLiteral("Close"));
    if (!person.Run(kViewPolicyCommand) || !WaitUntil([&] { return script.finished(); }, kProgramWait))
        return {};
    return summary;
}

// "Enroll in &Account Recovery..." with these agents, signing their keys;
// count takes the dialog's "n of n". Done once the record reached the office.
inline CommandOutcome EnrolInAccountRecovery(const ProgramPerson& person, const QString& passphrase,
                                             const std::vector<std::string>& agents, QString& count)
{
    ModalScript script;
    AnswerPasswordCheck(script, passphrase.toStdString());
    ScriptRecoveryEnrolment(script, agents, count);
    return RunScripted(person, kEnrollInRecoveryCommand, script, QStringLiteral("User data update complete"));
}

// Untrusted keys among the recipients: the warning, then the untrusted
// users dialog, whose Ignore the person confirms in its box.
inline void IgnoreUntrustedKeysInProgram(ModalScript& script)
{
    script.Expect(QStringLiteral("Vellumcrest - Key Trust Warning")).Press(QStringLiteral("OK"));
    script.Expect(QStringLiteral("Vellumcrest - Untrusted Users")).Press(QStringLiteral("Ignore"));
    script.Expect(QStringLiteral("Vellumcrest")).Press(QStringLiteral("Yes"));
}

// "Par&ticipate in Account Recovery...": the agent, who signed no key,
// discloses the split of the target's key to these coordinators (the
// untrusted ones ignored in the wizard and again before the disclosure).
inline CommandOutcome DiscloseToCoordinators(const ProgramPerson& agent, const QString& passphrase,
                                             const std::string& target,
                                             const std::vector<std::string>& coordinators)
{
    ModalScript script;
    AnswerPasswordCheck(script, passphrase.toStdString());
    ScriptAgentWizard(script, agent.user, target, coordinators);
    IgnoreUntrustedKeysInProgram(script);
    IgnoreUntrustedKeysInProgram(script);
    return RunScripted(agent, kParticipateInRecoveryCommand, script, QStringLiteral("Disclosure complete"));
}

// "&Coordinate Reset Password...": the target picked and the five answers
// given; the temporary pass phrase the wizard's last page shows for the
// user it names (empty when it never showed).
inline std::string CoordinatePasswordReset(const ProgramPerson& officer, const QString& passphrase,
                                           const std::string& target, const std::vector<std::string>& answers,
                                           CommandOutcome& outcome)
{
    std::string temporary;
    ModalScript script;
    AnswerPasswordCheck(script, passphrase.toStdString());
    ScriptResetTarget(script, target);
    script.Expect(QString::fromLatin1(kResetCoordinatorWizardTitle)).Run([&, target](QWidget* window) {
        auto& wizard = *static_cast<PropertySheet*>(window);
        TypeResetAnswers(window, answers);
        wizard.PressNext();
        QString named;
        if (wizard.GetActiveIndex() == 1)
            temporary = ResetTemporaryPassphrase(window, named);
        EXPECT_EQ(named.toStdString(), target);
        wizard.PressFinish();
    });
    outcome = RunScripted(officer, kCoordinateResetCommand, script, QStringLiteral("Key recovery complete"));
    return temporary;
}

// "Coordinate Account &Recovery..." for the target: what the wizard showed,
// with the temporary pass phrase of its last page.
inline CoordinatorView CoordinateAccountRecovery(const ProgramPerson& officer, const QString& passphrase,
                                                 const std::string& target, CommandOutcome& outcome)
{
    CoordinatorView view;
    ModalScript script;
    AnswerPasswordCheck(script, passphrase.toStdString());
    ScriptRecoveryCoordinatorWizard(script, target, view);
    outcome =
        RunScripted(officer, kCoordinateRecoveryCommand, script, QStringLiteral("Key recovery complete"));
    return view;
}

// Connect from the menu with the user's pass phrase; true once online and
// settled.
inline bool LogInWith(const ProgramPerson& person, const QString& passphrase)
{
    ModalScript script;
    AnswerLogin(script, person.user, passphrase);
    return person.Run(shell::CMainFrameSession::kConnectCommand) && person.WaitSettled() &&
           script.finished() && person.connection() == "Online";
}

// Connect from the menu with the temporary pass phrase an officer made by
// recovering the user's key: the warnings of a new key and of a recovered
// one, then the security wizard sets the new pass phrase (with the five
// questions when password reset is on). True once online and settled.
inline bool LogInAfterRecovery(const ProgramPerson& person, const QString& temporary,
                               const QString& new_passphrase, bool password_reset)
{
    ModalScript script;
    AnswerLogin(script, person.user, temporary);
    script.Expect(QStringLiteral("Vellumcrest - Key Generation Warning")).Press(QStringLiteral("OK"));
    script.Expect(QStringLiteral("Vellumcrest - Key Recovery Warning")).Press(QStringLiteral("OK"));
    AnswerSecurityWizard(script, new_passphrase, password_reset);
    return person.Run(shell::CMainFrameSession::kConnectCommand) &&
           WaitUntil([&] { return script.finished(); }, kProgramWait) && person.WaitSettled() &&
           person.connection() == "Online";
}

} // namespace vc::test
