#pragma once
// "Vellumcrest - Modify Share List Audit Details": the users one Modify
// Share List audit entry added and removed, each with the full name the
// user snapshot holds and the permission level. Entries carrying the
// removed bit are not shown.
//
// The change was signed by another user, so it may name a user the snapshot
// does not hold (shown with an empty full name) or a word that is none of
// the three levels (shown in decimal); each is logged.
//
// Close stores the placement and both lists' column widths. Registered as a
// pop-up: the end of the session ends it with -2.
#include "ui/components/popups/registered_popup.h"
#include "ui/components/resize/resize_dialog.h"

class CszListCtrl;
class vellumcrest_object_share_list_change;
class vellumcrest_user_info;

class CModifyShareListAuditDetailsDlg : public CResizeDialog, public RegisteredDialog
{
    Q_OBJECT

public:
    // The change and the snapshot outlive the dialog.
    CModifyShareListAuditDetailsDlg(const vellumcrest_object_share_list_change& change,
                                    const vellumcrest_user_info& users, QWidget* parent);
    ~CModifyShareListAuditDetailsDlg() override;

protected:
    void OnInitDialog() override;
    void OnCancel() override;

private:
    enum class Side { Additions, Removals };
    void FillList(CszListCtrl& list, Side side);

    const vellumcrest_object_share_list_change& change_;
    const vellumcrest_user_info& users_;
    CszListCtrl* added_;
    CszListCtrl* removed_;
};
