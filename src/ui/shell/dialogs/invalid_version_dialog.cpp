/*
 * Supplies the title, explanation and closing button's label for a server that refuses this
 * client, and leaves the rest to VersionDialogBase.
 */
#include "ui/shell/dialogs/invalid_version_dialog.h"

InvalidVersionDialog::InvalidVersionDialog(QWidget* parent, vc::shell::EnginePort& engine)
    : VersionDialogBase(
          engine, parent, tr("Vellumcrest - Invalid Version"),
          tr("This version of the Vellumcrest client is not compatible with the specified "
             "server.  You must update your client if you want to connect to this server.  When "
             "the update completes, restart Vellumcrest."),
          tr("Cancel"))
{}

void InvalidVersionDialog::OnInitDialog()
{
    // Runs when the dialog opens, not in the constructor, and before the controls are filled.
    ReadServerInfo();
    FillControls();
}
