/*
 * Carries the pages' controls into the policy and reports changes to the sheet. Next, Finish and
 * OK run Validate first and go on to HarvestData only when it passes; that runs Validate again as
 * a fatal check and then calls the page's own HarvestControls. Commands of hooked controls and
 * corrections of the policy both end in SetPageModified, which ignores calls during
 * initialisation, so a correction waits in a flag until OnInitialised.
 */
#include "ui/security/policy_editor/office_options_property_page.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/dialogs/control_commands.h"
#include "ui/security/office_options.h"
#include "ui/security/policy_editor/office_options_dlg.h"

#include <cstdint>

namespace vc::security {

COfficeOptionsPropertyPage::COfficeOptionsPropertyPage(const QString& caption, COfficeOptionsDlg& sheet,
                                                       COfficeOptions& policy)
    : SettingsPage(caption, kInitialisedEvent), sheet_(sheet), policy_(policy)
{}

void COfficeOptionsPropertyPage::HarvestData()
{
    VC_CHECK(Validate(), "COfficeOptionsPropertyPage::HarvestData");
    HarvestControls();
}

void COfficeOptionsPropertyPage::SetPageModified(bool modified)
{
    // The sheet hears only of a change of the flag, so a second command on a page already modified
    // does nothing.
    if (IsInitialising() || page_modified_ == modified)
        return;
    page_modified_ = modified;
    sheet_.MarkChanged();
}

bool COfficeOptionsPropertyPage::OnSetActive()
{
    if (IsWizardMode())
        sheet_.SetWizardPageActive(*this, WizardStep());
    return true;
}

bool COfficeOptionsPropertyPage::OnKillActive()
{
    return Validate();
}

int COfficeOptionsPropertyPage::OnWizardNext()
{
    if (!Validate())
        return kStayOnPage;
    HarvestData();
    return 0;
}

bool COfficeOptionsPropertyPage::OnWizardFinish()
{
    if (!Validate())
        return false;
    HarvestData();
    return true;
}

void COfficeOptionsPropertyPage::OnOK()
{
    if (Validate())
        HarvestData();
}

void COfficeOptionsPropertyPage::NoteCorrection(const char* function, const char* what)
{
    LogMessageFormat("%s: %s", function, what);
    ModifiedOnceInitialised();
}

void COfficeOptionsPropertyPage::ModifyOnCommand(QWidget* control)
{
    OnControlCommand(control, this, [this] { SetPageModified(true); });
}

bool COfficeOptionsPropertyPage::IsWizardMode() const
{
    return sheet_.IsWizardMode();
}

void COfficeOptionsPropertyPage::OnInitialised()
{
    // Relies on IsInitialising being false by now; otherwise SetPageModified would return early
    // and the correction, its flag already cleared, would be lost.
    if (modified_once_initialised_) {
        modified_once_initialised_ = false;
        SetPageModified(true);
    }
}

template <typename T> void AssignPolicyValue(COfficeOptions& policy, T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    policy.SetModified(true);
}

// The template body is visible only in this file, so a policy field of another type needs its own
// line here or its caller fails to link.
template void AssignPolicyValue<bool>(COfficeOptions&, bool&, const bool&);
template void AssignPolicyValue<std::int32_t>(COfficeOptions&, std::int32_t&, const std::int32_t&);

} // namespace vc::security
