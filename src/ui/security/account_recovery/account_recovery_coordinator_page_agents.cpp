/*
 * Shows which agents of the chosen target have disclosed and decides where the wizard goes next.
 * Each activation looks the target up in the users snapshot, asks it for the disclosures made to
 * the signed-in officer, adds one row per agent and compares the count with the enrolment's
 * threshold. The outcome goes into the shared wizard state as the names still to ask and a yes or
 * no, and the Next handler reads only that yes or no. The target name therefore has to be in the
 * state before this page is activated.
 */
#include "ui/security/account_recovery/account_recovery_coordinator_page_agents.h"

#include "engine/crypto/recovery/vellumcrest_master_key_splits.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/shell/shell_text.h"
#include "ui/components/text/plain_tool_tip.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/security/account_recovery/account_recovery_coordinator_ids.h"
#include "ui/security/account_recovery/account_recovery_coordinator_wizard.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/security_session.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidgetItem>

#include <string>
#include <vector>

namespace vc::security {

namespace {

QString CoordinatorNumberText(int value)
{
    return QString::fromStdString(IntToString(value));
}

} // namespace

AccountRecoveryCoordinatorPageAgents::AccountRecoveryCoordinatorPageAgents(SecuritySession& session,
                                                                           const vellumcrest_user_info& users,
                                                                           CoordinatorWizardState& state)
    : PropertyPage(QString::fromLatin1(kCoordinatorWizardTitle)), session_(session), users_(users),
      state_(state)
{
    // The number by which navigation handlers name this page; the recover page's Back returns it.
    setProperty("template", kCoordinatorAgentsTemplate);
    auto* text = new QLabel(
        QStringLiteral("These users are the account recovery agents for the target user.  To complete the "
                       "account recovery, a sufficient number of agents must agree to participate and "
                       "disclose their key recovery cryptographic material."),
        this);
    text->setWordWrap(true);
    text->setGeometry(7, 7, 330, 48);
    list_ = AddReportList(this, kIdCoordinatorAgentList, QRect(7, 60, 330, 110));
    AddCaption(this, QStringLiteral("Total number of agents:"), QRect(7, 176, 270, 20));
    total_ = AddValueField(this, kIdCoordinatorAgentTotal, QRect(282, 176, 55, 20));
    AddCaption(this, QStringLiteral("Number of participating agents required to recover:"),
               QRect(7, 200, 270, 20));
    threshold_ = AddValueField(this, kIdCoordinatorThreshold, QRect(282, 200, 55, 20));
    AddCaption(this, QStringLiteral("Number of participating agents:"), QRect(7, 224, 270, 20));
    disclosed_ = AddValueField(this, kIdCoordinatorDisclosed, QRect(282, 224, 55, 20));
    resize(344, 258);
    KeepDesignedSize();
}

QString AccountRecoveryCoordinatorPageAgents::Total() const
{
    return total_->text();
}

QString AccountRecoveryCoordinatorPageAgents::Threshold() const
{
    return threshold_->text();
}

QString AccountRecoveryCoordinatorPageAgents::Disclosed() const
{
    return disclosed_->text();
}

void AccountRecoveryCoordinatorPageAgents::OnInitDialog()
{
    // Three equal columns.
    const int shares[] = {1, 1, 1};
    // The 3 is the length of both the title list and the shares array. The rows made in
    // OnSetActive fill their cells in this same order.
    SetShareColumns(
        *list_, {QStringLiteral("Username"), QStringLiteral("Full Name"), QStringLiteral("Split Disclosed")},
        shares, 3);
}

bool AccountRecoveryCoordinatorPageAgents::OnSetActive()
{
    static constexpr const char* kFunction = "AccountRecoveryCoordinatorPageAgents::OnSetActive";
    // The page can be activated again after Back, so both the rows and the names to ask start
    // empty; otherwise a second visit would add the same agents twice.
    list_->clear();
    state_.agents_to_ask.clear();
    const vellumcrest_user* target = users_.lookup(state_.target_name.toStdString());
    if (target == nullptr || !target->is_enrolled_in_account_recovery())
        VC_FATAL(kFunction);
    const auto& recovery = target->master_keys().account_recovery;

    // Disclosures are made to a particular officer, so the question names the signed-in one. The
    // two vectors run in parallel: disclosed[i] belongs to agents[i].
    const std::string officer = session_.GetCurrentUserName().toStdString();
    std::vector<std::string> agents;
    std::vector<bool> disclosed;
    target->get_account_recovery_disclosures(officer, agents, disclosed);
    int disclosed_count = 0;
    // An agent beyond the end of the disclosed vector counts as not having disclosed; the size
    // test also keeps the index in range.
    for (std::size_t index = 0; index < agents.size(); ++index) {
        const QString name = QString::fromStdString(agents[index]);
        const vellumcrest_user* agent = users_.lookup(agents[index]);
        const QString full_name =
            agent != nullptr ? ShownOutsideTextFromUtf8(agent->get_full_name()) : QString();
        // An officer who is one of the agents holds that split already, and
        // the recovery counts it as the engine does.
        const bool has_disclosed = agents[index] == officer || (index < disclosed.size() && disclosed[index]);
        auto* row = new QTreeWidgetItem(
            QStringList{name, full_name, has_disclosed ? QStringLiteral("Disclosed") : QString()});
        // Info tips: a cell too narrow for its text shows it whole.
        for (int column = 0; column < 3; ++column)
            row->setToolTip(column, PlainToolTip(row->text(column)));
        list_->addTopLevelItem(row);
        if (has_disclosed)
            ++disclosed_count;
        else
            state_.agents_to_ask.append(name);
    }
    // Total and threshold come from the enrolment record, not from the number of rows; only the
    // disclosed count is added up here.
    total_->setText(CoordinatorNumberText(recovery.agent_count));
    threshold_->setText(CoordinatorNumberText(recovery.threshold));
    disclosed_->setText(CoordinatorNumberText(disclosed_count));
    // With agents A, B and C, a threshold of 2, A being the officer and only B having disclosed,
    // the count is 2: enough becomes true although C stays in agents_to_ask. Without B's split the
    // count is 1, and both B and C are left to ask.
    state_.enough = disclosed_count >= recovery.threshold;
    if (PropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(PropertySheet::kWizBack | PropertySheet::kWizNext);
    return true;
}

// Relies on the verdict of the latest OnSetActive, so it always fits the target currently listed.
int AccountRecoveryCoordinatorPageAgents::OnWizardNext()
{
    return state_.enough ? kCoordinatorRecoverTemplate : kCoordinatorRequestTemplate;
}

} // namespace vc::security
