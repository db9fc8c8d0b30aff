#pragma once
// "Vellumcrest - Account Recovery Enrollment": the user chooses exactly the
// policy's total number of other users as account-recovery agents; OK has
// the engine split the user's encryption master key among them with the
// policy's threshold, changing the caller's copy of the record in place.
// Agents whose keys the user does not trust go through key signing on
// demand first (none may be removed); the signatures made go to the caller.
//
// Reasons: 0 the user's own command (the current pass phrase is asked
// first, the selection is enabled at once), 1 required at login (a box
// explains; the selection waits for Read Me, and Enter opens Read Me until
// then). The record's own agents start checked; without them the policy's
// default agents (never the user) do, and then the choice counts as made.
// Names that are not among the candidates are left out with a log line.
//
// Results: 1 enrolled, 2 cancelled (record unchanged), -2 killed. Resizable;
// placement "Account Recovery Enrollment Dialog" under "Dialog Settings".
//
// Fatal: a reason other than 0 or 1, a check result other than 1, 2 or -2,
// and the initialisation's lock in the wrong state.
#include "ui/components/popups/registered_popup.h"
#include "ui/components/resize/resize_dialog.h"
#include "ui/components/treelist/list_view_defs.h"
#include "ui/shell/ports/security_dialogs.h"

#include <memory>

class CUsersTreeCtrl;
class QCheckBox;
class QLabel;
class QPushButton;
class vellumcrest_user;
class vellumcrest_user_info;

namespace vc::security {

class SecuritySession;

class AccountRecoveryEnrollmentDialog : public CResizeDialog,
                                        public RegisteredDialog,
                                        public SECListNotifyTarget
{
    Q_OBJECT

public:
    // Record, snapshot, session and signature list outlive the dialog; the
    // list is emptied now. The snapshot must hold another user than the
    // current one (HasCandidates).
    AccountRecoveryEnrollmentDialog(int reason, vellumcrest_user& user, SecuritySession& session,
                                    const vellumcrest_user_info& users, vc::shell::KeySignatures& signatures,
                                    QWidget* parent = nullptr);
    ~AccountRecoveryEnrollmentDialog() override;

    // Whether any user of the snapshot but the current one may be chosen.
    static bool HasCandidates(const vellumcrest_user_info& users, const QString& current_user_name);

    CUsersTreeCtrl& Tree() const { return *tree_; }
    bool IsModified() const { return modified_; }
    bool FieldsEnabled() const { return fields_enabled_; }
    bool DefaultsApplied() const { return defaults_applied_; }

    std::intptr_t OnListNotify(int control_id, NMHDR& record) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void customEvent(QEvent* event) override;

private:
    void BuildControls();
    void ApplyStartingAgents();
    // Applies the names (the user's own left out) that are candidates; answers how many.
    int ApplyAgents(const std::vector<std::string>& names, const char* source);
    void UpdateSelection();
    void UpdateShareList();
    void MarkModified();
    void OnReadMe();
    void OnFlatList();
    void OnSharesOnly();
    int CheckedCount() const;
    void SavePlacement();

    bool modified_ = false;
    bool locked_ = false;
    int reason_;
    vellumcrest_user& user_;
    SecuritySession& session_;
    const vellumcrest_user_info& users_;
    // Every user but the current one, borrowed from the caller's snapshot.
    std::unique_ptr<vellumcrest_user_info> candidates_;
    vc::shell::KeySignatures& signatures_;
    bool defaults_applied_ = false;
    bool fields_enabled_ = false;
    CUsersTreeCtrl* tree_ = nullptr;
    QCheckBox* flat_list_ = nullptr;
    QCheckBox* shares_only_ = nullptr;
    QLabel* attention_ = nullptr;
    QLabel* trust_icon_ = nullptr;
    QLabel* trust_text_ = nullptr;
    QLabel* count_text_ = nullptr;
    QLabel* count_icon_ = nullptr;
    QLabel* threshold_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* read_me_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* details_ = nullptr;
    QPushButton* fingerprint_ = nullptr;
};

} // namespace vc::security
