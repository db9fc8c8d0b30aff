#pragma once
// The agent wizard's first page (template 232): the users whose
// account-recovery enrolment names the signed-in user as an agent. Next is
// offered only on a user; it makes that user the target.
#include "ui/components/dialogs/property_page.h"
#include "ui/components/treelist/list_view_defs.h"

#include <memory>

class CUsersTreeCtrl;
class QCheckBox;
class vellumcrest_user_info;

namespace vc::security {

class SecuritySession;
struct AgentWizardResults;

class AccountRecoveryAgentPageUsers : public PropertyPage, public SECListNotifyTarget
{
    Q_OBJECT

public:
    static constexpr int kTemplate = 232;

    // Session, snapshot and results outlive the page.
    AccountRecoveryAgentPageUsers(SecuritySession& session, const vellumcrest_user_info& users,
                                  AgentWizardResults& results);
    ~AccountRecoveryAgentPageUsers() override;

    CUsersTreeCtrl& Tree() const { return *tree_; }
    int CandidateCount() const;

    bool OnSetActive() override;
    int OnWizardNext() override;
    std::intptr_t OnListNotify(int control_id, NMHDR& record) override;

protected:
    void OnInitDialog() override;

private:
    void SetButtons();

    SecuritySession& session_;
    const vellumcrest_user_info& users_;
    AgentWizardResults& results_;
    std::unique_ptr<vellumcrest_user_info> candidates_;
    CUsersTreeCtrl* tree_ = nullptr;
    QCheckBox* flat_list_ = nullptr;
};

} // namespace vc::security
