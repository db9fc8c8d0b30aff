#pragma once
// The agent wizard's second page (template 233): the security officers of
// the target, with a valid key and enabled, neither the target nor the
// agent; those the agent disclosed to before start checked. Finish is
// offered after the first change of a check mark. Clearing an earlier
// coordinator asks first, saying that a disclosure cannot be taken back.
#include "ui/components/dialogs/property_page.h"
#include "ui/components/treelist/list_view_defs.h"

#include <QString>
#include <QStringList>

#include <memory>

class CUsersTreeCtrl;
class QCheckBox;
class vellumcrest_user_info;

namespace vc::security {

class SecuritySession;
struct AgentWizardResults;

class AccountRecoveryAgentPageCoordinators : public PropertyPage, public SECListNotifyTarget
{
    Q_OBJECT

public:
    static constexpr int kTemplate = 233;

    // Session, snapshot and results outlive the page.
    AccountRecoveryAgentPageCoordinators(SecuritySession& session, const vellumcrest_user_info& users,
                                         AgentWizardResults& results);
    ~AccountRecoveryAgentPageCoordinators() override;

    CUsersTreeCtrl& Tree() const { return *tree_; }

    bool OnSetActive() override;
    bool OnWizardFinish() override;
    std::intptr_t OnListNotify(int control_id, NMHDR& record) override;

    // The question asked before the disclosures to these coordinators are withdrawn.
    static QString WithdrawalQuestion(const QStringList& withdrawn);

protected:
    void OnInitDialog() override;
    void customEvent(QEvent* event) override;

private:
    // True when no earlier coordinator is cleared, or the agent goes on knowing
    // that the cleared ones may keep what was disclosed.
    bool ConfirmWithdrawal();

    SecuritySession& session_;
    const vellumcrest_user_info& users_;
    AgentWizardResults& results_;
    std::unique_ptr<vellumcrest_user_info> candidates_;
    CUsersTreeCtrl* tree_ = nullptr;
    QCheckBox* flat_list_ = nullptr;
};

} // namespace vc::security
