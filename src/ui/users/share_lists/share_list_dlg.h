#pragma once
// The share-list selection dialog: the office's users as the users tree in
// share-list mode, in which the user gives people a permission, with the
// weakest trust among them, and the share groups that can be added in one
// step ("&Confirm and Add..."). The caller sets caption, prompt and rules:
// a minimum number of users (-1 or 0: none) and, optionally, the only users
// that may be chosen. OK hands the chosen users with their words to the
// caller's share list, refusing fewer than the minimum; until OK is accepted
// the caller's list stays as it came.
//
// With a list of selectable names the dialog shows a snapshot of just those
// users that borrows the caller's records and hands them back untouched when
// it goes; each name must be a user of the caller's snapshot (names it lacks
// are logged and left out). Registered as a pop-up: the end of the session
// ends it with -2.
#include "ui/components/popups/registered_popup.h"
#include "ui/components/resize/resize_dialog.h"
#include "ui/components/treelist/list_view_defs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CUsersTreeCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class vellumcrest_object_share_list;
class vellumcrest_share_groups;
class vellumcrest_user_info;

namespace vc::security {
class SecuritySession;
}

namespace vc::users {

class BorrowedUsers;

class CShareListDlg : public CResizeDialog, public RegisteredDialog, public SECListNotifyTarget
{
    Q_OBJECT

public:
    // Everything but the names outlives the dialog.
    CShareListDlg(QWidget* parent, const QString& caption, const QString& prompt,
                  vellumcrest_object_share_list& share_list, vellumcrest_user_info& users,
                  const vellumcrest_share_groups& share_groups, vc::security::SecuritySession& session,
                  const std::vector<std::string>* selectable_names, int minimum_count,
                  const QString& user_name);
    ~CShareListDlg() override;

    CUsersTreeCtrl& Tree() const { return *tree_; }
    // The snapshot the tree shows: the restricted one when names were given.
    vellumcrest_user_info& UsersInUse() const;

    std::intptr_t OnListNotify(int control_id, NMHDR& record) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void customEvent(QEvent* event) override;

private:
    void BuildControls(const QString& prompt);
    void UpdateTrustLevel();
    void UpdateUserButtons();
    void OnConfirmAndAdd();
    void OnFlatList();
    void OnSelectedOnly();
    void SavePlacement();

    QString caption_;
    vellumcrest_object_share_list& share_list_;
    vellumcrest_user_info& users_;
    const vellumcrest_share_groups& share_groups_;
    vc::security::SecuritySession& session_;
    std::unique_ptr<BorrowedUsers> restricted_users_;
    int minimum_count_;
    QString user_name_;
    CUsersTreeCtrl* tree_ = nullptr;
    QComboBox* groups_box_ = nullptr;
    QCheckBox* flat_list_ = nullptr;
    QCheckBox* selected_only_ = nullptr;
    QLabel* trust_icon_ = nullptr;
    QLabel* trust_text_ = nullptr;
    QPushButton* confirm_and_add_ = nullptr;
    QPushButton* details_ = nullptr;
    QPushButton* fingerprint_ = nullptr;
};

} // namespace vc::users
