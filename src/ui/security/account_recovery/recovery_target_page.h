#pragma once
// The first page that the account-recovery wizards share: a prompt above the
// users tree (no permission column, no check marks) of the candidates, and
// "Show flat list" below. Next is offered only on a user; it makes that user
// the target. The tree is disabled without any candidate.
#include "ui/components/dialogs/property_page.h"
#include "ui/components/treelist/list_view_defs.h"

#include <QString>

#include <memory>

class CUsersTreeCtrl;
class QCheckBox;
class vellumcrest_user_info;

namespace vc::security {

class SecuritySession;

class RecoveryTargetPage : public PropertyPage, public SECListNotifyTarget
{
    Q_OBJECT

public:
    // Whether the candidates own their records or borrow the snapshot's.
    enum class CandidateRecords { kOwned, kBorrowed };

    ~RecoveryTargetPage() override;

    CUsersTreeCtrl& Tree() const { return *tree_; }
    QCheckBox& FlatList() const { return *flat_list_; }
    int CandidateCount() const;

    bool OnSetActive() override;
    int OnWizardNext() override;
    std::intptr_t OnListNotify(int control_id, NMHDR& record) override;

protected:
    // Session and target name outlive the page.
    RecoveryTargetPage(const QString& title, SecuritySession& session, QString& target_name,
                       CandidateRecords records);

    // The caller fills these before the page is shown.
    vellumcrest_user_info& Candidates() { return *candidates_; }
    SecuritySession& Session() const { return session_; }

    // Lays out the prompt, the tree and the flat-list box; once, from the constructor.
    void BuildTargetTree(const QString& prompt);

    void OnInitDialog() override;

private:
    void SetButtons();

    SecuritySession& session_;
    QString& target_name_;
    const CandidateRecords records_;
    std::unique_ptr<vellumcrest_user_info> candidates_;
    CUsersTreeCtrl* tree_ = nullptr;
    QCheckBox* flat_list_ = nullptr;
};

} // namespace vc::security
