#include "ui/security/account_recovery/account_recovery_coordinator_page_users.h"

#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/account_recovery/account_recovery_coordinator_ids.h"
#include "ui/security/account_recovery/account_recovery_ids.h"
#include "ui/security/account_recovery/recovery_target_tree.h"
#include "ui/security/key_signing/key_signing_flow.h"
#include "ui/security/office_options.h"
#include "ui/security/security_session.h"

#include <QCheckBox>

#include <string>

namespace vc::security {

namespace {

// Asked in this order: the recovery data is only looked at for a usable key.
bool IsCoordinatorTarget(const vellumcrest_user& officer, const vellumcrest_user& user,
                         std::int32_t key_expiry_months)
{
    if (!officer.is_security_officer_for(user) || user.get_username() == officer.get_username())
        return false;
    const auto& key_sets = user.get_key_sets();
    if (key_sets.empty() || key_sets.back()->is_expired(key_expiry_months))
        return false;
    return user.is_enrolled_in_account_recovery();
}

} // namespace

AccountRecoveryCoordinatorPageUsers::AccountRecoveryCoordinatorPageUsers(SecuritySession& session,
                                                                         const vellumcrest_user_info& users,
                                                                         QString& target_name)
    : PropertyPage(QString::fromLatin1(kCoordinatorWizardTitle)), session_(session), users_(users),
      target_name_(target_name), candidates_(std::make_unique<vellumcrest_user_info>())
{
    setProperty("template", kCoordinatorUsersTemplate);
    CollectCandidates();
    const RecoveryTargetTree made = MakeRecoveryTargetTree(
        *this,
        QStringLiteral("As a Security Officer, you can coordinate account recovery for the users in this "
                       "list.  To coordinate an account recovery, select a target user."),
        *candidates_, session_, [this] { SetButtons(); });
    tree_ = made.tree;
    flat_list_ = made.flat_list;
    resize(344, 258);
    KeepDesignedSize();
}

AccountRecoveryCoordinatorPageUsers::~AccountRecoveryCoordinatorPageUsers()
{
    // The tree's items point into the candidates; the records are the caller's.
    delete tree_;
    tree_ = nullptr;
    candidates_->forget_all();
}

void AccountRecoveryCoordinatorPageUsers::CollectCandidates()
{
    const std::string officer_name = session_.GetCurrentUserName().toStdString();
    const vellumcrest_user* officer = users_.lookup(officer_name);
    if (officer == nullptr) {
        LogMessage("AccountRecoveryCoordinatorPageUsers::OnInitDialog: " + officer_name +
                   " is not in the users snapshot");
        return;
    }
    const std::int32_t key_expiry_months = session_.GetOfficeOptions().KeyExpiryMonths;
    for (const auto& user : users_.get_users()) {
        if (!user || !IsCoordinatorTarget(*officer, *user, key_expiry_months))
            continue;
        // Borrowed, not owned: the destructor forgets the records again. The
        // tree only reads them (no user-manager mode).
        candidates_->add(std::unique_ptr<vellumcrest_user>(const_cast<vellumcrest_user*>(user.get())));
    }
}

int AccountRecoveryCoordinatorPageUsers::CandidateCount() const
{
    return static_cast<int>(candidates_->get_count());
}

void AccountRecoveryCoordinatorPageUsers::OnInitDialog()
{
    tree_->Initialize(false, false);
    tree_->FillTree(session_.GetCurrentUserName());
    flat_list_->setEnabled(tree_->IsShowingTree());
    tree_->setEnabled(candidates_->get_count() > 0);
    FlipUsersTree(*tree_, flat_list_->isChecked(), session_);
}

void AccountRecoveryCoordinatorPageUsers::SetButtons()
{
    if (PropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(tree_->IsUserItem(tree_->GetCurrentItem()) ? PropertySheet::kWizNext : 0);
}

bool AccountRecoveryCoordinatorPageUsers::OnSetActive()
{
    target_name_.clear();
    SetButtons();
    return true;
}

std::intptr_t AccountRecoveryCoordinatorPageUsers::OnListNotify(int /*control_id*/, NMHDR& record)
{
    if (record.code == TVN_SELCHANGED && tree_ != nullptr)
        SetButtons();
    return 0;
}

int AccountRecoveryCoordinatorPageUsers::OnWizardNext()
{
    // A section stays.
    const vellumcrest_user* user = tree_->UserOf(tree_->GetCurrentItem());
    if (user == nullptr)
        return kStayOnPage;
    target_name_ = QString::fromStdString(user->get_username());
    if (target_name_.isEmpty())
        VC_FATAL("AccountRecoveryCoordinatorPageUsers::OnWizardNext");
    return 0;
}

} // namespace vc::security
