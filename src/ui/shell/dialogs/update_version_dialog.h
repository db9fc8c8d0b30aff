#pragma once
// Offers a newer client at login. Registered, so that it brings the main
// window forward and closes with the session (-2).
//
// The user can silence it for the announced version: "Ignore Update" stores
// the server's latest client version as "Warnings"/"Latest Client Version",
// and while the server announces that same version the dialog ends with
// IDCANCEL before anything shows. "Remind Me Later" ends with IDCANCEL;
// IDOK after the update location opened.
#include "ui/components/popups/registered_popup.h"
#include "ui/shell/dialogs/version_dialog_base.h"

class UpdateVersionDialog : public VersionDialogBase, public RegisteredDialog
{
    Q_OBJECT

public:
    UpdateVersionDialog(vc::shell::EnginePort& engine, QWidget* parent);

protected:
    void OnInitDialog() override;

private:
    void OnIgnoreUpdate();
};
