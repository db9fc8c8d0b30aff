#pragma once
// The coordinator wizard's first page: the users this officer may recover,
// in snapshot order: users the officer is a security officer for, not the
// officer, whose newest key set has not expired under the policy, enrolled
// in account recovery. The tree is disabled without any. Next is offered
// only on a user; it makes that user the target.
#include "ui/components/dialogs/property_page.h"
#include "ui/components/treelist/list_view_defs.h"

#include <memory>

class CUsersTreeCtrl;
class QCheckBox;
class vellumcrest_user_info;

namespace vc::security {

class SecuritySession;

class AccountRecoveryCoordinatorPageUsers : public PropertyPage, public SECListNotifyTarget
{
    Q_OBJECT

public:
    // Session, snapshot and target name outlive the page; the candidates
    // borrow the snapshot's records.
    AccountRecoveryCoordinatorPageUsers(SecuritySession& session, const vellumcrest_user_info& users,
                                        QString& target_name);
    ~AccountRecoveryCoordinatorPageUsers() override;

    CUsersTreeCtrl& Tree() const { return *tree_; }
    QCheckBox& FlatList() const { return *flat_list_; }
    int CandidateCount() const;

    bool OnSetActive() override;
    int OnWizardNext() override;
    std::intptr_t OnListNotify(int control_id, NMHDR& record) override;

protected:
    void OnInitDialog() override;

private:
    void CollectCandidates();
    void SetButtons();

    SecuritySession& session_;
    const vellumcrest_user_info& users_;
    QString& target_name_;
    std::unique_ptr<vellumcrest_user_info> candidates_;
    CUsersTreeCtrl* tree_ = nullptr;
    QCheckBox* flat_list_ = nullptr;
};

} // namespace vc::security
