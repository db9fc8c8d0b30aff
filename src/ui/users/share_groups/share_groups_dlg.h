#pragma once
// "Vellumcrest - Share Groups": the security officer edits all share groups
// of the office at once, in the shell's working copy of the record: creates,
// renames and deletes groups, makes each public or private, and chooses the
// members and their permissions in the users tree (share-list mode). Nothing
// is sent while it is open; the shell sends the whole record after OK.
//
// The tree shows one group at a time: the group that loses the selection
// takes over what the tree shows (its members and the public flag), and so
// does the selected group before an export or import and on OK.
//
// Members who are disabled users are removed from every group when the
// groups are listed, with a warning, and the dialog counts as changed. A
// member the snapshot does not know (written by others, not synchronised
// yet) is kept as it is. Registered as a pop-up: the end of the session ends
// it with -2.
#include "ui/components/popups/registered_popup.h"
#include "ui/components/resize/resize_dialog.h"
#include "ui/components/treelist/list_view_defs.h"
#include "ui/users/export/export_operations.h"

#include <cstdint>
#include <set>
#include <string>

class CUsersTreeCtrl;
class CszListCtrl;
class QCheckBox;
class QPushButton;
class QRadioButton;
class QTreeWidgetItem;
class vellumcrest_share_group;
class vellumcrest_share_groups;
class vellumcrest_user_info;

namespace vc::security {
class SecuritySession;
}

namespace vc::users {

class CShareGroupsDlg : public CResizeDialog, public RegisteredDialog, public SECListNotifyTarget
{
    Q_OBJECT

public:
    // Everything outlives the dialog; the groups are edited in place.
    CShareGroupsDlg(const QString& office_name, vellumcrest_user_info& users,
                    vellumcrest_share_groups& share_groups, const QString& user_name,
                    vc::security::SecuritySession& session, QWidget* parent);
    ~CShareGroupsDlg() override;

    CUsersTreeCtrl& Tree() const { return *tree_; }
    CszListCtrl& GroupsList() const { return *groups_list_; }
    bool IsModified() const { return modified_; }

    std::intptr_t OnListNotify(int control_id, NMHDR& record) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void customEvent(QEvent* event) override;
    // The files and messages of export and import; a seam for tests.
    virtual UsersExportPorts ExportPorts();

private:
    void BuildControls();
    void FillGroupsList();
    QTreeWidgetItem* AddGroupRow(vellumcrest_share_group& group);
    vellumcrest_share_group* GroupOfRow(const QTreeWidgetItem* row) const;
    QTreeWidgetItem* SelectedRow() const;
    std::set<std::string> RowNames(const QTreeWidgetItem* except) const;

    void OnGroupSelectionChanged();
    void CommitGroup(vellumcrest_share_group& group) const;
    void CommitSelected() const;
    void LoadGroup(const vellumcrest_share_group& group);
    void ResetTree();
    void SetRadios(bool public_group, bool private_group);
    void UpdateGroupButtons();
    void UpdateTreeButtons();
    void MarkModified();

    void OnNewGroup();
    void OnEditGroup();
    void OnDeleteGroup();
    void OnSetPermission();
    void OnFlatList();
    void OnSelectedOnly();
    void OnExport();
    void OnImport();
    void SavePlacement();

    QString office_name_;
    vellumcrest_user_info& users_;
    vellumcrest_share_groups& share_groups_;
    QString user_name_;
    vc::security::SecuritySession& session_;
    bool modified_ = false;
    bool has_sections_ = false;
    // The group the tree shows; it takes over the tree's state when it
    // loses the selection.
    vellumcrest_share_group* selected_group_ = nullptr;

    CUsersTreeCtrl* tree_ = nullptr;
    CszListCtrl* groups_list_ = nullptr;
    QCheckBox* flat_list_ = nullptr;
    QCheckBox* selected_only_ = nullptr;
    QRadioButton* public_ = nullptr;
    QRadioButton* private_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* set_permission_ = nullptr;
    QPushButton* details_ = nullptr;
    QPushButton* fingerprint_ = nullptr;
};

} // namespace vc::users
