#pragma once
// The "Security" page: the inactivity lockout and its minutes, and the eight
// warnings the user may switch off. The office policy bounds both: with a
// maximum timeout the lockout is always on (its box ticked and disabled) and
// the minutes stay within 1 and the maximum; without warning suppression
// every warning box is ticked and disabled. A disabled ticked box is stored
// as ticked.
#include "ui/users/options/options_property_page.h"

#include <array>

class QCheckBox;
class QLineEdit;

namespace vc::users {

class COptionsPageSecurity : public COptionsPropertyPage
{
    Q_OBJECT

public:
    COptionsPageSecurity(COptionsTabDlg& sheet, COptions& options);
    ~COptionsPageSecurity() override;

    bool Validate() override;
    void OnOK() override;

protected:
    void FillControls() override;

private:
    QCheckBox* idle_lockout_;
    QLineEdit* idle_minutes_;
    std::array<QCheckBox*, 8> warnings_{};
};

} // namespace vc::users
