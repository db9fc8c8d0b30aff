#include "ui/security/account_recovery/account_recovery_agent_page_users.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/account_recovery/account_recovery_agent_wizard.h"
#include "ui/security/account_recovery/account_recovery_ids.h"
#include "ui/security/key_signing/key_signing_flow.h"
#include "ui/security/security_session.h"

#include <QCheckBox>
#include <QLabel>

#include <string>
#include <vector>

namespace vc::security {

namespace {

constexpr std::uint32_t kAgentTreeStyle =
    WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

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
    auto* text =
        new QLabel(QStringLiteral("You are an account recovery agent for the users in this list.  To "
                                  "participate in an account recovery, select a target user."),
                   this);
    text->setWordWrap(true);
    text->setGeometry(7, 7, 330, 36);
    const std::string agent = session_.GetCurrentUserName().toStdString();
    for (const auto& user : users_.get_users())
        if (user && NamesAgent(*user, agent))
            candidates_->add(user->clone());
    tree_ = new CUsersTreeCtrl(candidates_.get(), session_.GetOfficeName(), session_.GetUsersTreeServices());
    tree_->SetNoPermissionColumn(true);
    tree_->SetNoStateImages(true);
    tree_->Create(kAgentTreeStyle, QRect(7, 48, 330, 180), this, kIdRecoveryTree);
    tree_->setObjectName(QString::number(kIdRecoveryTree));
    flat_list_ = new QCheckBox(QStringLiteral("Show flat list"), this);
    SetControlId(flat_list_, kIdRecoveryFlatList);
    flat_list_->setObjectName(QString::number(kIdRecoveryFlatList));
    flat_list_->setGeometry(7, 232, 330, 20);
    resize(344, 258);
    KeepDesignedSize();
    connect(flat_list_, &QCheckBox::toggled, this, [this] {
        if (FlipUsersTree(*tree_, flat_list_->isChecked(), session_))
            SetButtons();
    });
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
