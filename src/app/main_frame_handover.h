#pragma once
// The window's end of the hand-over channel between the user's running
// clients. From the start it listens in the runtime folder (a failure is
// logged and leaves the program without the channel, nothing more) and
// answers its peers from the session data:
// - names: the title's "user - office" while a session is shown, else empty;
// - ready: only while the command guard is free, the engine is online, the
//   window is neither busy nor locked out and no pop-up is open;
// - copy: only while ready, handed to the acceptor (the central interface's
//   AcceptInterOfficeCopy), whose answer goes back; refused otherwise.
// It also lists the other live clients for the filter tree's window probe.
#include "ui/shell/platform/handover_channel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vc::shell {
class MainFramePort;
} // namespace vc::shell

namespace vc::app {

class MainFrameHandover
{
public:
    // The session data and the guard outlive this object. The socket is
    // named after socket_pid (our own pid when negative); tests that run two
    // windows in one process name the second after another live process.
    MainFrameHandover(shell::MainFramePort& data, const bool& command_guard,
                      const QString& runtime_folder = shell::DefaultHandoverRuntimeFolder(),
                      std::int64_t socket_pid = -1);
    MainFrameHandover(const MainFrameHandover&) = delete;
    MainFrameHandover& operator=(const MainFrameHandover&) = delete;

    // The other clients whose channel is live, ascending.
    std::vector<std::int64_t> LivePeers() const { return peers_.LivePeers(); }
    bool IsListening() const { return listening_; }
    // The pid our socket is named after.
    std::int64_t SocketPid() const { return socket_pid_; }

    std::string Names() const;
    bool IsReady() const;
    bool AcceptCopy(const QByteArray& package_folder) const;
    // Takes a package folder in; true when its files were taken.
    void SetCopyAcceptor(std::function<bool(const QByteArray&)> acceptor) { acceptor_ = std::move(acceptor); }

private:
    shell::MainFramePort& data_;
    const bool& command_guard_;
    std::int64_t socket_pid_;
    shell::HandoverServer server_;
    shell::HandoverClient peers_;
    bool listening_ = false;
    std::function<bool(const QByteArray&)> acceptor_;
};

} // namespace vc::app
