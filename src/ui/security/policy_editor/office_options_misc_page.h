#pragma once
// The miscellaneous page of the policy editor ("Miscellaneous"): the secure
// delete procedure and its repetitions, the forced inactivity lockout, the
// feature and command flags, and the twenty custom texts (warnings, read-me
// texts and the two welcome texts) with Import, Export, View and Reset.
//
// Imports and resets write the text into the policy being edited at once
// (the texts are not harvested): when the sheet is cancelled the caller
// discards the copy, and those changes with it. "Unsafe Path Warning" and
// "Remember Password Warning" cannot be customised; they can be exported.
//
// A policy from the office that the editor would never write opens on the
// nearest valid state (an unknown procedure: "Pseudorandom Data";
// repetitions outside 1 to 50 and minutes above 120: the nearest bound; a
// negative timeout: not forced), with a trace-log line, and counts as a
// modification.
#include "ui/security/policy_editor/office_options_property_page.h"

#include <array>

class CszListCtrl;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vc::security {

class SecuritySession;

class COfficeOptionsMiscPage : public COfficeOptionsPropertyPage
{
    Q_OBJECT

public:
    static constexpr int kTextRowCount = 20;

    // Sheet, policy and session outlive the page.
    COfficeOptionsMiscPage(COfficeOptionsDlg& sheet, COfficeOptions& policy, SecuritySession& session);
    ~COfficeOptionsMiscPage() override;

    bool Validate() override;

    // Fills the "Custom" column of every row, then EnableButtons.
    void RefreshCustomWarningsStatus();
    // The buttons' states for the selected row.
    void EnableButtons();
    void OnImportWarning();
    void OnExportWarning();
    void OnViewWarning();
    void OnResetWarning();

protected:
    void OnInitDialog() override;
    void HarvestControls() override;
    QString WizardStep() const override;

private:
    void BuildControls();
    void OnForceInactivityTimeout();
    // The text type of the selected row, or -1.
    int SelectedType() const;
    bool IsCustom(int type) const;

    SecuritySession& session_;
    QComboBox* procedure_;
    QLineEdit* iterations_;
    QCheckBox* force_timeout_;
    QLineEdit* timeout_minutes_;
    std::array<QCheckBox*, 11> flags_{};
    CszListCtrl* texts_;
    QPushButton* import_;
    QPushButton* export_;
    QPushButton* view_;
    QPushButton* reset_;
};

} // namespace vc::security
