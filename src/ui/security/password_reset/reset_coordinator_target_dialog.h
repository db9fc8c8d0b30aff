#pragma once
// "Vellumcrest - Password Reset Coordinator": after the officer's pass phrase
// is checked again, the users whose pass phrase the officer can reset - those
// the officer is a security officer for, enrolled in password reset with data
// that names the officer as a coordinator - as the users tree, sections as
// folders. OK, enabled on a user only, writes that user's name.
//
// The tree shows the dialog's own snapshot, which borrows the caller's
// records and forgets them when it goes: the caller's snapshot keeps them.
//
// Results: 1 (name written), 2 Cancel or the check cancelled, -2 killed.
// Fatal: a check result other than 1, 2 or -2, and an empty name on OK.
#include "ui/components/popups/registered_popup.h"
#include "ui/components/resize/resize_dialog.h"
#include "ui/components/treelist/list_view_defs.h"
#include "ui/components/treelist/sec_tree_defs.h"

#include <memory>

class CUsersTreeCtrl;
class QCheckBox;
class QPushButton;
class vellumcrest_user_info;

namespace vc::security {

class SecuritySession;

class PasswordResetCoordinatorTargetSelectionDialog : public CResizeDialog,
                                                      public RegisteredDialog,
                                                      public SECListNotifyTarget
{
    Q_OBJECT

public:
    // Users, name and session outlive the dialog.
    PasswordResetCoordinatorTargetSelectionDialog(const vellumcrest_user_info& users, QWidget* parent,
                                                  QString& user_name, SecuritySession& session);
    ~PasswordResetCoordinatorTargetSelectionDialog() override;

    CUsersTreeCtrl& Tree() const { return *tree_; }
    int CandidateCount() const;
    std::intptr_t OnListNotify(int control_id, NMHDR& record) override;
    // OK as its button gives it; nothing while a section is remembered.
    void OnOK() override;

protected:
    void OnInitDialog() override;
    void OnCancel() override;

private:
    void Build();
    void CollectCandidates();
    void OnFlatList();
    void OnSelectionChanged();
    void SavePlacement();

    const vellumcrest_user_info& users_;
    QString& user_name_;
    SecuritySession& session_;
    std::unique_ptr<vellumcrest_user_info> candidates_;
    CUsersTreeCtrl* tree_ = nullptr;
    QCheckBox* flat_list_ = nullptr;
    QPushButton* ok_ = nullptr;
    HTREEITEM selected_ = nullptr;
};

} // namespace vc::security
