#pragma once
// The passwords page of the policy editor ("Password Policy"): pass-phrase
// expiry, the reuse rule with its window, the minimum length and the rule
// flags. The reuse rule stays on and locked while an expiry is set; "but
// allow phrases" is only open with the dictionary rule, and each keeps the
// state it had before it was locked. In wizard mode "Force users to upgrade
// existing passwords" is always on and not shown.
//
// A policy from the office that the editor would never write opens on the
// nearest valid state (an expiry without a reuse rule: the rule on with
// "Unlimited"; phrases without the dictionary rule: phrases off; a reuse
// window that is no choice: the next larger choice), with a trace-log line,
// and counts as a modification.
#include "ui/security/policy_editor/office_options_property_page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace vc::security {

class COfficeOptionsPassphrasePage : public COfficeOptionsPropertyPage
{
    Q_OBJECT

public:
    // Sheet and policy outlive the page.
    COfficeOptionsPassphrasePage(COfficeOptionsDlg& sheet, COfficeOptions& policy);
    ~COfficeOptionsPassphrasePage() override;

    bool Validate() override;

protected:
    void OnInitDialog() override;
    void HarvestControls() override;
    QString WizardStep() const override;

private:
    void BuildControls();
    int SelectedReuseValue() const;
    void OnPasswordExpiry();
    void OnDisallowReuse();
    void OnDisallowDictionaryWords();

    // The reuse window chosen before the expiry locked the rule, or -1.
    int remembered_reuse_ = -1;
    // "but allow phrases" before the dictionary rule was turned off.
    bool remembered_phrases_ = false;
    QCheckBox* expiry_;
    QLineEdit* expiry_days_;
    QCheckBox* reuse_;
    QComboBox* reuse_window_;
    QLineEdit* minimum_length_;
    QCheckBox* known_values_;
    QCheckBox* dictionary_;
    QCheckBox* phrases_;
    QCheckBox* quality_;
    QCheckBox* bidirectional_;
    QCheckBox* force_upgrade_;
    QLabel* force_upgrade_text_;
};

} // namespace vc::security
