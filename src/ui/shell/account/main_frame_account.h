#pragma once
// The main window's commands on the current user and the office: the
// presence status items, the user's own details, pass phrase, keys and key
// signing, the officers' user manager, share groups and policy editor, the
// options and the read-only policy, and the key-recovery commands with the
// continuations the response dispatch calls once the recovery material
// arrived.
//
// Each command takes the command guard and runs only while the central
// interface enables its code (which covers the lockout, the transaction,
// the session state, the officer level and the recovery modes). Dialogs work
// on copies; a dialog killed by the pop-up registry (kResultKilled) ends the
// command untouched; on OK with the window still connected the copy goes to
// one queued Action, followed by the pump message; otherwise it is freed.
// Data the engine cannot supply ends the command silently.
//
// The window composes one, hands it the central interface once that exists,
// forwards the command ids 32775 to 32894 of the table's account rows to
// OnCommand, MainFramePort::DoUserManager to DoUserManager and
// MainFramePort::ContinueAccountRecovery to ContinueAccountRecovery.
//
// Everything runs on the user-interface thread.
#include "ui/shell/commands/access_control.h"
#include "ui/shell/ports/security_dialogs.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class Action;
class vellumcrest_user;
class vellumcrest_user_info;

namespace vc::shell {

class AccountDialogs;
class CentralInterface;
class EnginePort;
class MainFramePort;
class MessagesArea;
class SecurityDialogs;

struct MainFrameAccountPorts
{
    MainFramePort& frame;
    EnginePort& engine;
    SecurityDialogs& security;
    AccountDialogs& account;
    MessagesArea& messages;
    // The window's command flag (shared with the other command handlers).
    bool& command_guard;
    // The user-details dialog on a copy of the current user (OK only when it changed).
    std::function<int(vellumcrest_user& user)> edit_user_details;
    // The session's SetUserStatus (queues type 1 and ticks the status item).
    std::function<void(const QString& status, bool at_head)> set_user_status;
    // A message box over the main window (caption "Vellumcrest", information icon).
    std::function<void(const QString& text)> show_message;
};

class CMainFrameAccount
{
public:
    explicit CMainFrameAccount(const MainFrameAccountPorts& ports);
    CMainFrameAccount(const CMainFrameAccount&) = delete;
    CMainFrameAccount& operator=(const CMainFrameAccount&) = delete;

    // Null until the window has made its central interface.
    void SetCentral(CentralInterface* central) { central_ = central; }

    // Runs one of the commands below by id; false for ids it does not own.
    bool OnCommand(int command_id);
    // The status text of a status item id, or empty.
    static QString StatusTextOfCommand(int command_id);

    // --- user status, account and administration ---
    void OnUserStatus(int command_id);
    void OnEditMyDetails();
    void OnChangePassword();
    void OnManageKeys();
    // What a re-enrolment in account recovery under the current master keys
    // asks: a disclosure under them, now or earlier, cannot be taken back,
    // so it offers new keys.
    static QString NewKeysAfterDisclosureQuestion();
    void OnKeySigning();
    void OnUserManager();
    void OnShareGroups();
    void OnOptions();
    void OnViewOfficeOptions();
    void OnEditOfficeOptions();
    // Null: the user chose the command. Else the local step that reopens the
    // dialog after the server refused the users (they are merged into the
    // snapshot, its text and e-mail mode passed). True when it queued.
    bool DoUserManager(Action* reopen);

    // --- key recovery ---
    void OnCoordinateResetPassword();
    void OnEnrollPasswordReset();
    void OnCoordinateAccountRecovery();
    void OnEnrollAccountRecovery();
    void OnParticipateAccountRecovery();
    // The continuations of the completed material requests 26, 27 and 28;
    // true when they queued their actions.
    bool DoPasswordResetWizard(Action& done);
    bool DoAccountRecovery(Action& done);
    bool DoAccountRecoveryDisclose(Action& done);
    // Whether the target's record (as the server sent it) still names the signed-in user as an agent.
    bool NamesCurrentUserAsAgent(const vellumcrest_user& target);
    // Routes a completed request of type 26, 27 or 28 to its continuation.
    bool ContinueAccountRecovery(int action_type, Action& done);

private:
    // The command guard for a handler's life; true only when it was free,
    // the central interface is there and it enables the code.
    class EnabledCommand
    {
    public:
        EnabledCommand(bool& guard_flag, const CentralInterface* central, int code);
        explicit operator bool() const { return enabled_; }

    private:
        AccessControl guard_;
        bool enabled_;
    };

    EnabledCommand Enter(int code) const { return {ports_.command_guard, central_, code}; }
    static std::unique_ptr<Action> MakeAction(std::int32_t type, std::uint32_t owner, const char* start = "",
                                              const char* completion = "");
    bool StillConnected() const;
    // The Manage Keys dialog on the current user, its new record sent when it made one.
    void RunManageKeys();
    // True when the user is enrolled under the current master keys and chose
    // new keys over enrolling again with the same master key.
    bool ChoosesNewKeysAfterDisclosure(const vellumcrest_user& user);
    // Null when the engine cannot supply them.
    std::unique_ptr<vellumcrest_user> CurrentUser() const;
    std::unique_ptr<vellumcrest_user_info> LocalUsers() const;
    // The current user, with the pass phrase read into the secure string.
    std::unique_ptr<vellumcrest_user> CurrentUserAndPassphrase(ObfuscatedString& passphrase) const;
    void Queue(std::unique_ptr<Action> action, bool at_tail);
    void Post();
    // Queues the action at the tail and posts the pump message.
    void Send(std::unique_ptr<Action> action);
    // Sends the user's record (type 4); the signatures a dialog made go first
    // under the same owner, so a refused one drops the record too.
    void SendUserUpdate(std::unique_ptr<vellumcrest_user> user, std::uint32_t owner,
                        const char* completion = "User data update complete", KeySignatures signatures = {},
                        const char* signatures_completion = "Key signatures updated");
    static std::unique_ptr<Action> KeySignatureAction(std::uint32_t owner, KeySignatures signatures,
                                                      const char* completion = "Key signatures updated");
    // Sends the recovered record (type 29) and the notice of the recovery
    // (61) under one owner.
    void SendKeyRecovery(std::unique_ptr<vellumcrest_user> user, bool step_flag,
                         const ObfuscatedString& recovery_passphrase);
    // The returned record still names us in its password-reset data, with five questions we can read.
    bool IsPasswordResetStillPossible(const vellumcrest_user& target);
    // The returned record holds at least its threshold of disclosures to us.
    bool IsAccountRecoveryStillPossible(const vellumcrest_user& target);

    MainFrameAccountPorts ports_;
    CentralInterface* central_ = nullptr;
};

} // namespace vc::shell
