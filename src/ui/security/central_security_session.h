#pragma once
// The program's SecuritySession: the central interface answers for the
// policy, the names, the spell checker, the debug lines and the warnings;
// the engine, the prompter and the wait indicator are the ones the central
// interface was built with. The users tree reads the policy in force, beeps
// with the desktop's bell and opens no user dialogs until they are built.
#include "ui/components/ports/beeper.h"
#include "ui/components/users_tree/ports/users_tree_dialogs.h"
#include "ui/components/users_tree/ports/users_tree_policy.h"
#include "ui/security/security_session.h"

namespace vc::shell {
class CentralInterface;
}

namespace vc::security {

class CentralSecuritySession final : public SecuritySession
{
public:
    // All outlive this object.
    CentralSecuritySession(vc::shell::CentralInterface& central, vc::shell::EnginePort& engine,
                           Prompter& prompter, WaitIndicator& waits);

    vc::shell::EnginePort& Engine() override { return engine_; }
    const COfficeOptions& GetOfficeOptions() const override;
    QString GetCurrentUserName() const override;
    QString GetOfficeName() const override;
    SpellChecker& GetSpellChecker() override;
    void ShowDebugMessage(const QString& text) override;
    void DoWarning(int warning_kind, QWidget* parent) override;
    Prompter& GetPrompter() override { return prompter_; }
    WaitIndicator& GetWaitIndicator() override { return waits_; }
    UsersTreeServices GetUsersTreeServices() override;

private:
    vc::shell::CentralInterface& central_;
    vc::shell::EnginePort& engine_;
    Prompter& prompter_;
    WaitIndicator& waits_;
    SessionUsersTreePolicy users_tree_policy_;
    NoUsersTreeDialogs users_tree_dialogs_;
    SystemBeeper beeper_;
};

} // namespace vc::security
