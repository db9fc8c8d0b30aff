// Disconnecting and closing: the queued disconnect with its warnings, the
// disconnect itself, the window's close and the end of the desktop session.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/profile/profile.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/frame/main_frame_session.h"
#include "ui/shell/ports/chat_area.h"
#include "ui/shell/ports/documents_area.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

#include <memory>
#include <optional>

namespace vc::shell {
namespace {

const QString kWarningCaption = QStringLiteral("Vellumcrest - Disconnect Warning");
const QString kSettingsSection = QStringLiteral("Main Window Settings");
const QString kBarsSection = QStringLiteral("Main Window Settings/Control Bars");

bool AskYesNo(Prompter& prompter, const QString& text, const QString& caption)
{
    // Only an explicit Yes counts; every other answer is taken as No.
    return prompter.Prompt(nullptr, text, caption, PromptIcon::Warning, PromptButtons::YesNo) ==
           PromptAnswer::Yes;
}

} // namespace

// Goes by the engine's state and not the frame's: Disconnect shows the frame as disconnected
// before the engine has stopped.
bool CMainFrameSession::EngineRunsSession() const
{
    const std::int32_t state = ports_.engine.get_state();
    return state == EnginePort::kOnline || state == EnginePort::kOffline;
}

void CMainFrameSession::QueueDisconnect(bool close_after)
{
    ActionPump& pump = ports_.central.Pump();
    // With the pump not started, the disconnect runs directly instead of being queued, and
    // DisconnectWithWarnings is not called on this path.
    if (!pump.IsStarted()) {
        Disconnect(close_after);
        return;
    }
    pump.QueueDisconnect(close_after, 0);
    pump.PostPumpActions();
}

// Decides whether a disconnect may go ahead but does not carry it out. False can mean that there
// is no session, that the user or an area declined, or that a new disconnect was queued behind an
// options update.
bool CMainFrameSession::DisconnectWithWarnings(bool close_after)
{
    MainFramePort& frame = ports_.frame;
    if (!frame.IsOnline(true) && !frame.IsOffline(true))
        return false;
    // Held in an optional so that the cursor can be dropped before the function ends.
    std::optional<WaitCursor> wait(std::in_place, ports_.waits);
    // Without the callback no document counts as open.
    if (ports_.local_files_deletable && !ports_.local_files_deletable() &&
        !AskYesNo(
            ports_.prompter,
            QStringLiteral("At least one Vellumcrest document is open in its native application.\nIt is "
                           "strongly recommended that you exit the native application before "
                           "disconnecting.\n\nDo you wish to disconnect now?"),
            kWarningCaption))
        return false;
    // Offline, the checks below are skipped: there is no server to send options to and no network
    // transaction to lose.
    if (frame.IsOffline(false))
        return true;

    if (frame.GetUserOptions().IsChanged()) {
        // The options reach the server first; the disconnect runs again after them.
        ActionPump& pump = ports_.central.Pump();
        // The update and the disconnect behind it share this new owner ID, which ties the two
        // together.
        const std::uint32_t owner = pump.NewOwnerID();
        pump.UpdateUserOptions(std::make_unique<COptions>(frame.GetUserOptions()), owner);
        pump.QueueDisconnect(close_after, owner);
        return false;
    }
    if (frame.IsNetworkBusy() &&
        !AskYesNo(
            ports_.prompter,
            QStringLiteral("Warning: You currently have a network transaction in progress.\n\nIf you "
                           "disconnect now you may lose any data associated with this transaction.\n\nDo "
                           "you wish to disconnect now?"),
            kWarningCaption))
        return false;
    wait.reset();
    // Chats are asked about only if the documents agree; a refusal there ends the questions.
    return ports_.documents.CanDisconnect() && ports_.chat.WarnOpenChats();
}

// Asks nothing itself, so callers settle their questions first. An offline session ends within
// this call; an online one is only told to stop, and OnDisconnected completes it when the engine
// reports the end.
void CMainFrameSession::Disconnect(bool close_after)
{
    // A disconnect that closes after it is the close going ahead: every
    // question before it has been answered.
    if (close_after)
        EndGoesAhead();
    MainFramePort& frame = ports_.frame;
    const WaitCursor wait(ports_.waits);
    frame.SetNetworkBusy(true);
    ports_.window.StartTransactionAnimation();
    ShowStatus(QStringLiteral("Disconnecting..."));
    frame.SetTransactionRunning(true);
    ports_.central.DisableAllViews();
    frame.SetSessionState(FrameSessionState::Disconnected);
    // Set before the engine is stopped, so a login stage that fails meanwhile already finds it in
    // EndLoginTransaction.
    disconnect_requested_ = true;

    switch (ports_.engine.get_state()) {
    case EnginePort::kOnline:
        // Stored before the stop because OnDisconnected reads it. Storing false matters too: it
        // clears an earlier wish to close.
        close_after_disconnect_ = close_after;
        ports_.engine.stop_online();
        break;
    case EnginePort::kOffline:
        ports_.engine.stop_offline();
        // The engine must have left its offline state by now, or DoClose below ends in its fatal
        // check.
        frame.ResetToDisconnected();
        if (close_after)
            DoClose();
        else
            ShowStatus(QStringLiteral("Disconnected"));
        break;
    default:
        if (close_after)
            DoClose();
        break;
    }
}

// True lets the window close. Usually the first close returns false and only starts the work;
// DoClose later sets close_now_ and posts another close, which passes here.
bool CMainFrameSession::OnClose()
{
    if (close_now_)
        return true;
    if (!EngineRunsSession()) {
        DoClose();
        return false;
    }
    MainFramePort& frame = ports_.frame;
    // The engine still runs but the frame is locked out or shows no session to end, so this close
    // is ignored.
    if (frame.IsLockedOut() ||
        (!frame.IsOnline(false) && !frame.IsOffline(false) && !frame.IsTransactionRunning()))
        return false;
    if (!frame.IsNetworkBusy()) {
        QueueDisconnect(true);
        return false;
    }
    if (AskYesNo(
            ports_.prompter,
            QStringLiteral("There is currently a transaction in progress.\nIf you choose to close now, you "
                           "may lose data.\nIt is recommended that you wait until the transaction is "
                           "complete.\n\nDo you wish to disconnect now?"),
            QStringLiteral("Vellumcrest")))
        Disconnect(true);
    return false;
}

// True lets the desktop session end. Declining the immediate shut-down still closes the program,
// through a queued disconnect that closes after it.
bool CMainFrameSession::OnQueryEndSession()
{
    if (!EngineRunsSession()) {
        EndGoesAhead();
        return true;
    }
    if (AskYesNo(
            ports_.prompter,
            QStringLiteral("Shutting down immediately instead of waiting for Vellumcrest\nto close normally "
                           "may result in loss of data.\n\nDo you want to shut down immediately?"),
            QStringLiteral("Vellumcrest"))) {
        Disconnect(true);
        return true;
    }
    QueueDisconnect(true);
    return false;
}

// One close can come here twice, from Disconnect(true) and again from DoClose, so the callback has
// to bear repeated calls.
void CMainFrameSession::EndGoesAhead()
{
    if (end_goes_ahead_)
        end_goes_ahead_();
}

// The engine must have stopped before this is called. close_now_ is set before the close is
// posted; otherwise OnClose would come back here instead of letting the window go.
void CMainFrameSession::DoClose()
{
    if (EngineRunsSession())
        VC_FATAL("CMainFrame::DoClose");
    EndGoesAhead();
    SaveWindowState();
    close_now_ = true;
    ports_.window.PostClose();
}

void CMainFrameSession::SaveWindowState()
{
    // A minimized window keeps the position saved earlier. The order is top, left, bottom, right,
    // show command, and QRect's bottom and right are inclusive: an 800 by 600 window at left 100,
    // top 40 with show command 1 is written as "40 100 639 899 1".
    if (!ports_.window.IsMinimized()) {
        const QRect rect = ports_.window.WindowRect();
        Profile().WriteProfileString(kSettingsSection, QStringLiteral("Main Window Position"),
                                     QString::asprintf("%d %d %d %d %d", rect.top(), rect.left(),
                                                       rect.bottom(), rect.right(),
                                                       ports_.window.ShowCommand()));
    }
    Profile().WriteProfileBinary(kBarsSection, QStringLiteral("State"), ports_.window.SaveBarState());
    ports_.window.ClearClipboard();
}

} // namespace vc::shell
