/*
 * Shows who can recover a user's account, from the figures in the user's master keys and the agent
 * list of the user record. The constructor makes empty fields and an empty list; OnInitDialog sets
 * the columns and then fills both, unless the key set or the user does not qualify. Full names
 * come from the session's engine, with one lookup for each agent.
 */
#include "ui/security/keys/fingerprint_page_recovery.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/keys/fingerprint_ids.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

#include <QLineEdit>

#include <string>
#include <vector>

namespace vc::security {

CFingerprintPageRecovery::CFingerprintPageRecovery(const vellumcrest_user& user, SecuritySession& session,
                                                   std::int32_t key_index)
    : FingerprintPage(QStringLiteral("Encryption Key Recovery"), user, session, key_index)
{
    AddGroup(this, QStringLiteral("Account Recovery Agents"), QRect(7, 4, 406, 300));
    AddCaption(this, QStringLiteral("Total number of agents:"), QRect(17, 24, 280, 22));
    AddValueField(this, kIdRecoveryAgentTotal, QRect(303, 24, 100, 22));
    AddCaption(this, QStringLiteral("Number of agents required to recover account:"), QRect(17, 50, 280, 22));
    AddValueField(this, kIdRecoveryAgentsRequired, QRect(303, 50, 100, 22));
    agent_list_ = AddReportList(this, kIdRecoveryAgentList, QRect(17, 80, 386, 214));
    resize(420, 346);
}

CFingerprintPageRecovery::~CFingerprintPageRecovery() = default;

void CFingerprintPageRecovery::OnInitDialog()
{
    // The shares add up to the 3 passed as the total, so the full name gets twice the share of the
    // username.
    const int shares[] = {1, 2};
    SetShareColumns(*agent_list_, {QStringLiteral("Username"), QStringLiteral("Full Name")}, shares, 3);
    // The recovery data belongs to the user's present master keys, so it must not be shown beside
    // an older key set. The columns are set before this return and stay visible over an empty
    // list.
    if (!IsCurrentKeySet(User(), KeyIndex()) || !User().is_enrolled_in_account_recovery())
        return;
    const auto& recovery = User().master_keys().account_recovery;
    // The found control is dereferenced at once, so both ids must stay those the constructor gave
    // to one-line fields.
    qobject_cast<QLineEdit*>(FindControl(this, kIdRecoveryAgentTotal))
        ->setText(QString::number(recovery.agent_count));
    qobject_cast<QLineEdit*>(FindControl(this, kIdRecoveryAgentsRequired))
        ->setText(QString::number(recovery.threshold));
    std::vector<std::string> agents;
    User().get_account_recovery_agents(agents);
    for (const std::string& agent : agents) {
        std::string full_name;
        // Clearing on failure keeps out anything the lookup may have written; the agent is still
        // listed by username.
        if (!Session().Engine().lookup_username(agent, full_name))
            full_name.clear();
        // The list takes ownership of the row item.
        agent_list_->addTopLevelItem(new QTreeWidgetItem(
            QStringList{QString::fromStdString(agent), ShownOutsideTextFromUtf8(full_name)}));
    }
}

} // namespace vc::security
