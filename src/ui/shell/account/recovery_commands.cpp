/*
 * Carries out password reset and account recovery in the main frame, for the enrolled user, the
 * coordinating officer and the agents. Coordinating and participating run in two halves: a command
 * handler shows a dialog and can send a retrieval action of type 26, 27 or 28, and
 * ContinueAccountRecovery later routes the finished action to its Do method. That half checks the
 * fetched record again, since it may have changed in between. Both recoveries end in
 * SendKeyRecovery, while a disclosure builds its own actions. The record in done.user is moved out
 * on success, so a finished action can be continued successfully just once.
 */
#include "engine/crypto/recovery/vellumcrest_master_key_splits.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_printable_text.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/text/shown_outside_name.h"
#include "ui/shell/account/main_frame_account.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_types.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/commands/access_control.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/ports/messages_area.h"
#include "ui/shell/ports/port_results.h"
#include "ui/shell/ports/security_dialogs.h"

#include <string>
#include <vector>

namespace vc::shell {
namespace {

constexpr const char* kRetrieving = "Retrieving user key recovery material...";
constexpr const char* kRetrieved = "Retrieval complete";
// A user whose key is not trusted in a share list's weakest link.
constexpr std::int32_t kUntrusted = 1;

// The user's recovery value: the timestamp of their record in the snapshot (0 when unknown).
std::int64_t RecoveryValue(const vellumcrest_user_info& users, const QString& name)
{
    const vellumcrest_user* user = users.lookup(name.toStdString());
    return user == nullptr ? 0 : user->get_timestamp();
}

// An empty agent name is refused at once, and the master keys are looked at only for an enrolled
// target. The key index that the lookup fills in is dropped, since a yes or no is enough here.
bool NamesAgent(const vellumcrest_user& target, const std::string& agent)
{
    std::int32_t key_index = -1;
    return !agent.empty() && target.is_enrolled_in_account_recovery() &&
           target.master_keys().is_account_recovery_agent(agent, key_index);
}

// The agents the snapshot holds: the enrolment comes from the office, and a
// request goes only to users the program knows.
QStringList KnownAgents(const vellumcrest_user_info& users, const QStringList& agents)
{
    // The wizard's order is kept. With agents A, B and C and no B in the snapshot, the result is A
    // and C; with none known it is an empty list, which the caller passes on as it is.
    QStringList known;
    for (const QString& agent : agents) {
        if (users.lookup(agent.toStdString()) != nullptr)
            known.append(agent);
        else
            LogMessage("CMainFrame::OnCoordinateAccountRecovery: the agent " + agent.toStdString() +
                       " is not in the users snapshot; no request sent");
    }
    return known;
}

// A name from the target's record (the office's copy) as a box shows it and
// as the trace log holds it.
std::string ShownName(const std::string& name)
{
    return ShownOutsideName(name).toStdString();
}

std::string PrintableName(const std::string& name)
{
    return vc::printable_text(name, vc::kMaximumPrintableNameLength);
}

} // namespace

// Last step of both recoveries. It takes over the record and hands out two actions under one new
// owner id: type 29 with the record, then type 61 with the account name and pass phrase. step_flag
// is true after a password reset and false after an account recovery. The user must not be null,
// since its name is read at once.
void CMainFrameAccount::SendKeyRecovery(std::unique_ptr<vellumcrest_user> user, bool step_flag,
                                        const ObfuscatedString& recovery_passphrase)
{
    const std::uint32_t owner = central_->Pump().NewOwnerID();
    // The name is copied out before the record moves into the recover action; after that move user
    // is null and the notify action could not read it.
    const QString account = QString::fromStdString(user->get_username());
    auto recover = MakeAction(29, owner, "Recovering user keys...", "Key recovery complete");
    recover->user = std::move(user);
    auto notify = MakeAction(61, owner);
    notify->step_flag = step_flag;
    notify->account_name = account;
    notify->recovery_passphrase.Set(recovery_passphrase);
    Queue(std::move(recover), true);
    Send(std::move(notify));
}

// Officer's first half of a password reset: picks a target from the local snapshot and asks for
// its record. The wizard itself comes later, when the finished action of type 26 reaches
// DoPasswordResetWizard.
void CMainFrameAccount::OnCoordinateResetPassword()
{
    const EnabledCommand command = Enter(92);
    // A disabled command leaves users null, so the test below covers that, a missing snapshot and
    // a cancelled dialog, and its || keeps a null users from being dereferenced.
    const std::unique_ptr<vellumcrest_user_info> users = command ? LocalUsers() : nullptr;
    QString target;
    if (!users || ports_.security.PasswordResetCoordinatorTargetSelection(*users, target) != kResultOk)
        return;
    auto action = MakeAction(26, 0, kRetrieving, kRetrieved);
    action->SetRecoveryMaterialForReset(0, target, RecoveryValue(*users, target));
    Send(std::move(action));
}

// The record came back from the server: the user may have left password
// reset, or re-enrolled without naming us, since the officer chose them. The
// engine treats such a record as impossible, and the wizard needs five
// questions, so both are checked here first.
bool CMainFrameAccount::IsPasswordResetStillPossible(const vellumcrest_user& target)
{
    const std::string officer = ports_.frame.GetUserName().toStdString();
    const std::string name = target.get_username();
    std::int32_t key_index = -1;
    if (!target.is_enrolled_in_password_reset() ||
        !target.master_keys().is_password_reset_coordinator(officer, key_index)) {
        LogMessage("CMainFrame::DoPasswordResetWizard: " + name + " holds no password-reset data naming " +
                   officer);
        return false;
    }
    // The questions are read just to be counted. Their text is emptied before the outcome is
    // judged, so both results leave with it cleared. A failed read and a count other than 5 both
    // refuse: 4 readable questions log "(4 questions)" and return false.
    std::vector<ObfuscatedString> questions;
    const bool read = ports_.engine.get_password_reset_questions(target, questions);
    const std::size_t count = questions.size();
    for (ObfuscatedString& question : questions)
        question.Empty();
    if (!read || count != 5) {
        LogMessage("CMainFrame::DoPasswordResetWizard: the password-reset questions of " + name +
                   " do not read (" + std::to_string(count) + " questions)");
        return false;
    }
    return true;
}

// Officer's second half of a password reset. True means the recovery actions were handed over.
// False covers a missing central interface or snapshot, a reset that is no longer possible and an
// unfinished wizard, and then done.user stays with the action.
bool CMainFrameAccount::DoPasswordResetWizard(Action& done)
{
    if (!done.user)
        VC_FATAL_TEXT("CMainFrame::DoPasswordResetWizard", "no recovery material");
    if (central_ == nullptr)
        return false;
    std::unique_ptr<vellumcrest_user_info> users = LocalUsers();
    if (!users)
        return false;
    if (!IsPasswordResetStillPossible(*done.user)) {
        central_->GetPrompter().Prompt(nullptr,
                                       QStringLiteral("Password Reset is no longer possible for this user."),
                                       QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }
    ObfuscatedString temporary_passphrase;
    const int result =
        ports_.security.PasswordResetCoordinatorWizard(temporary_passphrase, *users, *done.user);
    if (result != kResultFinish)
        return false;
    users.reset();
    SendKeyRecovery(std::move(done.user), true, temporary_passphrase);
    return true;
}

void CMainFrameAccount::OnEnrollPasswordReset()
{
    const EnabledCommand command = Enter(93);
    ObfuscatedString passphrase;
    std::unique_ptr<vellumcrest_user> user = command ? CurrentUserAndPassphrase(passphrase) : nullptr;
    if (!user)
        return;
    const int result = ports_.security.PasswordResetEnrollment(0, *user, passphrase);
    // Emptied before the result is looked at, so that a cancelled dialog clears the pass phrase as
    // well.
    passphrase.Empty();
    if (result == kResultOk)
        SendUserUpdate(std::move(user), 0);
}

// Officer's first half of an account recovery. After a finished wizard, retrieve_now fetches the
// record for DoAccountRecovery, ask_agents sends a participation request, and with neither flag
// nothing is sent. If both were set, the retrieval would win.
void CMainFrameAccount::OnCoordinateAccountRecovery()
{
    const EnabledCommand command = Enter(94);
    const std::unique_ptr<vellumcrest_user_info> users = command ? LocalUsers() : nullptr;
    ObfuscatedString recovery_passphrase;
    QString target;
    QStringList agents;
    bool retrieve_now = false;
    bool ask_agents = false;
    if (!users || ports_.security.AccountRecoveryCoordinatorWizard(
                      recovery_passphrase, *users, target, retrieve_now, agents, ask_agents) != kResultFinish)
        return;
    const std::int64_t value = RecoveryValue(*users, target);
    if (retrieve_now) {
        auto action = MakeAction(27, 0, kRetrieving, kRetrieved);
        action->SetRecoveryMaterialForRecovery(0, target, value);
        // DoAccountRecovery reads the temporary pass phrase from the finished action and treats an
        // empty one as a fatal error, so it has to be set before the action is sent.
        action->recovery_passphrase.Set(recovery_passphrase);
        Send(std::move(action));
    } else if (ask_agents) {
        ports_.messages.SendAccountRecoveryParticipationRequest(target, KnownAgents(*users, agents));
    }
}

// The record came back from the server: an agent may have withdrawn, or the
// user re-enrolled, since the officer's wizard counted. The engine treats a
// recovery with fewer disclosures than the threshold as impossible, so they
// are counted here first, as the engine counts them.
bool CMainFrameAccount::IsAccountRecoveryStillPossible(const vellumcrest_user& target)
{
    const std::string officer = ports_.frame.GetUserName().toStdString();
    const std::string name = target.get_username();
    if (!target.is_enrolled_in_account_recovery()) {
        LogMessage("CMainFrame::DoAccountRecovery: " + name + " holds no account-recovery data");
        return false;
    }
    std::vector<std::string> agents;
    target.get_account_recovery_agents(agents);
    // Counts the listed agents whose split is disclosed to this officer. With a threshold of 3 and
    // five agents of whom two disclosed, 2 < 3 refuses; a third disclosure makes 3 < 3 false and
    // lets the recovery go on.
    std::int32_t disclosed = 0;
    for (const std::string& agent : agents) {
        std::int32_t key_index = -1;
        if (target.master_keys().get_disclosed_account_recovery_split(officer, agent, key_index))
            ++disclosed;
    }
    const std::int32_t threshold = target.master_keys().account_recovery.threshold;
    if (disclosed < threshold) {
        LogMessage("CMainFrame::DoAccountRecovery: " + std::to_string(disclosed) + " of the " +
                   std::to_string(threshold) + " disclosures needed to recover " + name + " are held for " +
                   officer);
        return false;
    }
    return true;
}

// Officer's second half of an account recovery. The engine works on *done.user, and that same
// record is then sent on. From the possibility check onwards, each way out empties the pass phrase
// held in the action.
bool CMainFrameAccount::DoAccountRecovery(Action& done)
{
    if (!done.user || done.recovery_passphrase.IsEmpty())
        VC_FATAL_TEXT("CMainFrame::DoAccountRecovery", "no recovery material");
    if (central_ == nullptr)
        return false;
    if (!IsAccountRecoveryStillPossible(*done.user)) {
        done.recovery_passphrase.Empty();
        central_->GetPrompter().Prompt(
            nullptr,
            QStringLiteral("Not enough agents have disclosed their key recovery material for this user."),
            QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }
    vellumcrest_account_recovery_outcome outcome;
    // Status tests true on success, so this branch is the failure. The outcome is read in both
    // cases: here for the explanation, and after a success for the agents whose shares did not
    // fit.
    if (const vc::Status status = ports_.engine.recover_user_encryption_master_key_by_account_recovery(
            *done.user, done.recovery_passphrase, outcome);
        !status) {
        // The officer has seen the temporary pass phrase: it must not be handed out.
        done.recovery_passphrase.Empty();
        const std::string name = done.user->get_username();
        // The explanation is built twice from one outcome, with PrintableName for the log and
        // ShownName for the box. When it is empty, the ". " in front of it is left out too.
        const std::string logged = outcome.explanation(PrintableName);
        LogMessage("CMainFrame::DoAccountRecovery: the account of " + PrintableName(name) +
                   " was not recovered: " + status.reason() + (logged.empty() ? "" : ". " + logged));
        const std::string shown = outcome.explanation(ShownName);
        central_->GetPrompter().Prompt(nullptr,
                                       QStringLiteral("The account of ") + ShownOutsideName(name) +
                                           QStringLiteral(" was not recovered:\n\n") +
                                           QString::fromStdString(status.reason()) +
                                           QString::fromStdString(shown.empty() ? "" : ". " + shown) +
                                           QStringLiteral("\n\nThe temporary password will not work."),
                                       QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }
    if (!outcome.failed_agents.empty()) {
        // Enough honest shares rebuilt the key; the coordinator should know
        // which agents sent one that did not fit.
        const std::string name = done.user->get_username();
        LogMessage("CMainFrame::DoAccountRecovery: the account of " + PrintableName(name) +
                   " was recovered without the shares of some agents: " + outcome.explanation(PrintableName));
        central_->GetPrompter().Prompt(
            nullptr,
            QStringLiteral("The account of ") + ShownOutsideName(name) +
                QStringLiteral(" was recovered without the shares of some agents:\n\n") +
                QString::fromStdString(outcome.explanation(ShownName)),
            QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::Ok);
    }
    // The call copies the name and sets the pass phrase on its own action, so the one held here
    // must stay filled until it returns.
    SendKeyRecovery(std::move(done.user), false, done.recovery_passphrase);
    done.recovery_passphrase.Empty();
    return true;
}

QString CMainFrameAccount::NewKeysAfterDisclosureQuestion()
{
    return QStringLiteral(
        "You are already enrolled in account recovery with your current keys.  A part of your account "
        "recovery data that an agent has disclosed to a Security Officer under these keys, now or earlier, "
        "cannot be taken back: neither its withdrawal nor enrolling again stops whoever holds it from "
        "recovering your current keys.  Only new keys end this.\n\nDo you want to generate new keys now?  "
        "New keys end your current enrollments; you can then enroll again with them.");
}

bool CMainFrameAccount::ChoosesNewKeysAfterDisclosure(const vellumcrest_user& user)
{
    // Enrolling again splits the same encryption master key, so a copy of a
    // disclosure a coordinator read would still open it, and a withdrawn
    // disclosure leaves no trace in the record. Whoever is enrolled under the
    // current master keys is therefore offered new ones, which void them all.
    if (!user.is_enrolled_in_account_recovery())
        return false;
    // An answer other than Yes counts as declined, and the caller then goes on to enroll again
    // under the current keys. Both outcomes are logged.
    const bool chosen = central_->GetPrompter().Prompt(nullptr, NewKeysAfterDisclosureQuestion(),
                                                       QStringLiteral("Vellumcrest"), PromptIcon::Question,
                                                       PromptButtons::YesNo) == PromptAnswer::Yes;
    LogMessage(std::string("CMainFrame::OnEnrollAccountRecovery: the current master keys were split for "
                           "account recovery before; new keys ") +
               (chosen ? "chosen" : "declined"));
    return chosen;
}

void CMainFrameAccount::OnEnrollAccountRecovery()
{
    const EnabledCommand command = Enter(95);
    std::unique_ptr<vellumcrest_user> user = command ? CurrentUser() : nullptr;
    if (user && ChoosesNewKeysAfterDisclosure(*user)) {
        // The Manage Keys dialog makes the new master keys and key set, says
        // that they ended the enrolment and offers enrolling again with them.
        user.reset();
        // The record read above predates any new keys, so it has been dropped and nothing from it
        // is sent after the dialog.
        RunManageKeys();
        return;
    }
    // A null user, from a disabled command or a missing record, leaves users null as well, so
    // testing users below also covers the use of *user.
    const std::unique_ptr<vellumcrest_user_info> users = user ? LocalUsers() : nullptr;
    KeySignatures signatures;
    if (!users || ports_.security.AccountRecoveryEnrollment(0, *user, *users, signatures) != kResultOk)
        return;
    SendUserUpdate(std::move(user), central_->Pump().NewOwnerID(), "User data update complete",
                   std::move(signatures));
}

// Agent's first half of a disclosure or a withdrawal. The choices cannot be applied until the
// target's record is fetched, so they travel on the type 28 action: user_names holds the chosen
// coordinators, and DoAccountRecoveryDisclose reads both lists back.
void CMainFrameAccount::OnParticipateAccountRecovery()
{
    const EnabledCommand command = Enter(96);
    std::unique_ptr<vellumcrest_user_info> users = command ? LocalUsers() : nullptr;
    if (!users)
        return;
    QStringList user_names;
    QStringList second_user_names;
    QString target;
    KeySignatures signatures;
    if (ports_.security.AccountRecoveryAgentWizard(user_names, *users, target, second_user_names,
                                                   signatures) != kResultFinish)
        return;
    // Read now, because the snapshot is released on the next line.
    const std::int64_t value = RecoveryValue(*users, target);
    users.reset();
    const std::uint32_t owner = central_->Pump().NewOwnerID();
    if (!signatures.empty())
        Queue(KeySignatureAction(owner, std::move(signatures)), true);
    auto action = MakeAction(28, owner, kRetrieving, kRetrieved);
    action->SetRecoveryMaterialForDisclosure(owner, target, value);
    action->user_names = user_names;
    action->second_user_names = second_user_names;
    Send(std::move(action));
}

// Without a current user the answer is no, and the disclosure is then refused.
bool CMainFrameAccount::NamesCurrentUserAsAgent(const vellumcrest_user& target)
{
    const std::unique_ptr<vellumcrest_user> current = CurrentUser();
    return current && NamesAgent(target, current->get_username());
}

// Agent's second half, which rests on a fixed order: confirm that the agent is still named, settle
// trust in the recipients, let the engine apply the disclosure, and only then hand out actions. A
// false return has therefore queued none.
bool CMainFrameAccount::DoAccountRecoveryDisclose(Action& done)
{
    if (!done.user)
        VC_FATAL_TEXT("CMainFrame::DoAccountRecoveryDisclose", "no recovery material");
    if (central_ == nullptr)
        return false;
    const QString account = QString::fromStdString(done.user->get_username());
    if (!NamesCurrentUserAsAgent(*done.user)) {
        // The record came from the server: the user re-enrolled meanwhile.
        LogMessage("CMainFrame::DoAccountRecoveryDisclose: " + account.toStdString() +
                   " no longer names this user as an agent; nothing disclosed");
        if (ports_.show_message)
            ports_.show_message(QStringLiteral("You are no longer an account recovery agent for this user."));
        return false;
    }
    const std::unique_ptr<vellumcrest_user_info> users = LocalUsers();
    if (!users)
        return false;
    // The newest timestamp in the snapshot goes to the engine and later travels on the type 62
    // action, so both refer to the same state of the users.
    const std::int64_t snapshot_value = users->get_newest_user_timestamp();

    // Holds the chosen coordinators and the target, so that one trust query covers them together.
    // For a withdrawal it holds just the target.
    vellumcrest_object_share_list share_list;
    for (const QString& name : done.user_names)
        share_list.set_full_share(name.toStdString());
    share_list.set_full_share(account.toStdString());
    KeySignatures signatures;
    // With a list that is not rated untrusted, signatures stays empty and no signature action is
    // queued. Leaving the dialog without Ok stops here, before the engine is asked to disclose.
    if (users->get_share_list_trust_level(share_list) == kUntrusted) {
        // The recipients of a disclosure are fixed: none may be removed.
        const int result = ports_.security.KeySigningOnDemand(*users, share_list, false, signatures, nullptr);
        if (result != kResultOk)
            return false;
    }
    // Every chosen coordinator, and none for a withdrawal: the agent's
    // disclosures become exactly this list.
    std::vector<std::string> coordinators;
    for (const QString& name : done.user_names)
        coordinators.push_back(name.toStdString());
    if (!ports_.engine.disclose_account_recovery_split(*done.user, coordinators, snapshot_value)) {
        // The engine checked the coordinators against the users it holds now
        // and logged why it refused; nothing is sent.
        LogMessage("CMainFrame::DoAccountRecoveryDisclose: the engine did not disclose the split of " +
                   account.toStdString() + "; nothing sent");
        if (ports_.show_message)
            ports_.show_message(QStringLiteral(
                "Your key recovery cryptographic material was not disclosed: a selected Security Officer "
                "can no longer act as an account recovery coordinator for this user."));
        return false;
    }

    const std::uint32_t owner = central_->Pump().NewOwnerID();
    auto disclose = MakeAction(30, owner, "Disclosing key split...", "Disclosure complete");
    disclose->user = std::move(done.user);
    Queue(std::move(disclose), true);
    if (!signatures.empty())
        Queue(KeySignatureAction(owner, std::move(signatures)), true);
    // Goes last, after the record and any signatures, under the same owner id. Its chat_arguments
    // hold the low half first: a snapshot value of 0x0000000500000007 travels as 7, then 5. The
    // cast to unsigned before the shift makes it fill with zeros, so a negative value splits
    // cleanly too: -1 gives 0xFFFFFFFF twice.
    auto complete = MakeAction(62, owner);
    complete->account_name = account;
    complete->user_names = done.user_names;
    complete->second_user_names = done.second_user_names;
    // The 64-bit value travels as its two halves.
    complete->chat_arguments = {static_cast<std::uint32_t>(static_cast<std::uint64_t>(snapshot_value)),
                                static_cast<std::uint32_t>(static_cast<std::uint64_t>(snapshot_value) >> 32)};
    Send(std::move(complete));
    return true;
}

// Entry to the second halves; the types are those that the SetRecoveryMaterial methods put on an
// action. True means that follow-on actions were handed over, false that the flow stopped or that
// the type is not one of these three.
bool CMainFrameAccount::ContinueAccountRecovery(int action_type, Action& done)
{
    switch (action_type) {
    case 26:
        return DoPasswordResetWizard(done);
    case 27:
        return DoAccountRecovery(done);
    case 28:
        return DoAccountRecoveryDisclose(done);
    default:
        return false;
    }
}

} // namespace vc::shell
