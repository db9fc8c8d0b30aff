/*
 * Answers other running clients from the live session data at the moment they ask, keeping no copy
 * of the state. The constructor opens the channel and only then hands the server its three
 * answers, each a lambda into this object. A package offer goes through AcceptCopy, which repeats
 * the readiness test before the acceptor sees the folder.
 */
#include "app/main_frame_handover.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

#include <QCoreApplication>

namespace vc::app {

// socket_pid_ is declared ahead of peers_, so it is already resolved when peers_ is built from it.
MainFrameHandover::MainFrameHandover(shell::MainFramePort& data, const bool& command_guard,
                                     const QString& runtime_folder, std::int64_t socket_pid)
    : data_(data), command_guard_(command_guard),
      socket_pid_(socket_pid < 0 ? QCoreApplication::applicationPid() : socket_pid),
      peers_(runtime_folder, shell::HandoverClient::kDefaultTimeoutMilliseconds, socket_pid_)
{
    const vc::Status listened = server_.Listen(runtime_folder, socket_pid_);
    if (!listened) {
        LogMessageFormat("MainFrameHandover: no hand-over channel: %s", listened.reason().c_str());
        return;
    }
    listening_ = true;
    server_.SetAnswers({[this] { return Names(); }, [this] { return IsReady(); },
                        [this](const QByteArray& folder) { return AcceptCopy(folder); }});
}

std::string MainFrameHandover::Names() const
{
    const shell::FrameSessionState state = data_.GetSessionState();
    if (state != shell::FrameSessionState::Online && state != shell::FrameSessionState::Offline)
        return {};
    return (data_.GetUserName() + QStringLiteral(" - ") + data_.GetOfficeName()).toStdString();
}

// Asks the engine's own state, so an offline session still gives its names but is not ready.
bool MainFrameHandover::IsReady() const
{
    return !command_guard_ && data_.Engine().get_state() == shell::EnginePort::kOnline &&
           !data_.IsNetworkBusy() && !data_.IsLockedOut() && data_.Popups().size() == 0;
}

bool MainFrameHandover::AcceptCopy(const QByteArray& package_folder) const
{
    if (!IsReady()) {
        LogMessageFormat("MainFrameHandover: package %s refused, the window is not ready",
                         package_folder.constData());
        return false;
    }
    // The acceptor stays empty until SetCopyAcceptor, and calling an empty std::function would
    // throw.
    if (!acceptor_) {
        LogMessageFormat("MainFrameHandover: package %s refused, no session takes packages",
                         package_folder.constData());
        return false;
    }
    return acceptor_(package_folder);
}

} // namespace vc::app
