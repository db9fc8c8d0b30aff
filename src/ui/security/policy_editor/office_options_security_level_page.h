#pragma once
// The first page of the policy wizard while the office has no security
// level: the root security officer chooses the level once for the life of
// the office. AES-128 is selected when the page opens, whatever the policy
// holds; Next needs one of the three chosen.
#include "ui/security/policy_editor/office_options_property_page.h"

class QRadioButton;

namespace vc::security {

class COfficeOptionsSecurityLevelPage : public COfficeOptionsPropertyPage
{
    Q_OBJECT

public:
    // Sheet and policy outlive the page.
    COfficeOptionsSecurityLevelPage(COfficeOptionsDlg& sheet, COfficeOptions& policy);
    ~COfficeOptionsSecurityLevelPage() override;

    bool Validate() override;

protected:
    void OnInitDialog() override;
    void HarvestControls() override;
    QString WizardStep() const override;

private:
    // 0, 1 or 2; -1 when none is selected.
    int SelectedLevel() const;

    QRadioButton* levels_[3];
};

} // namespace vc::security
