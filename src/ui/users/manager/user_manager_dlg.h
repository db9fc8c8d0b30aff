#pragma once
// The security officer's editor of the office's user directory (template
// 69): the users tree in user-manager mode over the shell's snapshot, with
// new users, new and renamed sections and subsections, the details of
// existing users, deleting what the tree allows, and the export and import
// of the users. Nothing is sent from here: the shell takes the records in
// change states 2 and 3 out of the snapshot after OK and queues them as one
// request with the chosen welcome e-mail.
//
// The dialog starts unmodified with OK disabled and the e-mail choice on "no
// e-mail" and disabled; the first change appends " *" to the caption and
// enables OK, and the choice becomes usable once a user was created or
// imported. Reopened after a refused request it starts modified with the
// previous choice and shows the office's reason once. Cancel asks before it
// drops changes. Registered: it closes with the session (-2).
#include "ui/components/commands/command_target.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/components/resize/resize_dialog.h"
#include "ui/components/treelist/list_view_defs.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/shell/ports/account_dialogs.h"
#include "ui/users/export/export_operations.h"

#include <QString>

#include <cstdint>
#include <functional>

class CUsersTreeCtrl;
class QMenu;
class QPushButton;
class QRadioButton;
class vellumcrest_user;
class vellumcrest_user_info;

namespace vc::security {
class SecuritySession;
}

namespace vc::users {

inline constexpr int kUserManagerTemplate = 69;
inline constexpr int kIdUserManagerTree = 1104;
inline constexpr int kIdUserManagerNew = 1009;
inline constexpr int kIdUserManagerEdit = 1276;
inline constexpr int kIdUserManagerDelete = 1020;
inline constexpr int kIdUserManagerExport = 1396;
inline constexpr int kIdUserManagerImport = 1345;
inline constexpr int kIdUserManagerHelp = 57670;
inline constexpr int kIdNoNewUserEmail = 1116;
inline constexpr int kIdNewUserEmail = 1137;
inline constexpr int kIdNewUserEmailWithPassphrase = 1167;
inline constexpr const char* kUserManagerCaption = "Vellumcrest - User Manager";
inline constexpr const char* kUserManagerPlacementEntry = "User Manager Dialog";
// Posted to itself at opening; shows the reason of a refused request.
inline constexpr std::uint32_t kShowReopenReasonMessage = 1025;

class CUserManagerDlg : public CResizeDialog,
                        public RegisteredDialog,
                        public CommandTarget,
                        public SECListNotifyTarget
{
    Q_OBJECT

public:
    // The snapshot and the session outlive the dialog; records created here
    // go into the snapshot.
    CUserManagerDlg(const QString& office_name, vellumcrest_user_info& users, const QString& user_name,
                    vc::security::SecuritySession& session, vc::shell::NewUserEmailMode email_mode,
                    bool reopened, const QString& reopen_message, QWidget* parent);
    ~CUserManagerDlg() override;

    // After OK: the chosen welcome e-mail.
    vc::shell::NewUserEmailMode GetEmailMode() const { return email_mode_; }
    bool IsModified() const { return modified_; }
    CUsersTreeCtrl& Tree() const { return *tree_; }

    // The "New" menu is shown by this runner (the menu's exec at the point
    // unless replaced); tests pick an item instead.
    using MenuRunner = std::function<void(QMenu& menu, const QPoint& at)>;
    void SetMenuRunner(MenuRunner runner) { menu_runner_ = std::move(runner); }
    // The file dialog, message boxes and wait cursor of export and import;
    // the program's unless replaced (the parent is filled in).
    void SetExportPorts(UsersExportPorts ports) { export_ports_ = std::move(ports); }

    // The "New" items, Edit and Delete, from the buttons, the New menu and
    // the tree's context menu.
    bool OnCommand(std::uint32_t command_id) override;
    std::intptr_t OnListNotify(int control_id, NMHDR& record) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void customEvent(QEvent* event) override;

private:
    void BuildControls();
    void SetModified();
    void EnableEmailChoice(bool on);
    void UpdateButtons();
    void OnNewButton();
    void OnNewUser();
    void OnNewSection();
    void OnNewSubsection();
    void OnEdit();
    void OnDelete();
    void OnExport();
    void OnImport();
    // The folder an imported user goes in, made when missing.
    HTREEITEM FolderFor(const vellumcrest_user& user);
    void SelectNew(HTREEITEM item);
    UsersExportPorts ExportPorts();
    void SavePlacement();

    QString office_name_;
    vellumcrest_user_info& users_;
    QString user_name_;
    vc::security::SecuritySession& session_;
    vc::shell::NewUserEmailMode email_mode_;
    bool reopened_;
    QString reopen_message_;
    bool modified_ = false;
    CUsersTreeCtrl* tree_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* ok_ = nullptr;
    QRadioButton* no_email_ = nullptr;
    QRadioButton* email_ = nullptr;
    QRadioButton* email_with_passphrase_ = nullptr;
    MenuRunner menu_runner_;
    UsersExportPorts export_ports_;
};

} // namespace vc::users
