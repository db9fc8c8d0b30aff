#pragma once
// "Add Share Group Users - <group>" and "Add Document Folder Users": the
// members of one share group, or the users of a given share list, each
// ticked with its permission, for the user to confirm before they join a
// share list. Only members that may join are listed (known to the snapshot,
// enabled, with a newest key set that is filled in and not expired); a
// member the snapshot lacks (the groups come from the office) is left out.
//
// OK checks every ticked member again, since keys expire and users are
// disabled while the dialog is open: a member that may no longer join is
// reported, unticked and left out, and the dialog then stays open. After OK
// GetConfirmedList holds the members with their words; a word that is none
// of the three levels is shown as the users tree shows it and kept as it is.
//
// Verify (group form only) shows the signature covering the group with its
// signer from the snapshot; the engine checks the group of the record shown
// (not the one stored under its name) for "Verified".
// Registered as a pop-up: the end of the session ends it with -2.
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/components/resize/resize_dialog.h"

#include <cstdint>

class CszListCtrl;
class QPoint;
class QPushButton;
class QTreeWidgetItem;
class vellumcrest_share_groups;
class vellumcrest_user;
class vellumcrest_user_info;

namespace vc::security {
class SecuritySession;
}

namespace vc::users {

class CConfirmShareGroupDlg : public CResizeDialog, public RegisteredDialog
{
    Q_OBJECT

public:
    // The members of the group at the index of the record.
    CConfirmShareGroupDlg(const vellumcrest_share_groups& share_groups, std::int32_t group_index,
                          vellumcrest_user_info& users, vc::security::SecuritySession& session,
                          QWidget* parent);
    // The users of a share list (a document folder's), copied.
    CConfirmShareGroupDlg(const vellumcrest_object_share_list& share_list, vellumcrest_user_info& users,
                          vc::security::SecuritySession& session, QWidget* parent);
    ~CConfirmShareGroupDlg() override;

    const vellumcrest_object_share_list& GetConfirmedList() const { return confirmed_list_; }

    // The permission menu's command for the selected row (a level's command).
    void SetSelectedPermission(std::uint32_t command);

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void BuildControls();
    const vellumcrest_object_share_list& Source() const;
    void AddMemberRow(const vellumcrest_user& user, std::int32_t word);
    void ShowPermissionMenu(const QPoint& global_position);
    void TickAll(bool ticked);
    void OnVerify();
    void UpdateButtons();
    void SaveSettings();

    const vellumcrest_share_groups* share_groups_;
    std::int32_t group_index_;
    vellumcrest_user_info& users_;
    vellumcrest_object_share_list source_list_;
    vellumcrest_object_share_list confirmed_list_;
    vc::security::SecuritySession& session_;
    CszListCtrl* members_ = nullptr;
    QPushButton* verify_ = nullptr;
    QPushButton* permission_ = nullptr;
};

} // namespace vc::users
