/*
 * Decides whether a warning appears, shows it and stores the user's choice. DoModal weighs the
 * kind's show flag against the policy and either returns early or runs the base dialog, where
 * OnInitDialog fills the controls and OnOK saves the answer. UserOptionOf links the two ends: the
 * option that DoModal reads for a kind is the one OnOK writes.
 */
#include "ui/components/warnings/warning_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/session_ports/central_interface.h"
#include "ui/components/warnings/warning_kinds.h"

#include <QCheckBox>

#include <optional>
#include <string>

namespace {

// The user option that holds the kind's show flag; none for the kinds the
// user cannot hide.
std::optional<WarningShowFlag> UserOptionOf(int kind)
{
    // No option can mean a kind that is always shown, the login warning or a kind this dialog does
    // not handle; the callers tell these apart.
    switch (kind) {
    case kWarningEdit:
        return WarningShowFlag::Edit;
    case kWarningView:
        return WarningShowFlag::View;
    case kWarningImport:
        return WarningShowFlag::Import;
    case kWarningExport:
        return WarningShowFlag::Export;
    case kWarningWork:
        return WarningShowFlag::Work;
    case kWarningSecureDelete:
        return WarningShowFlag::SecureDelete;
    case kWarningKeyTrust:
        return WarningShowFlag::KeyTrustLevel;
    case kWarningEmail:
        return WarningShowFlag::Email;
    default:
        return std::nullopt;
    }
}

bool AlwaysShown(int kind)
{
    // Relies on kinds 6 to 9 being consecutive: a kind inserted between them would count as always
    // shown too.
    return kind >= kWarningTrustList && kind <= kWarningAccountRecoveryThreshold;
}

} // namespace

CWarningDlg::CWarningDlg(CCentralInterface& central, int kind, QWidget* parent)
    : WarningDialogBase(kind, parent), central_(central)
{}

int CWarningDlg::DoModal()
{
    const COfficeOptions& policy = central_.GetOfficeOptions();
    bool show = true;
    if (const auto option = UserOptionOf(kind()))
        show = central_.GetUserOptions().GetShowWarning(*option);
    else if (kind() == kWarningLogin)
        show = policy.GetDisplayLoginWarning();
    else if (!AlwaysShown(kind()))
        VC_FATAL_TEXT("CWarningDlg::DoModal", "unknown warning kind");

    // A flag that is off counts only while the policy allows suppression. An edit warning the user
    // has hidden therefore returns 3 under such a policy, but opens again under one that forbids
    // it.
    if (policy.GetAllowSuppression() && !show)
        return kWarningSuppressed;
    // The qualified name is needed, as a plain DoModal() would call this method again without end.
    return Dialog::DoModal();
}

void CWarningDlg::OnInitDialog()
{
    const COfficeOptions& policy = central_.GetOfficeOptions();
    std::string text;
    policy.GetWarningText(kind(), text);
    ShowKind(text);

    DoNotShowAgainBox().setEnabled(central_.CanChangeOptions());
    // Comes after setEnabled because HideBox also disables the box; in the other order a hidden
    // box could be enabled again.
    if (!policy.GetAllowSuppression() || AlwaysShown(kind()) || kind() == kWarningLogin)
        HideBox();
}

void CWarningDlg::OnOK()
{
    if (central_.GetOfficeOptions().GetAllowSuppression()) {
        // A ticked box stores false, which the next DoModal for this kind reads. The login warning
        // passes without a write, since its flag belongs to the policy.
        if (const auto option = UserOptionOf(kind()))
            central_.GetUserOptions().SetShowWarning(*option, !DoNotShowAgainBox().isChecked());
        else if (!AlwaysShown(kind()) && kind() != kWarningLogin)
            VC_FATAL_TEXT("CWarningDlg::OnOK", "unknown warning kind");
    }
    EndDialog(kIdOk);
}
