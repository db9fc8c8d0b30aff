#pragma once
// What the security dialogs use of the session: the engine, the policy in
// force, the current user's and the office's names, the process's spell
// checker, the log pane's debug lines, the warning dialogs, the prompter,
// the wait indicator and what the users tree needs. The program's
// CentralSecuritySession answers from the central interface; tests give a
// fake over the shell's FakeEngine.
//
// Everything is the session's and outlives the dialogs that use it; all of
// it is for the user-interface thread.
#include <QString>

class COfficeOptions;
class Prompter;
class QWidget;
class SpellChecker;
class WaitIndicator;
struct UsersTreeServices;

namespace vc::shell {
class EnginePort;
}

namespace vc::security {

class SecuritySession
{
public:
    virtual ~SecuritySession() = default;

    virtual vc::shell::EnginePort& Engine() = 0;
    // The office's policy, or the built-in default policy while none is loaded.
    virtual const COfficeOptions& GetOfficeOptions() const = 0;
    virtual QString GetCurrentUserName() const = 0;
    virtual QString GetOfficeName() const = 0;
    // The one spell checker of the process (its word list loads on first use).
    virtual SpellChecker& GetSpellChecker() = 0;
    // A line in the log pane when the user asked for debug messages.
    virtual void ShowDebugMessage(const QString& text) = 0;
    // Shows the warning of the kind unless the user or the policy turned it off.
    virtual void DoWarning(int warning_kind, QWidget* parent) = 0;
    virtual Prompter& GetPrompter() = 0;
    virtual WaitIndicator& GetWaitIndicator() = 0;
    virtual UsersTreeServices GetUsersTreeServices() = 0;
};

} // namespace vc::security
