#pragma once
// The program's session dialogs: the connect dialog on the window's profile,
// the two version dialogs on the engine and the warnings through the
// central interface, all owned by the main window.
#include "ui/shell/connect/connect_dlg.h"
#include "ui/shell/frame/frame_session_dialogs.h"

class QWidget;

namespace vc::shell {

class CentralInterface;
class EnginePort;

class QtFrameSessionDialogs : public FrameSessionDialogs
{
public:
    QtFrameSessionDialogs(QWidget* window, EnginePort& engine, CentralInterface& central,
                          ConnectDlgServices connect_services);

    int RunConnectDialog(connection_parameters& profile) override;
    int RunInvalidVersionDialog() override;
    int RunUpdateVersionDialog() override;
    void ShowWarning(int kind) override;

private:
    QWidget* window_;
    EnginePort& engine_;
    CentralInterface& central_;
    ConnectDlgServices connect_services_;
};

} // namespace vc::shell
