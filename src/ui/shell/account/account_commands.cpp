/*
 * Carries out the account and office commands of the main window, from the command id to the
 * queued action. OnCommand picks a handler, which enters through the guard, fetches copies of the
 * data, runs a modal dialog on them and, on OK, hands the result to an Action for the central
 * interface's pump. Queue, Post and Send are the shared way into that pump, and SendUserUpdate
 * builds on them for changes to the user's own record. The connection is tested after a dialog
 * closes, because it can be lost while the dialog is open.
 */
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/security/office_options.h"
#include "ui/shell/account/main_frame_account.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_types.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/commands/access_control.h"
#include "ui/shell/commands/command_table.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/account_dialogs.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/ports/port_results.h"
#include "ui/shell/ports/security_dialogs.h"

#include <array>

namespace vc::shell {
namespace {

struct StatusItem
{
    int command_id;
    const char* status;
};

// A listed id counts as a status command because its text is not empty: OnCommand tests that
// before its switch. A new entry therefore needs a non-empty text and an id the switch does not
// use.
constexpr std::array kStatusItems{
    StatusItem{32875, "Online"}, StatusItem{32876, "Busy"},         StatusItem{32878, "Be Right Back"},
    StatusItem{32877, "Away"},   StatusItem{32879, "On The Phone"}, StatusItem{32880, "Out To Lunch"},
};

} // namespace

CMainFrameAccount::CMainFrameAccount(const MainFrameAccountPorts& ports) : ports_(ports) {}

// guard_ is declared before enabled_, so the flag is taken before enabled_ reads it. A null
// central interface gives a disabled command instead of a call through null. The object must stay
// a named local in the handler: a temporary would give the guard up before the dialog opens.
CMainFrameAccount::EnabledCommand::EnabledCommand(bool& guard_flag, const CentralInterface* central, int code)
    : guard_(guard_flag), enabled_(guard_.Acquired() && central != nullptr && central->IsCommandEnabled(code))
{}

QString CMainFrameAccount::StatusTextOfCommand(int command_id)
{
    for (const StatusItem& item : kStatusItems)
        if (item.command_id == command_id)
            return QString::fromLatin1(item.status);
    return {};
}

// True means the id belongs here, not that anything was done: a handler that is disabled or
// cancelled still ends in true.
bool CMainFrameAccount::OnCommand(int command_id)
{
    if (!StatusTextOfCommand(command_id).isEmpty()) {
        OnUserStatus(command_id);
        return true;
    }
    switch (command_id) {
    case 32863:
        OnEditMyDetails();
        return true;
    case 32775:
        OnChangePassword();
        return true;
    case 32813:
        OnManageKeys();
        return true;
    case 32848:
        OnKeySigning();
        return true;
    case 32793:
        OnUserManager();
        return true;
    case 32796:
        OnShareGroups();
        return true;
    case 32798:
        OnOptions();
        return true;
    case 32887:
        OnViewOfficeOptions();
        return true;
    case 32888:
        OnEditOfficeOptions();
        return true;
    case 32891:
        OnCoordinateResetPassword();
        return true;
    case 32890:
        OnEnrollPasswordReset();
        return true;
    case 32893:
        OnCoordinateAccountRecovery();
        return true;
    case 32892:
        OnEnrollAccountRecovery();
        return true;
    case 32894:
        OnParticipateAccountRecovery();
        return true;
    default:
        return false;
    }
}

// Fills in the type, owner and progress texts only; the caller adds the payload that fits the type
// before queueing. The texts are read as Latin-1, so other characters would come out wrong.
std::unique_ptr<Action> CMainFrameAccount::MakeAction(std::int32_t type, std::uint32_t owner,
                                                      const char* start, const char* completion)
{
    auto action = std::make_unique<Action>();
    action->type = type;
    action->owner_id = owner;
    action->start_text = QString::fromLatin1(start);
    action->completion_text = QString::fromLatin1(completion);
    return action;
}

bool CMainFrameAccount::StillConnected() const
{
    return !ports_.frame.IsDisconnected(true);
}

std::unique_ptr<vellumcrest_user> CMainFrameAccount::CurrentUser() const
{
    std::unique_ptr<vellumcrest_user> user;
    if (!ports_.engine.get_current_user(user))
        return nullptr;
    return user;
}

// The pass phrase is asked for only once there is a user. Null stands for either failure, so
// callers need a single test.
std::unique_ptr<vellumcrest_user>
CMainFrameAccount::CurrentUserAndPassphrase(ObfuscatedString& passphrase) const
{
    std::unique_ptr<vellumcrest_user> user = CurrentUser();
    if (!user || !ports_.engine.get_current_user_passphrase(passphrase))
        return nullptr;
    return user;
}

std::unique_ptr<vellumcrest_user_info> CMainFrameAccount::LocalUsers() const
{
    std::unique_ptr<vellumcrest_user_info> users;
    if (!ports_.engine.get_local_users_info(users))
        return nullptr;
    return users;
}

// Uses central_ without a test. The handlers here get this far only after Enter, or
// DoUserManager's own check, has found it set.
void CMainFrameAccount::Queue(std::unique_ptr<Action> action, bool at_tail)
{
    central_->Pump().EnqueueAction(std::move(action), at_tail);
}

void CMainFrameAccount::Post()
{
    central_->Pump().PostPumpActions();
}

std::unique_ptr<Action> CMainFrameAccount::KeySignatureAction(std::uint32_t owner, KeySignatures signatures,
                                                              const char* completion)
{
    auto action = MakeAction(5, owner, "Updating key signatures...", completion);
    action->key_signatures = std::move(signatures);
    return action;
}

void CMainFrameAccount::Send(std::unique_ptr<Action> action)
{
    Queue(std::move(action), true);
    Post();
}

// The signatures are queued without a pump message of their own; the one Send posts after the user
// record covers both actions. With no signatures a single action goes out.
void CMainFrameAccount::SendUserUpdate(std::unique_ptr<vellumcrest_user> user, std::uint32_t owner,
                                       const char* completion, KeySignatures signatures,
                                       const char* signatures_completion)
{
    if (!signatures.empty())
        Queue(KeySignatureAction(owner, std::move(signatures), signatures_completion), true);
    auto action = MakeAction(kModifyCurrentUser, owner, "Updating user data...", completion);
    action->user = std::move(user);
    Send(std::move(action));
}

void CMainFrameAccount::OnUserStatus(int command_id)
{
    const EnabledCommand command = Enter(5);
    if (!command)
        return;
    // The status in force is sent again all the same.
    ports_.set_user_status(StatusTextOfCommand(command_id), true);
}

void CMainFrameAccount::OnEditMyDetails()
{
    const EnabledCommand command = Enter(6);
    std::unique_ptr<vellumcrest_user> user = command ? CurrentUser() : nullptr;
    // A refused command leaves user null and so shares the exit with a missing user. The order of
    // the tests matters: the dialog dereferences user, and the connection is asked about only
    // after OK.
    if (!user || ports_.edit_user_details(*user) != kResultOk || !StillConnected())
        return;
    SendUserUpdate(std::move(user), 0, "User update complete");
}

void CMainFrameAccount::OnChangePassword()
{
    const EnabledCommand command = Enter(7);
    std::unique_ptr<vellumcrest_user> user = command ? CurrentUser() : nullptr;
    if (!user)
        return;
    COfficeOptions policy(ports_.frame.GetOfficeOptions());
    vellumcrest_digital_signature signature(ports_.frame.GetOfficeOptionsSignature());
    if (ports_.security.ChangePassword(0, *user, policy, signature) != kResultOk || !StillConnected())
        return;
    SendUserUpdate(std::move(user), 0);
}

void CMainFrameAccount::OnManageKeys()
{
    const EnabledCommand command = Enter(8);
    if (command)
        RunManageKeys();
}

// Takes no guard and does not test central_, so the caller must already have entered the command,
// as OnManageKeys does.
void CMainFrameAccount::RunManageKeys()
{
    // Held for the dialog only; the secure string wipes itself when the command ends.
    ObfuscatedString passphrase;
    std::unique_ptr<vellumcrest_user> user = CurrentUserAndPassphrase(passphrase);
    if (!user)
        return;
    KeySignatures signatures;
    // The dialog receives the owning pointer itself and may replace or empty it, which is why user
    // is tested again afterwards.
    const int result = ports_.security.ManageKeys(0, passphrase, user, signatures);
    // Emptied before the result is looked at, so the early return below does not keep the pass
    // phrase any longer than the normal path.
    passphrase.Empty();
    if (result != kResultOk || !user || !StillConnected())
        return;
    // A fresh owner id is needed only to tie two actions together. With signatures, both the
    // signature action and the user record carry it; without them the lone record goes out under
    // owner 0.
    const std::uint32_t owner = signatures.empty() ? 0 : central_->Pump().NewOwnerID();
    SendUserUpdate(std::move(user), owner, "User data update complete", std::move(signatures),
                   "Key signatures update complete");
}

void CMainFrameAccount::OnKeySigning()
{
    const EnabledCommand command = Enter(9);
    const std::unique_ptr<vellumcrest_user_info> users = command ? LocalUsers() : nullptr;
    KeySignatures signatures;
    if (!users ||
        ports_.security.KeySigning(*users, ports_.frame.GetUserName(), ports_.frame.GetOfficeName(),
                                   signatures) != kResultOk ||
        !StillConnected())
        return;
    Send(KeySignatureAction(0, std::move(signatures), "Key signatures update complete"));
}

void CMainFrameAccount::OnUserManager()
{
    const EnabledCommand command = Enter(13);
    if (command)
        DoUserManager(nullptr);
}

// Serves both the menu command and the reopening after a refusal. It takes no guard itself and is
// also called from outside, hence its own test of central_. False covers a cancelled or killed
// dialog, missing data, no changes and an unsuitable session alike.
bool CMainFrameAccount::DoUserManager(Action* reopen)
{
    if (central_ == nullptr)
        return false;
    std::unique_ptr<vellumcrest_user_info> users = LocalUsers();
    if (!users)
        return false;
    QString error_text;
    NewUserEmailMode email_mode = NewUserEmailMode::None;
    if (reopen != nullptr) {
        if (reopen->users.empty())
            VC_FATAL_TEXT("CMainFrame::DoUserManager", "no users to reopen with");
        // The refused users are merged into a freshly read snapshot, so the dialog shows the
        // current local users together with the edits that have not gone through.
        users->merge_users(reopen->users);
        error_text = reopen->error_text;
        email_mode = static_cast<NewUserEmailMode>(reopen->new_user_email_mode);
    }
    const int result =
        ports_.account.UserManager(ports_.frame.GetOfficeName(), *users, ports_.frame.GetUserName(),
                                   email_mode, reopen != nullptr, error_text);
    if (result == kResultKilled)
        return false;
    // Takes the changed users out of the snapshot, which is then freed; from here on changed is
    // the sole result of the dialog.
    auto changed = users->extract_users_by_state();
    users.reset();
    EnginePort& engine = ports_.engine;
    // The window and the engine must agree on the mode, and the engine's session must be ready. If
    // the window says online while the engine says offline, both flags are false and nothing is
    // queued. They are read after the dialog because the mode may have changed while it was open.
    const bool online = ports_.frame.IsOnline(false) && engine.is_session_ready() && engine.is_online();
    const bool offline = ports_.frame.IsOffline(false) && engine.is_session_ready() && engine.is_offline();
    if (result != kResultOk || !(online || offline) || changed.empty())
        return false;
    auto action = MakeAction(kManageUsers, 0, "Updating users...", "User update complete");
    action->users = std::move(changed);
    action->new_user_email_mode = static_cast<std::uint32_t>(email_mode);
    Send(std::move(action));
    return true;
}

void CMainFrameAccount::OnShareGroups()
{
    const EnabledCommand command = Enter(14);
    const std::unique_ptr<vellumcrest_user_info> users = command ? LocalUsers() : nullptr;
    std::unique_ptr<vellumcrest_share_groups> groups;
    if (!users || !ports_.engine.get_local_share_groups(groups) || !groups)
        return;
    // The copy must be made before the dialog, which edits groups in place. The action then
    // carries both the edited groups and the state they started from.
    auto base = std::make_unique<vellumcrest_share_groups>();
    groups->copy(*base);
    if (ports_.account.ShareGroups(ports_.frame.GetOfficeName(), *users, *groups,
                                   ports_.frame.GetUserName()) != kResultOk ||
        !StillConnected())
        return;
    auto action = MakeAction(kSetShareGroups, 0, "Updating Share Groups...", "Share Groups updated");
    action->share_groups = std::move(groups);
    action->share_groups_base = std::move(base);
    Send(std::move(action));
}

void CMainFrameAccount::OnOptions()
{
    const EnabledCommand command = Enter(10);
    if (!command)
        return;
    auto options = std::make_unique<COptions>(ports_.frame.GetUserOptions());
    // Clearing the mark on the copy first makes IsChanged below tell of this dialog alone, not of
    // an earlier change.
    options->SetChanged(false);
    const COfficeOptions policy(ports_.frame.GetOfficeOptions());
    if (ports_.account.Options(*options, policy) != kResultOk)
        return;
    // The local part never travels with the copy: it is this machine's, so
    // it is saved here and the window's options read it back, whether or not
    // a stored value changed.
    COptions& current = ports_.frame.GetUserOptions();
    // Save comes before load, because the window's options pick up the new values from what was
    // saved. This stands ahead of the connection test, so local changes are kept even when the
    // window has disconnected meanwhile. If just the local part differs and IsChanged is false,
    // the command ends after this block.
    if (options->Local() != current.Local()) {
        options->SaveLocalOptions();
        current.LoadLocalOptions();
    }
    if (!StillConnected() || !options->IsChanged())
        return;
    // At the head, ahead of queued work; the pump message comes with it.
    central_->Pump().UpdateUserOptions(std::move(options), 0);
}

void CMainFrameAccount::OnViewOfficeOptions()
{
    const EnabledCommand command = Enter(11);
    if (!command)
        return;
    const COfficeOptions policy(ports_.frame.GetOfficeOptions());
    const vellumcrest_digital_signature signature(ports_.frame.GetOfficeOptionsSignature());
    // The viewer must leave the policy as it was. The mark is noted before the call and compared
    // after it, and a difference is fatal.
    const bool modified_before = policy.IsModified();
    ports_.security.ViewOfficeOptions(policy, signature);
    if (policy.IsModified() != modified_before)
        VC_FATAL_TEXT("CMainFrame::OnViewOfficeOptions", "the policy summary changed its copy");
}

void CMainFrameAccount::OnEditOfficeOptions()
{
    const EnabledCommand command = Enter(12);
    if (!command)
        return;
    auto policy = std::make_unique<COfficeOptions>(ports_.frame.GetOfficeOptions());
    // Cleared on the copy so that IsModified afterwards reports edits made in this dialog. An OK
    // without edits then queues nothing.
    policy->SetModified(false);
    if (ports_.security.EditOfficeOptions(*policy, 0) != kResultOk || !StillConnected() ||
        !policy->IsModified())
        return;
    auto action =
        MakeAction(kModifyOfficeOptions, 0, "Updating security policy...", "Security policy update complete");
    action->office_options = std::move(policy);
    // Send is not used here, since it would queue at the tail. The action is queued first, then
    // the mark on the window's own policy is cleared, and the pump message goes last. Only the
    // mark changes there; the edited values travel in the action.
    Queue(std::move(action), false);
    ports_.frame.GetOfficeOptions().SetModified(false);
    Post();
}

} // namespace vc::shell
