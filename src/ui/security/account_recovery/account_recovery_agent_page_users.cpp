#include "ui/security/account_recovery/account_recovery_agent_page_users.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/account_recovery/account_recovery_agent_wizard.h"
#include "ui/security/account_recovery/account_recovery_ids.h"
#include "ui/security/account_recovery/recovery_target_tree.h"
#include "ui/security/key_signing/key_signing_flow.h"
#include "ui/security/security_session.h"

#include <QCheckBox>

#include <string>
#include <vector>

namespace vc::security {

namespace {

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
    : PropertyPage(QString::fromLatin1(kAgentWizardTitle)), session_(session), users_(users),
      results_(results), candidates_(std::make_unique<vellumcrest_user_info>())
{
    setProperty("template", kTemplate);
    const std::string agent = session_.GetCurrentUserName().toStdString();
    for (const auto& user : users_.get_users())
        if (user && NamesAgent(*user, agent))
            candidates_->add(user->clone());
    const RecoveryTargetTree made = MakeRecoveryTargetTree(
        *this,
        QStringLiteral("You are an account recovery agent for the users in this list.  To participate in an "
                       "account recovery, select a target user."),
        *candidates_, session_, [this] { SetButtons(); });
    tree_ = made.tree;
    flat_list_ = made.flat_list;
    resize(344, 258);
    KeepDesignedSize();
}

AccountRecoveryAgentPageUsers::~AccountRecoveryAgentPageUsers()
{
    delete tree_;
    tree_ = nullptr;
}

int AccountRecoveryAgentPageUsers::CandidateCount() const
{
    return candidates_->get_count();
}

void AccountRecoveryAgentPageUsers::OnInitDialog()
{
    tree_->Initialize(false, false);
    tree_->FillTree(session_.GetCurrentUserName());
    flat_list_->setEnabled(tree_->IsShowingTree());
    tree_->setEnabled(candidates_->get_count() > 0);
    FlipUsersTree(*tree_, flat_list_->isChecked(), session_);
}

void AccountRecoveryAgentPageUsers::SetButtons()
{
    if (PropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(tree_->IsUserItem(tree_->GetCurrentItem()) ? PropertySheet::kWizNext : 0);
}

bool AccountRecoveryAgentPageUsers::OnSetActive()
{
    results_.target_name.clear();
    SetButtons();
    return true;
}

std::intptr_t AccountRecoveryAgentPageUsers::OnListNotify(int /*control_id*/, NMHDR& record)
{
    if (record.code == TVN_SELCHANGED && tree_ != nullptr)
        SetButtons();
    return 0;
}

int AccountRecoveryAgentPageUsers::OnWizardNext()
{
    const vellumcrest_user* user = tree_->UserOf(tree_->GetCurrentItem());
    if (user == nullptr)
        return kStayOnPage;
    results_.target_name = QString::fromStdString(user->get_username());
    if (results_.target_name.isEmpty())
        VC_FATAL("AccountRecoveryAgentPageUsers::OnWizardNext");
    return 0;
}

} // namespace vc::security
