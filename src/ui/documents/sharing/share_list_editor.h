#pragma once
// The share controls of the document dialogs, built once for the create
// wizard's share page and the sharing page: the share-group combo with
// "&Confirm and Add...", the folder's users with "Confirm and &Add...", the
// users tree, "Show flat list" and "Show selected shares only (read-only)",
// "&Set Permission...", "&Details...", "&Fingerprint..." and the trust level
// of the chosen users.
//
// The editor is a child widget that anchors its own controls; the page
// anchors the editor to grow with it. In names-only form (new folders) the
// tree has no permission column and "&Set Permission..." is hidden.
//
// A share-group record the server has not sent (not valid) leaves the group
// combo empty. The snapshot, the groups and the services outlive the editor.
//
// Read-only (set before Initialize): only the chosen users are shown at
// first, and neither the groups, the folder's users nor the permission
// button are offered. Showing only the chosen users keeps the tree read-only
// in any mode, so that shortened list is never edited. Without a folder path
// there are no folder users to offer.
//
// The change handler hears of every change the user made to the list: a
// permission set in the tree, or confirmed users merged in.
#include "ui/components/resize/resize.h"
#include "ui/components/treelist/list_view_defs.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class CUsersTreeCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class ShareListEditorServices;
class vellumcrest_object_share_list;
class vellumcrest_share_groups;
class vellumcrest_user_info;

// Control ids of the editor's controls (also their object names).
inline constexpr int kIdShareEditorGroups = 1081;
inline constexpr int kIdShareEditorGroupConfirm = 1537;
inline constexpr int kIdShareEditorFolderPath = 1538;
inline constexpr int kIdShareEditorFolderConfirm = 1455;
inline constexpr int kIdShareEditorTree = 1042;
inline constexpr int kIdShareEditorFlatList = 1394;
inline constexpr int kIdShareEditorSharesOnly = 1391;
inline constexpr int kIdShareEditorPermission = 1141;
inline constexpr int kIdShareEditorDetails = 32806;
inline constexpr int kIdShareEditorFingerprint = 32814;
inline constexpr int kIdShareEditorTrustIcon = 1209;
inline constexpr int kIdShareEditorTrustText = 1210;

class ShareListEditor : public QWidget, public CResize, public SECListNotifyTarget
{
    Q_OBJECT

public:
    ShareListEditor(ShareListEditorServices& services, vellumcrest_user_info& users,
                    const vellumcrest_share_groups& groups, bool with_permissions, QWidget* parent);
    ~ShareListEditor() override;

    void SetReadOnly(bool read_only);
    // The permission button's caption ("&Set Permission..." unless set).
    void SetPermissionText(const QString& text);
    // Fills the combo and the tree and applies the share list (once).
    // Answers false when the tree could not show every member as it came, so
    // that keeping what it shows changes the list.
    bool Initialize(const vellumcrest_object_share_list& share_list);
    // The folder whose documents' users "Confirm and &Add..." offers; shown
    // with its names joined by "\".
    void SetFolderPath(const QStringList& folder_names);
    // The tree's share list.
    void GetShareList(vellumcrest_object_share_list& share_list) const;
    // The weakest trust level among the chosen users the snapshot knows.
    std::int32_t GetTrustLevel() const;

    CUsersTreeCtrl& Tree() const { return *tree_; }

    std::intptr_t OnListNotify(int control_id, NMHDR& record) override;

    void SetChangeHandler(std::function<void()> handler) { change_handler_ = std::move(handler); }

    // The commands, as their buttons and boxes run them.
    void OnConfirmGroup();
    void OnConfirmFolderUsers();
    void OnSetPermission();
    void OnFlatList();
    void OnSharesOnly();

protected:
    void customEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void AnchorControls();
    void MergeConfirmed(const vellumcrest_object_share_list& confirmed);
    void UpdateButtons();
    void ShowTrustLevel();
    void ShowFolderPath();

    ShareListEditorServices& services_;
    vellumcrest_user_info& users_;
    const vellumcrest_share_groups& groups_;
    bool with_permissions_;
    bool read_only_ = false;
    std::function<void()> change_handler_;
    // While the tree switches its view it reports nothing.
    bool notifications_suspended_ = false;
    QStringList folder_names_;
    CUsersTreeCtrl* tree_ = nullptr;
    QComboBox* groups_box_ = nullptr;
    QPushButton* group_confirm_ = nullptr;
    QLabel* folder_path_ = nullptr;
    QPushButton* folder_confirm_ = nullptr;
    QCheckBox* flat_list_ = nullptr;
    QCheckBox* shares_only_ = nullptr;
    QPushButton* permission_ = nullptr;
    QPushButton* details_ = nullptr;
    QPushButton* fingerprint_ = nullptr;
    QLabel* trust_icon_ = nullptr;
    QLabel* trust_text_ = nullptr;
};
