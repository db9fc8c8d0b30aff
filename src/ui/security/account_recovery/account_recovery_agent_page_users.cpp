/*
 * Offers the agent the users who named them, as targets for the wizard. The constructor filters
 * the snapshot once with NamesAgent and adds copies to the base page's candidates; BuildTargetTree
 * comes after that, when the list is complete. The base page gets results.target_name, the field
 * through which the second page learns the target.
 */
#include "ui/security/account_recovery/account_recovery_agent_page_users.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/security/account_recovery/account_recovery_agent_wizard.h"
#include "ui/security/security_session.h"

#include <string>
#include <vector>

namespace vc::security {

namespace {

// A user who is not enrolled is refused before the agents are read; the names must match exactly,
// including case.
bool NamesAgent(const vellumcrest_user& user, const std::string& agent)
{
    if (!user.is_enrolled_in_account_recovery())
        return false;
    std::vector<std::string> agents;
    user.get_account_recovery_agents(agents);
    for (const std::string& name : agents)
        if (name == agent)
            return true;
    return false;
}

} // namespace

AccountRecoveryAgentPageUsers::AccountRecoveryAgentPageUsers(SecuritySession& session,
                                                             const vellumcrest_user_info& users,
                                                             AgentWizardResults& results)
    : RecoveryTargetPage(QString::fromLatin1(kAgentWizardTitle), session, results.target_name,
                         CandidateRecords::kOwned)
{
    setProperty("template", kTemplate);
    const std::string agent = session.GetCurrentUserName().toStdString();
    // Null entries are skipped before NamesAgent dereferences them. The clones fit the kOwned
    // passed to the base page.
    for (const auto& user : users.get_users())
        if (user && NamesAgent(*user, agent))
            Candidates().add(user->clone());
    BuildTargetTree(
        QStringLiteral("You are an account recovery agent for the users in this list.  To participate in an "
                       "account recovery, select a target user."));
}

} // namespace vc::security
