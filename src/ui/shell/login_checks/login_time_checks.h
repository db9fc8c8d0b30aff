#pragma once
// The checks that bring the user's account into line with the office
// security policy after every online login, before the session counts as
// online: the first configuration of the policy (by the office-wide security
// officer), the pass phrase and key sets of a first login or of a recovered
// key, an expired key, an expired or obsolete pass phrase, the password-reset
// and account-recovery enrolments the policy asks for, and the clean-up of
// recovery data it no longer wants.
//
// A run goes through the checks in order and ends at the first one that
// queues a change (true with the main window's login-checks-done flag still
// clear: the change's answer runs the checks again), fails or disconnects
// (false), or sets the done flag when every check passed (true). Each change
// goes to the tail of the request queue with the login-sequence flag and is
// followed by the pump message; the welcome and key-recovery steps wait in
// the main window's deferred actions until the login is complete.
//
// Refused, not fatal: what only a faulty office's data produces (a null key
// together with a recovered key, an unconfigured policy for a user who holds
// keys, an office whose security level is set while its policy is not), and
// a security wizard that handed back no pass phrase or not the
// password-reset answers the policy requires. Each shows
// kChecksIncompleteText, writes the reason to the trace log and disconnects.
// A failed engine question or operation ends the run with false and one
// trace-log line naming the step; the session stays connected until a later
// response runs the checks again. Cancelling a required dialog disconnects;
// a killed one ends the run with false and uses nothing of it; cancelling
// the account-recovery enrolment, or too few trusted users for it, only
// skips it.
// Fatal (the caller's bug): a run while the done flag is set.
//
// The dialogs run modal loops in which a response may ask for the checks
// again: that nested run answers true at once and does nothing. A session
// that ended during a dialog gets nothing queued (false, one log line).
//
// User-interface thread only.
#include "ui/shell/ports/security_dialogs.h"

#include <cstdint>
#include <memory>

class Action;
class Prompter;
class WaitIndicator;
class vellumcrest_user;

namespace vc::shell {

class ActionPump;
class EnginePort;
class MainFramePort;
class SecurityDialogs;

struct LoginTimeChecksPorts
{
    MainFramePort& frame;
    EnginePort& engine;
    SecurityDialogs& dialogs;
    // The central interface's request traffic.
    ActionPump& pump;
    Prompter& prompter;
    WaitIndicator& waits;
};

inline constexpr const char* kUnconfiguredPolicyText =
    "The security policy must be configured before you can access this office.\n\n"
    "Please contact your Security Officer.";
inline constexpr const char* kChecksIncompleteText =
    "The login-time security checks could not be completed.\n\nYou have been disconnected.";

class LoginTimeChecks
{
public:
    explicit LoginTimeChecks(const LoginTimeChecksPorts& ports);
    LoginTimeChecks(const LoginTimeChecks&) = delete;
    LoginTimeChecks& operator=(const LoginTimeChecks&) = delete;
    ~LoginTimeChecks();

    bool DoLoginTimeChecks();
    bool IsRunning() const { return m_loginChecksRunning; }

private:
    struct Run;
    // What one check leaves the run with.
    enum class Step { Next, Queued, Failed };

    Step CheckKeyStates(Run& run);
    Step ConfigurePolicy(Run& run);
    Step NewCredentials(Run& run);
    Step ExpiredKey(Run& run);
    Step ExpiredOrObsoletePassphrase(Run& run);
    Step PasswordResetEnrollment(Run& run);
    Step PasswordResetRedistribution(Run& run);
    Step AccountRecoveryEnrollment(Run& run);
    Step DisclosedRecoverySplits(Run& run);

    // One log line naming the step; the run ends with false.
    Step Fail(const char* step);
    // The box, the reason in the trace log, the disconnect.
    Step Refuse(const char* reason);
    Step Disconnect();
    // The change of a user record (type 0), owner 0.
    Step QueueUpdate(std::unique_ptr<vellumcrest_user> user);
    bool Enqueue(std::unique_ptr<Action> action);
    // The signatures (type 5, when there are any) before the record (type 0),
    // under one new owner.
    Step QueueSignaturesAndUpdate(KeySignatures signatures, std::unique_ptr<vellumcrest_user> user);

    LoginTimeChecksPorts ports_;
    bool m_loginChecksRunning = false;
};

} // namespace vc::shell
