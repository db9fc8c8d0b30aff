/*
 * Keeps the time of the last user input and carries a lockout from its start to its end.
 * OnIdleCheckTimer compares that time with the idle period and calls Lockout, which switches the
 * views, sets locked_out_ and then stays in the dialog's modal loop. Calls that come in meanwhile
 * see the state through locked_out_ and lockout_dialog_. The dialog's result decides whether the
 * session resumes, disconnects, closes or is left alone.
 */
#include "ui/shell/lockout/main_frame_lockout.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/ports/clock.h"
#include "ui/shell/connect/connection_parameters.h"
#include "ui/shell/frame/frame_window_port.h"
#include "ui/shell/frame/main_frame_session.h"
#include "ui/shell/lockout/lockout_dialog.h"
#include "ui/shell/lockout/lockout_period.h"
#include "ui/shell/ports/chat_area.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/ports/messages_area.h"

namespace vc::shell {
namespace {

const QString kAwayStatus = QStringLiteral("Away");
const QString kLockedText = QStringLiteral("Session locked out");
const QString kResumedText = QStringLiteral("Lockout session resumed");
const QString kIncorrectText = QStringLiteral("Lockout password incorrect");

} // namespace

CMainFrameLockout::CMainFrameLockout(const MainFrameLockoutPorts& ports)
    : ports_(ports), last_activity_(ports.clock.Now())
{}

CMainFrameLockout::~CMainFrameLockout() = default;

void CMainFrameLockout::ProcessMessageForLockout(const QEvent& event)
{
    if (activity_.IsUserActivity(event))
        last_activity_ = ports_.clock.Now();
}

void CMainFrameLockout::OnIdleCheckTimer()
{
    if (!ports_.frame.HasUserData())
        return;
    const std::optional<std::uint32_t> minutes =
        IdleLockoutMinutes(ports_.frame.GetUserOptions(), ports_.frame.GetOfficeOptions());
    if (ports_.profile.remember_password || ports_.frame.Popups().size() != 0 ||
        ports_.frame.IsNetworkBusy() || locked_out_ || !minutes.has_value())
        return;
    // The clock is in seconds, the period in minutes: last activity at 1000 with 10 minutes locks
    // from 1600 on. Widening before the multiplication keeps a large number of minutes from
    // wrapping at 32 bits.
    if (last_activity_ + static_cast<std::int64_t>(*minutes) * 60 <= ports_.clock.Now())
        Lockout();
}

void CMainFrameLockout::Lockout()
{
    if (ports_.frame.IsOnline(true))
        ports_.session.SetUserStatus(kAwayStatus, true);
    SetLockoutViews(true);
    // Shown before locked_out_ is set, because StatusMessageReachesStatusBar turns this text away
    // for a locked session.
    ports_.frame.ShowStatusMessage(kLockedText, {});
    locked_out_ = true;

    int result = kIdCancel;
    {
        LockoutDialog dialog(ports_.dialog_parent, ports_.frame, ports_.window, ports_.engine,
                             ports_.documents, ports_.profile.user_name, ports_.profile.office_name,
                             {ports_.prompter, ports_.waits, ports_.dialog_timer});
        // Points to a local object, so it is set only for the modal loop and cleared before the
        // dialog goes; RestoreLockoutDialog relies on null meaning that no dialog is up.
        lockout_dialog_ = &dialog;
        result = dialog.DoModal();
        lockout_dialog_ = nullptr;
    }

    switch (result) {
    case kKilledResult:
        ports_.session.DoClose();
        break;
    case LockoutDialog::kQuitResult:
        // The session may have ended while the dialog was closing or asking, and then there is
        // nothing to disconnect.
        if (EngineRunsSession())
            ports_.frame.Disconnect(true);
        break;
    case kIdOk:
        if (ports_.frame.IsOnline(true)) {
            // A copy: setting the status overwrites the previous one it is read from.
            const QString previous = ports_.session.PreviousUserStatus();
            ports_.session.SetUserStatus(previous, true);
        }
        SetLockoutViews(false);
        break;
    // A session that has ended comes here with kIdCancel. Only the kIdOk branch switches the
    // lockout views back.
    default:
        break;
    }
    // Cleared before the resumed message below, which the status bar would otherwise not get.
    locked_out_ = false;

    if (result == kIdOk) {
        ports_.frame.ShowStatusMessage(kResumedText, {});
        // A minimised window is restored only if it could be brought to the foreground.
        if (ports_.window.BringToForeground() && ports_.window.IsMinimized())
            ports_.window.RestoreWindow();
    }
}

bool CMainFrameLockout::RestoreLockoutDialog()
{
    if (lockout_dialog_ == nullptr)
        return false;
    // The main window comes back first, so that the dialog is raised last and ends up in front of
    // it.
    ports_.window.RestoreWindow();
    lockout_dialog_->ShowAgain();
    return true;
}

bool CMainFrameLockout::EngineRunsSession() const
{
    const std::int32_t state = ports_.engine.get_state();
    return state == EnginePort::kOnline || state == EnginePort::kOffline;
}

void CMainFrameLockout::SetLockoutViews(bool locked_out)
{
    ports_.window.ShowLockoutView(locked_out);
    ports_.messages.SetLockout(locked_out);
    ports_.chat.SetLockout(locked_out);
}

bool StatusMessageReachesStatusBar(bool locked_out, const QString& text)
{
    return !locked_out || text == kIncorrectText;
}

} // namespace vc::shell
