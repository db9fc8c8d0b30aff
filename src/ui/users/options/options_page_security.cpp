/*
 * Shows the lockout and warning settings under the limits of the office policy and writes them
 * back on OK. FillControls applies the policy to what is displayed, Validate holds the minutes to
 * the same maximum, and OnOK stores the controls as they stand without looking at the policy
 * again. OnOK therefore relies on Validate having passed first.
 */
#include "ui/users/options/options_page_security.h"

#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/office_options.h"
#include "ui/security/policy_editor/policy_editor_controls.h"
#include "ui/shell/options/user_options.h"
#include "ui/users/options/options_ids.h"
#include "ui/users/options/options_tab_dlg.h"

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>

namespace vc::users {

namespace {

// The position of a box in warnings_ is also its flag value, so the order of the enum decides
// which label, id and stored setting belong together.
WarningShowFlag FlagAt(std::size_t index)
{
    return static_cast<WarningShowFlag>(index);
}

} // namespace

COptionsPageSecurity::COptionsPageSecurity(COptionsTabDlg& sheet, COptions& options)
    : COptionsPropertyPage(QString::fromLatin1(kSecurityTab), sheet, options)
{
    using namespace vc::security;
    AddGroup(this, QStringLiteral("Inactivity"), QRect(10, 4, 405, 52));
    idle_lockout_ =
        AddCheckBox(this, kIdInactivityTimeout, QStringLiteral("Inactivity Timeout"), QRect(20, 24, 160, 22));
    idle_minutes_ = AddDigitsField(this, kIdInactivityMinutes, QRect(185, 24, 50, 22));
    AddCaption(this, QStringLiteral("minutes."), QRect(240, 24, 80, 22));
    ReportOnCommand(idle_lockout_);
    ReportOnCommand(idle_minutes_);

    AddGroup(this, QStringLiteral("Warnings"), QRect(10, 62, 405, 110));
    for (std::size_t index = 0; index < warnings_.size(); ++index) {
        const int column = static_cast<int>(index % 2);
        const int line = static_cast<int>(index / 2);
        warnings_[index] = AddCheckBox(this, kIdWarningBoxes[index],
                                       QString::fromLatin1(WarningShowFlagLabel(FlagAt(index))),
                                       QRect(20 + column * 195, 82 + line * 22, 190, 22));
        ReportOnCommand(warnings_[index]);
    }
    resize(425, 180);
}

COptionsPageSecurity::~COptionsPageSecurity() = default;

void COptionsPageSecurity::FillControls()
{
    const COfficeOptions& policy = OwnerSheet().Policy();
    const COptions::StoredItems& items = Options().Items();
    // A maximum of zero or less means that the policy sets no limit, and the stored values are
    // shown as they are.
    if (policy.InactivityTimeoutMaximum <= 0) {
        idle_lockout_->setChecked(items.idle_lockout);
        idle_minutes_->setText(QString::number(items.idle_minutes));
    } else {
        idle_lockout_->setChecked(true);
        idle_lockout_->setEnabled(false);
        // The cast is sound because this branch has a positive maximum, and std::min needs both
        // arguments of one type. With a maximum of 30, a stored 45 is shown as 30 and a stored 10
        // stays 10.
        const auto maximum = static_cast<std::uint32_t>(policy.InactivityTimeoutMaximum);
        idle_minutes_->setText(QString::number(std::min(items.idle_minutes, maximum)));
    }
    for (std::size_t index = 0; index < warnings_.size(); ++index) {
        if (!policy.AllowWarningSuppression) {
            warnings_[index]->setChecked(true);
            warnings_[index]->setEnabled(false);
        } else {
            // Reads each flag through GetShowWarning, the counterpart of the SetShowWarning call
            // in OnOK.
            warnings_[index]->setChecked(Options().GetShowWarning(FlagAt(index)));
        }
    }
}

// Checks the minutes whether or not the lockout box is ticked. Text without leading digits reads
// as 0 and fails in both cases; with a maximum of 30, 31 fails as well.
bool COptionsPageSecurity::Validate()
{
    const int maximum = OwnerSheet().Policy().InactivityTimeoutMaximum;
    const int minutes = ReadDecimal(idle_minutes_->text());
    const QString title = QStringLiteral("Invalid Inactivity Minutes");
    if (maximum <= 0 && minutes <= 0) {
        WarnAtControl(
            idle_minutes_, title,
            QStringLiteral("You must enter a valid count value for inactivity timeout minutes.\nPlease "
                           "enter a value greater than 1."));
        return false;
    }
    if (maximum > 0 && (minutes <= 0 || minutes > maximum)) {
        WarnAtControl(
            idle_minutes_, title,
            QStringLiteral("You must enter a valid count value for inactivity timeout minutes.\nPlease "
                           "enter a value between 1 and %1.")
                .arg(maximum));
        return false;
    }
    return true;
}

void COptionsPageSecurity::OnOK()
{
    COptions& options = Options();
    options.SetItem(&COptions::StoredItems::idle_lockout, idle_lockout_->isChecked());
    // The conversion to unsigned depends on Validate having refused values below 1; a negative
    // number would turn into a huge one.
    options.SetItem(&COptions::StoredItems::idle_minutes,
                    static_cast<std::uint32_t>(ReadDecimal(idle_minutes_->text())));
    for (std::size_t index = 0; index < warnings_.size(); ++index)
        options.SetShowWarning(FlagAt(index), warnings_[index]->isChecked());
}

} // namespace vc::users
