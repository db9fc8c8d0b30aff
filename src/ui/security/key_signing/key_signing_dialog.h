#pragma once
// "Vellumcrest - Key Signing": every user of the office in the users tree
// with the trust in their keys, where the signed-in user signs keys one by
// one after comparing fingerprints. The signatures go into the caller's list
// (one per signed user, the later replacing the earlier) whatever the
// result; the caller sends them on OK and deletes them otherwise. The first
// signature appends "*" to the title and enables OK; Cancel after it asks
// before discarding. The window is resizable and keeps its placement as "Key
// Signing Dialog" under "Dialog Settings". Registered as a pop-up: the end of
// the session ends it with -2.
//
// It holds a web-of-trust diagram that it neither shows nor fills: a place
// for a future view of the signatures.
#include "ui/components/popups/registered_popup.h"
#include "ui/components/resize/resize_dialog.h"
#include "ui/components/treelist/list_view_defs.h"
#include "ui/security/web_of_trust/web_of_trust_diagram.h"
#include "ui/shell/ports/security_dialogs.h"

#include <QString>

class CUsersTreeCtrl;
class QCheckBox;
class QLabel;
class QPushButton;
class vellumcrest_user_info;

namespace vc::security {

class SecuritySession;

class CKeySigningDialog : public CResizeDialog, public RegisteredDialog, public SECListNotifyTarget
{
    Q_OBJECT

public:
    // Snapshot, session and list outlive the dialog; signatures change the
    // snapshot's records and trust.
    CKeySigningDialog(vellumcrest_user_info& users, SecuritySession& session, const QString& user_name,
                      const QString& office_name, vc::shell::KeySignatures& signatures, QWidget* parent);
    ~CKeySigningDialog() override;

    CUsersTreeCtrl& Tree() const { return *tree_; }
    // The explanation above the tree.
    const QLabel& Prompt() const { return *prompt_; }
    bool IsChanged() const { return changed_; }

    std::intptr_t OnListNotify(int control_id, NMHDR& record) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void BuildControls();
    void UpdateUserButtons();
    void OnFlatList();
    void OnSignKey();
    void SavePlacement();

    bool changed_ = false;
    CWebOfTrustDiagram diagram_;
    QLabel* prompt_ = nullptr;
    CUsersTreeCtrl* tree_ = nullptr;
    QCheckBox* flat_list_ = nullptr;
    vellumcrest_user_info& users_;
    SecuritySession& session_;
    QString user_name_;
    QString office_name_;
    vc::shell::KeySignatures& signatures_;
    QPushButton* ok_ = nullptr;
    QPushButton* details_ = nullptr;
    QPushButton* fingerprint_ = nullptr;
    QPushButton* sign_key_ = nullptr;
};

} // namespace vc::security
