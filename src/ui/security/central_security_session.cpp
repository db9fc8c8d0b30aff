/*
 * Adapts the central interface to what the security dialogs ask of a session. Calls are forwarded
 * when they are made and nothing is cached, so a changed policy or user name shows at the next
 * call.
 */
#include "ui/security/central_security_session.h"

#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/shell/central/central_interface.h"

namespace vc::security {

CentralSecuritySession::CentralSecuritySession(vc::shell::CentralInterface& central,
                                               vc::shell::EnginePort& engine, Prompter& prompter,
                                               WaitIndicator& waits)
    : central_(central), engine_(engine), prompter_(prompter), waits_(waits), users_tree_policy_(central)
{}

// The reference belongs to the central interface, not to this session.
const COfficeOptions& CentralSecuritySession::GetOfficeOptions() const
{
    return central_.GetOfficeOptions();
}

QString CentralSecuritySession::GetCurrentUserName() const
{
    return central_.GetCurrentUserName();
}

QString CentralSecuritySession::GetOfficeName() const
{
    return central_.GetOfficeName();
}

SpellChecker& CentralSecuritySession::GetSpellChecker()
{
    return central_.GetSpellChecker();
}

void CentralSecuritySession::ShowDebugMessage(const QString& text)
{
    central_.ShowDebugMessage(text);
}

void CentralSecuritySession::DoWarning(int warning_kind, QWidget* parent)
{
    central_.DoWarning(warning_kind, parent);
}

// Policy, dialogs and beeper are members of this session, lent out rather than made per call, so
// the session must outlive the trees built with them.
UsersTreeServices CentralSecuritySession::GetUsersTreeServices()
{
    return {users_tree_policy_, users_tree_dialogs_, prompter_, beeper_, waits_};
}

} // namespace vc::security
