/*
 * Runs each session dialog as a local object parented to the main window: it is built for the
 * call, run modally, and gone when its result is returned. Warnings go to the central interface
 * instead.
 */
#include "ui/shell/frame/qt_frame_session_dialogs.h"

#include "ui/shell/central/central_interface.h"
#include "ui/shell/dialogs/invalid_version_dialog.h"
#include "ui/shell/dialogs/update_version_dialog.h"

#include <utility>

namespace vc::shell {

QtFrameSessionDialogs::QtFrameSessionDialogs(QWidget* window, EnginePort& engine, CentralInterface& central,
                                             ConnectDlgServices connect_services)
    : window_(window), engine_(engine), central_(central), connect_services_(std::move(connect_services))
{}

int QtFrameSessionDialogs::RunConnectDialog(connection_parameters& profile)
{
    // The dialog gets the address of the caller's profile, not a copy, so the profile must outlive
    // the modal run.
    CConnectDlg dialog(&profile, connect_services_, window_);
    return dialog.DoModal();
}

int QtFrameSessionDialogs::RunInvalidVersionDialog()
{
    InvalidVersionDialog dialog(window_, engine_);
    return dialog.DoModal();
}

int QtFrameSessionDialogs::RunUpdateVersionDialog()
{
    UpdateVersionDialog dialog(engine_, window_);
    return dialog.DoModal();
}

void QtFrameSessionDialogs::ShowWarning(int kind)
{
    central_.DoWarning(kind, window_);
}

} // namespace vc::shell
