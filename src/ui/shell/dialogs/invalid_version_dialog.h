#pragma once
// Tells the user that the server does not accept this client's protocol and
// offers the update. Not registered: it belongs to a connection that failed.
// IDOK after the update location opened, IDCANCEL otherwise.
#include "ui/shell/dialogs/version_dialog_base.h"

class InvalidVersionDialog : public VersionDialogBase
{
    Q_OBJECT

public:
    InvalidVersionDialog(QWidget* parent, vc::shell::EnginePort& engine);

protected:
    void OnInitDialog() override;
};
