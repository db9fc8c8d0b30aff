/*
 * Adds an Ignore Update button to the shared version dialog and remembers the ignored version in
 * the profile. Opening reads the server's numbers first, since both the comparison and the stored
 * value come from server().
 */
#include "ui/shell/dialogs/update_version_dialog.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/profile/profile.h"

#include <QPushButton>

namespace {

const QString kSection = QStringLiteral("Warnings");
const QString kLatestClientVersion = QStringLiteral("Latest Client Version");

} // namespace

UpdateVersionDialog::UpdateVersionDialog(vc::shell::EnginePort& engine, QWidget* parent)
    : VersionDialogBase(
          engine, parent, tr("Vellumcrest - Update Available"),
          tr("There is a new version of the Vellumcrest client available.  You can update now if "
             "you wish.  When the update completes, restart Vellumcrest."),
          tr("Remind Me Later")),
      RegisteredDialog(this, true)
{
    auto* ignore = new QPushButton(tr("Ignore Update"), this);
    SetControlId(ignore, kIdIgnoreUpdate);
    connect(ignore, &QPushButton::clicked, this, [this] { OnIgnoreUpdate(); });
    AddButton(ignore);
}

void UpdateVersionDialog::OnInitDialog()
{
    ReadServerInfo();
    // The default 0 differs from the -1 that server() holds while the engine has answered nothing,
    // so with neither a stored nor a received version the dialog does not end here.
    if (Profile().GetProfileInt(kSection, kLatestClientVersion, 0) == server().latest_client_version) {
        EndDialog(kIdCancel);
        return;
    }
    FillControls();
}

void UpdateVersionDialog::OnIgnoreUpdate()
{
    Profile().WriteProfileInt(kSection, kLatestClientVersion, server().latest_client_version);
    EndDialog(kIdCancel);
}
