#pragma once
// "Vellumcrest - Untrusted Users": raised by an operation about to share
// with, send to or disclose to users whose keys the signed-in user does not
// trust. It lists those users (flat at first) and lets the user sign their
// keys, remove them from the operation's share list when the caller allows
// it, ignore the risk, or cancel. It works on copies: a working share list
// and a working snapshot of clones of the caller's users, where signatures
// and the trust they bring apply. Only OK (or Ignore confirmed) hands the
// signatures to the caller and replaces the caller's share list with the
// working one; Cancel and the end of the session discard both. OK is
// enabled once no untrusted user is left in the working list.
//
// A share list may name users the snapshot lacks (written by others, not yet
// synchronised): they count as untrusted and are not shown; "Remove &All"
// removes them. The dialog opens (with an empty tree) when only they are
// untrusted. A share list that is not untrusted at all is the caller's
// broken invariant (fatal). Placement "Key Signing On Demand Dialog" under
// "Dialog Settings". Registered as a pop-up: the end of the session ends it
// with -2.
#include "ui/components/popups/registered_popup.h"
#include "ui/components/resize/resize_dialog.h"
#include "ui/components/treelist/list_view_defs.h"
#include "ui/shell/ports/security_dialogs.h"

#include <memory>
#include <string>
#include <vector>

class CUsersTreeCtrl;
class QCheckBox;
class QLabel;
class QPushButton;
class vellumcrest_object_share_list;
class vellumcrest_user_info;

namespace vc::security {

class SecuritySession;

class CKeySigningOnDemandDialog : public CResizeDialog, public RegisteredDialog, public SECListNotifyTarget
{
    Q_OBJECT

public:
    // Session, snapshot, share list, signature list and removed names (which
    // may be null) outlive the dialog; the caller's snapshot is not changed.
    CKeySigningOnDemandDialog(SecuritySession& session, const vellumcrest_user_info& users,
                              bool removal_allowed, vellumcrest_object_share_list& share_list,
                              vc::shell::KeySignatures& signatures, QWidget* parent,
                              std::vector<std::string>* removed_names = nullptr);
    ~CKeySigningOnDemandDialog() override;

    CUsersTreeCtrl& Tree() const { return *tree_; }
    // The explanation above the tree.
    const QLabel& Prompt() const { return *prompt_; }
    const vellumcrest_object_share_list& WorkingShareList() const { return *working_share_list_; }
    const vc::shell::KeySignatures& OwnSignatures() const { return own_signatures_; }

    std::intptr_t OnListNotify(int control_id, NMHDR& record) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void BuildControls();
    void SelectFirstUser();
    void UpdateUserButtons();
    void OnFlatList();
    void OnSignKey();
    void OnRemove();
    void OnRemoveAll();
    void OnIgnore();
    // Hands the signatures and the working share list to the caller and ends with OK.
    void HandOver();
    void NoteRemoved(const std::string& name);
    bool StillUntrusted() const;
    void SavePlacement();

    SecuritySession& session_;
    const vellumcrest_user_info& users_;
    bool removal_allowed_;
    vellumcrest_object_share_list& share_list_;
    std::unique_ptr<vellumcrest_object_share_list> working_share_list_;
    std::unique_ptr<vellumcrest_user_info> working_users_;
    // The working snapshot's untrusted users, borrowed: forgotten, not deleted.
    std::unique_ptr<vellumcrest_user_info> untrusted_users_;
    vc::shell::KeySignatures& signatures_;
    vc::shell::KeySignatures own_signatures_;
    std::vector<std::string>* removed_names_;
    std::vector<std::string> own_removed_names_;
    QLabel* prompt_ = nullptr;
    CUsersTreeCtrl* tree_ = nullptr;
    QCheckBox* flat_list_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* remove_all_ = nullptr;
    QPushButton* details_ = nullptr;
    QPushButton* fingerprint_ = nullptr;
    QPushButton* sign_key_ = nullptr;
};

} // namespace vc::security
