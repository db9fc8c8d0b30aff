/*
 * Lets the user pick one candidate as a wizard's target. BuildTargetTree lays out the controls,
 * and OnInitDialog fills the tree from the candidates. Selection changes then arrive through
 * OnListNotify and recompute whether Next is offered. The caller's target name is emptied on entry
 * and written again by OnWizardNext.
 */
#include "ui/security/account_recovery/recovery_target_page.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/account_recovery/account_recovery_ids.h"
#include "ui/security/key_signing/key_signing_flow.h"
#include "ui/security/security_session.h"
#include "ui/security/users_tree_choice.h"

#include <QCheckBox>
#include <QLabel>

namespace vc::security {

RecoveryTargetPage::RecoveryTargetPage(const QString& title, SecuritySession& session, QString& target_name,
                                       CandidateRecords records)
    : PropertyPage(title), session_(session), target_name_(target_name), records_(records),
      candidates_(std::make_unique<vellumcrest_user_info>())
{}

// The tree is deleted by hand because candidates_, a member, is destroyed before the widget base
// deletes its children; left to Qt, the tree would outlive the records it points into.
RecoveryTargetPage::~RecoveryTargetPage()
{
    // The tree's items point into the candidates; borrowed records are the caller's.
    delete tree_;
    tree_ = nullptr;
    if (records_ == CandidateRecords::kBorrowed)
        candidates_->forget_all();
}

void RecoveryTargetPage::BuildTargetTree(const QString& prompt)
{
    auto* text = new QLabel(prompt, this);
    text->setWordWrap(true);
    text->setGeometry(7, 7, 330, 36);
    // The tree is only created here and OnInitDialog fills it, so candidates may still be added
    // after this call.
    tree_ = AddChoiceUsersTree(*this, *candidates_, session_, ChoiceMarks::kNone, QRect(7, 48, 330, 180));
    flat_list_ = AddFlatListBox(*this, QRect(7, 232, 330, 20));
    connect(flat_list_, &QCheckBox::toggled, this, [this] {
        if (FlipUsersTree(*tree_, flat_list_->isChecked(), session_))
            SetButtons();
    });
    // 344 is the 330-wide controls with a margin of 7 on both sides; the box ends at 232 + 20 =
    // 252, which leaves 6 below it.
    resize(344, 258);
    KeepDesignedSize();
}

int RecoveryTargetPage::CandidateCount() const
{
    return static_cast<int>(candidates_->get_count());
}

void RecoveryTargetPage::OnInitDialog()
{
    tree_->Initialize(false, false);
    tree_->FillTree(session_.GetCurrentUserName());
    // Asked after FillTree, because the answer depends on what the filled tree shows.
    flat_list_->setEnabled(tree_->IsShowingTree());
    tree_->setEnabled(candidates_->get_count() > 0);
    FlipUsersTree(*tree_, flat_list_->isChecked(), session_);
}

void RecoveryTargetPage::SetButtons()
{
    // A section or an empty selection passes 0, which withdraws Next; without a sheet nothing
    // happens.
    if (PropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(tree_->IsUserItem(tree_->GetCurrentItem()) ? PropertySheet::kWizNext : 0);
}

bool RecoveryTargetPage::OnSetActive()
{
    // Coming back to the page drops the earlier choice, so a name is present only after
    // OnWizardNext has accepted one.
    target_name_.clear();
    SetButtons();
    return true;
}

std::intptr_t RecoveryTargetPage::OnListNotify(int /*control_id*/, NMHDR& record)
{
    // tree_ is null until BuildTargetTree has assigned it and again once the destructor has
    // deleted it; SetButtons would dereference it.
    if (record.code == TVN_SELCHANGED && tree_ != nullptr)
        SetButtons();
    return 0;
}

int RecoveryTargetPage::OnWizardNext()
{
    // A section stays.
    const vellumcrest_user* user = tree_->UserOf(tree_->GetCurrentItem());
    if (user == nullptr)
        return kStayOnPage;
    target_name_ = QString::fromStdString(user->get_username());
    // An empty name stands for no target chosen, so a user without a name must not get through.
    if (target_name_.isEmpty())
        VC_FATAL("RecoveryTargetPage::OnWizardNext");
    return 0;
}

} // namespace vc::security
