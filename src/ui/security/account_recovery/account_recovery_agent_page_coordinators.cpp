/*
 * Lets the agent check the officers who are to receive the disclosure and turns the check marks
 * into results_. OnSetActive needs the target chosen before; it rebuilds the candidates from the
 * snapshot and notes the earlier coordinators. A change message from the tree reaches customEvent,
 * which offers Finish. OnWizardFinish then compares the checked names with the earlier ones, asks
 * about withdrawals and, where trust is lacking, has keys signed.
 */
#include "ui/security/account_recovery/account_recovery_agent_page_coordinators.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_recovery_coordinator_rule.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/security/account_recovery/account_recovery_agent_wizard.h"
#include "ui/security/account_recovery/account_recovery_ids.h"
#include "ui/security/key_signing/key_signing_flow.h"
#include "ui/security/key_signing/key_signing_on_demand_dialog.h"
#include "ui/security/office_options.h"
#include "ui/security/security_session.h"
#include "ui/security/users_tree_choice.h"

#include <QCheckBox>
#include <QLabel>

#include <algorithm>
#include <string>
#include <vector>

namespace vc::security {

AccountRecoveryAgentPageCoordinators::AccountRecoveryAgentPageCoordinators(SecuritySession& session,
                                                                           const vellumcrest_user_info& users,
                                                                           AgentWizardResults& results)
    : PropertyPage(QString::fromLatin1(kAgentWizardTitle)), session_(session), users_(users),
      results_(results), candidates_(std::make_unique<vellumcrest_user_info>())
{
    setProperty("template", kTemplate);
    auto* text = new QLabel(
        QStringLiteral(
            "Select the Security Officer(s) which you endorse as account recovery coordinators for "
            "the target user.  Your key recovery cryptographic material will be disclosed to the "
            "selected Security Officers."),
        this);
    text->setWordWrap(true);
    text->setGeometry(7, 7, 330, 48);
    // The tree is given the candidate list while it is still empty. OnSetActive later empties and
    // refills this same object and never replaces it, so the reference stays valid.
    tree_ =
        AddChoiceUsersTree(*this, *candidates_, session_, ChoiceMarks::kCheckMarks, QRect(7, 60, 330, 168));
    flat_list_ = AddFlatListBox(*this, QRect(7, 232, 330, 20));
    resize(344, 258);
    KeepDesignedSize();
    connect(flat_list_, &QCheckBox::toggled, this,
            [this] { FlipUsersTree(*tree_, flat_list_->isChecked(), session_); });
}

AccountRecoveryAgentPageCoordinators::~AccountRecoveryAgentPageCoordinators()
{
    // The tree refers to *candidates_. Left to the QWidget destructor as a child, it would outlive
    // that member, so it goes first.
    delete tree_;
    tree_ = nullptr;
}

void AccountRecoveryAgentPageCoordinators::OnInitDialog()
{
    tree_->Initialize(false, false);
}

bool AccountRecoveryAgentPageCoordinators::OnSetActive()
{
    // The rows go before the candidates they were built from.
    tree_->DeleteAllItems();
    candidates_->remove_all();
    // The agent can go back and pick another target, so no name from the last visit may stay in
    // either list.
    results_.chosen_coordinators.clear();
    results_.earlier_coordinators.clear();
    if (PropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(PropertySheet::kWizBack);

    const std::string target_name = results_.target_name.toStdString();
    const vellumcrest_user* target = users_.lookup(target_name);
    if (target == nullptr)
        VC_FATAL_TEXT("AccountRecoveryAgentPageCoordinators::OnSetActive",
                      "the target is not in the snapshot");
    const std::string agent = session_.GetCurrentUserName().toStdString();
    const std::int32_t expiry = session_.GetOfficeOptions().KeyExpiryMonths;
    vellumcrest_object_share_list earlier;
    for (const auto& user : users_.get_users()) {
        if (!user)
            continue;
        const std::string& name = user->get_username();
        if (!vc::users::may_coordinate_account_recovery(*user, *target, agent, expiry))
            continue;
        // The snapshot keeps its own records; the page's list gets copies that it can drop on the
        // next activation.
        candidates_->add(user->clone());
        std::int32_t key_index = -1;
        // An officer counts as earlier when the target is enrolled and holds a split that this
        // agent disclosed to that officer. Officers refused by the test above do not get this far,
        // so the earlier names are all among the candidates.
        if (target->is_enrolled_in_account_recovery() &&
            target->master_keys().get_disclosed_account_recovery_split(name, agent, key_index)) {
            earlier.set_full_share(name);
            results_.earlier_coordinators.append(QString::fromStdString(name));
        }
    }
    // Filling and checking the earlier coordinators are no change of the user's.
    tree_->SetChangedByUser(false);
    tree_->FillTree(session_.GetCurrentUserName());
    // Follows FillTree, because the check marks need the rows. The list holds the same names as
    // results_.earlier_coordinators.
    tree_->SetShareList(earlier, false);
    flat_list_->setEnabled(tree_->IsShowingTree());
    // The tree was just refilled, so the state of the flat-list box is applied to it again.
    FlipUsersTree(*tree_, flat_list_->isChecked(), session_);
    tree_->setEnabled(candidates_->get_count() > 0);
    return true;
}

// Notifications of the list are answered with 0 and otherwise ignored; the page learns of changes
// through kTreeChangedMessage in customEvent.
std::intptr_t AccountRecoveryAgentPageCoordinators::OnListNotify(int /*control_id*/, NMHDR& /*record*/)
{
    return 0;
}

void AccountRecoveryAgentPageCoordinators::customEvent(QEvent* event)
{
    if (WindowMessageEvent* message = AsWindowMessage(event);
        message != nullptr && message->number() == users_tree::kTreeChangedMessage) {
        // Finish stays on even when the agent sets the marks back as they were; OnWizardFinish
        // finds that case by comparing the names.
        if (PropertySheet* sheet = Sheet())
            sheet->SetWizardButtons(PropertySheet::kWizBack | PropertySheet::kWizFinish);
        return;
    }
    PropertyPage::customEvent(event);
}

// Returning false refuses the finish: after a declined question or signing the agent can go on
// choosing, while an unchanged choice has already ended the sheet itself.
bool AccountRecoveryAgentPageCoordinators::OnWizardFinish()
{
    // A declined attempt leaves its names behind, so the list is built anew each time.
    results_.chosen_coordinators.clear();
    vellumcrest_object_share_list chosen;
    std::vector<std::string> names;
    // One call gives both forms: the share list for the trust check and the signing, the names for
    // the comparison.
    tree_->GetShareList(chosen, &names);
    for (const std::string& name : names)
        results_.chosen_coordinators.append(QString::fromStdString(name));

    // Order does not matter: earlier A, B and checked B, A is no change, and neither are two empty
    // lists. Copies are sorted, so the results keep their own order.
    if (results_.chosen_coordinators.size() == results_.earlier_coordinators.size()) {
        QStringList now = results_.chosen_coordinators;
        QStringList before = results_.earlier_coordinators;
        std::sort(now.begin(), now.end(),
                  [](const QString& a, const QString& b) { return a.toStdString() < b.toStdString(); });
        std::sort(before.begin(), before.end(),
                  [](const QString& a, const QString& b) { return a.toStdString() < b.toStdString(); });
        if (now == before) {
            // Nothing to change: the caller queues nothing.
            if (PropertySheet* sheet = Sheet())
                sheet->EndDialog(kIdCancel);
            // The sheet has its result, kIdCancel, so the normal finish must not follow; the
            // caller then fetches no results.
            return false;
        }
    }
    // Asked before the signing, so that no keys are signed for a choice the agent then drops.
    if (!ConfirmWithdrawal())
        return false;
    // An empty choice withdraws everything and has no keys to trust, so it passes without signing.
    if (!names.empty() && users_.get_share_list_trust_level(chosen) == kRecoveryUntrustedLevel) {
        vc::shell::KeySignatures made;
        CKeySigningOnDemandDialog signing(session_, users_, false, chosen, made, this);
        if (signing.DoModal() != kIdOk)
            return false;
        results_.signatures = std::move(made);
    }
    return true;
}

// Needs chosen_coordinators filled for the current attempt. With earlier A, B, C and chosen A, D
// the question names B and C; D, being new, plays no part.
bool AccountRecoveryAgentPageCoordinators::ConfirmWithdrawal()
{
    QStringList withdrawn;
    for (const QString& name : results_.earlier_coordinators)
        if (!results_.chosen_coordinators.contains(name))
            withdrawn.append(name);
    if (withdrawn.isEmpty())
        return true;
    // The officers may have kept what they read; only the target's new keys
    // make it useless, so the agent must not think a withdrawal undoes it.
    return session_.GetPrompter().Prompt(this, WithdrawalQuestion(withdrawn),
                                         QString::fromLatin1(kRecoveryCaption), PromptIcon::Question,
                                         PromptButtons::YesNo) == PromptAnswer::Yes;
}

QString AccountRecoveryAgentPageCoordinators::WithdrawalQuestion(const QStringList& withdrawn)
{
    return QStringLiteral(
               "A disclosure cannot be taken back.  The following Security Officers may keep the key "
               "recovery cryptographic material already disclosed to them and use it in an account "
               "recovery until the target user generates new keys:\n\n%1\n\nDo you want to withdraw "
               "your disclosure to them anyway?")
        .arg(withdrawn.join(QStringLiteral("\n")));
}

} // namespace vc::security
