#pragma once
// The window's end of the hand-over channel between the user's running
// clients. From the start it listens in the runtime folder (a failure is
// logged and leaves the program without the channel, nothing more) and
// answers its peers from the session data:
// - names: the title's "user - office" while a session is shown, else empty;
// - ready: only while the command guard is free, the engine is online, the
//   window is neither busy nor locked out and no pop-up is open;
// - copy: refused. Taking a package in means importing its documents into
//   this office, and this program has no import of such packages yet, so
//   even a ready window refuses and says so in the trace log.
// It also lists the other live clients for the filter tree's window probe.
#include "ui/shell/platform/handover_channel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace vc::shell {
class MainFramePort;
} // namespace vc::shell

namespace vc::app {

class MainFrameHandover
{
public:
    // The session data and the guard outlive this object.
    MainFrameHandover(shell::MainFramePort& data, const bool& command_guard,
                      const QString& runtime_folder = shell::DefaultHandoverRuntimeFolder());
    MainFrameHandover(const MainFrameHandover&) = delete;
    MainFrameHandover& operator=(const MainFrameHandover&) = delete;

    // The other clients whose channel is live, ascending.
    std::vector<std::int64_t> LivePeers() const { return peers_.LivePeers(); }
    bool IsListening() const { return listening_; }

    std::string Names() const;
    bool IsReady() const;
    bool AcceptCopy(const QByteArray& package_folder) const;

private:
    shell::MainFramePort& data_;
    const bool& command_guard_;
    shell::HandoverServer server_;
    shell::HandoverClient peers_;
    bool listening_ = false;
};

} // namespace vc::app
