#pragma once
// The keys page of the policy editor ("Key Policy"): key expiry, password
// reset with its suggested questions, and account recovery with the number
// of agents and the default recovery agents.
//
// The default agents are looked up in the office's users snapshot when the
// page opens: a disabled user, one without a valid key, or a name the
// snapshot does not hold (the office's data names it) is left out, with one
// notice however many are, and the shortened list counts as a modification.
// A threshold above the total (never written by the editor) opens as the
// total. An optional password-reset or account-recovery mode (2) shows its
// box unticked and is stored again unless the officer changed that box. The
// questions' texts are edited in place; the end of an edit goes through
// OnEndLabelEditQuestionsList, which refuses empty texts and texts another
// row already has.
#include "ui/security/policy_editor/office_options_property_page.h"

#include <optional>
#include <string>
#include <vector>

class CszListCtrl;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class vellumcrest_user_info;

namespace vc::security {

class SecuritySession;

class COfficeOptionsKeyPage : public COfficeOptionsPropertyPage
{
    Q_OBJECT

public:
    // Sheet, policy and session outlive the page.
    COfficeOptionsKeyPage(COfficeOptionsDlg& sheet, COfficeOptions& policy, SecuritySession& session);
    ~COfficeOptionsKeyPage() override;

    bool Validate() override;

    // The end of editing a question's text: no text for an edit that was
    // cancelled. Answers whether the row took the text; the row and column
    // must exist.
    bool OnEndLabelEditQuestionsList(int row, int column, const std::optional<QString>& text);
    // Editing a question's text may begin.
    bool CanEditQuestions() const;
    // The list holds exactly the built-in questions because of Reset All.
    bool UsesDefaultQuestions() const { return defaults_; }

protected:
    void OnInitDialog() override;
    void HarvestControls() override;
    QString WizardStep() const override;

private:
    void BuildControls();
    void FillAgents();
    void AddAgentRow(const std::string& name, const std::string& full_name, bool officer);
    std::vector<std::string> QuestionTexts() const;
    std::vector<std::string> AgentNames() const;
    void UpdateQuestionControls();
    void UpdateRecoveryControls();
    void OnKeyExpiry();
    void OnEnablePasswordReset();
    void OnAddQuestion();
    void OnEditQuestion();
    void OnRemoveQuestion();
    void OnResetQuestions();
    void OnEnableAccountRecovery();
    void OnTotalChanged();
    void OnChooseAgents();

    SecuritySession& session_;
    bool defaults_ = false;
    // The officer clicked the box: an optional mode (2), which both boxes
    // show unticked, then follows the box.
    bool password_reset_changed_ = false;
    bool account_recovery_changed_ = false;
    QCheckBox* key_expiry_;
    QLineEdit* expiry_months_;
    QCheckBox* password_reset_;
    CszListCtrl* questions_;
    QPushButton* add_question_;
    QPushButton* edit_question_;
    QPushButton* remove_question_;
    QPushButton* reset_questions_;
    QCheckBox* account_recovery_;
    QSpinBox* total_;
    QSpinBox* threshold_;
    CszListCtrl* agents_;
    QPushButton* choose_agents_;
};

} // namespace vc::security
