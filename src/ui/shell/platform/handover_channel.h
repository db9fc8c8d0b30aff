#pragma once
// The hand-over channel between running clients of one user: how a client
// learns which other clients run, which account each shows, whether one can
// take an inter-office package now, and how it hands the package over.
//
// Each client listens (HandoverServer) on a local socket at
// <runtime folder>/vellumcrest/<pid>. The runtime folder is
// $XDG_RUNTIME_DIR, or Qt's private runtime location when that is unset;
// the "vellumcrest" folder below it must be a real folder of ours and is
// kept at mode 0700, and the socket admits its owner alone. Beyond that,
// every accepted connection is checked with the peer's credentials before
// a byte of it is read: a peer of another user is closed with a trace-log
// line. So no other user's program can push a package into a session.
//
// One request per connection (see handover_frame.h): the server answers it
// through the answers the main window set and closes. A frame that is
// oversize, of an unknown kind or cut short by the peer, and a peer that
// sends no whole frame within the silence time-out, drop that connection
// alone.
//
// HandoverClient is the asking side: it lists the live peers (sockets whose
// process still runs, our own left out) and asks one of them, waiting at
// most its time-out (2 s) for the answer. It blocks the calling thread; it
// never reads a window's title or class. A server of this process that
// serves on the asking thread is answered directly (it could never answer
// over the socket while that thread waits).
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "ui/shell/platform/handover_frame.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace vc::shell {

// $XDG_RUNTIME_DIR, or Qt's runtime location when it is unset.
QString DefaultHandoverRuntimeFolder();
// <runtime folder>/vellumcrest
QString HandoverFolder(const QString& runtime_folder);

// What a client answers its peers; unset answers mean "disconnected": no
// names, not ready, package refused.
struct HandoverAnswers
{
    std::function<std::string()> names;
    std::function<bool()> ready;
    std::function<bool(const QByteArray& package_folder)> copy;
};

class HandoverServer : public QObject
{
public:
    static constexpr int kDefaultSilenceMilliseconds = 2000;
    // Connections held at once. A hand-over asks each peer briefly, so a few
    // suffice; beyond the cap the oldest connection that has not sent its
    // frame yet is dropped (a new one is refused when every held one has),
    // so that a flood of silent connections can neither use up the program's
    // file descriptors nor keep a real peer out.
    static constexpr std::size_t kMaxHeldConnections = 32;

    explicit HandoverServer(QObject* parent = nullptr);
    ~HandoverServer() override;

    // Makes (or tightens) the folder and listens at <folder>/<our pid>,
    // replacing a stale socket of an earlier process with our pid.
    // The socket is named after our pid; tests that run two channels in one
    // process name the second after another live process.
    vc::Status Listen(const QString& runtime_folder);
    vc::Status Listen(const QString& runtime_folder, std::int64_t socket_pid);
    void Close();
    QString socket_path() const;

    void SetAnswers(HandoverAnswers answers) { answers_ = std::move(answers); }
    void SetSilenceMilliseconds(int milliseconds) { silence_milliseconds_ = milliseconds; }

    // What happened to connections so far (for the trace and tests).
    std::size_t refused_peers() const { return refused_peers_; }
    std::size_t dropped_connections() const { return dropped_connections_; }
    std::size_t answered_requests() const { return answered_requests_; }
    std::size_t held_connections() const { return connections_.size(); }

private:
    class Connection;
    // Asks a server of its own thread directly.
    friend class HandoverClient;

    void OnNewConnection();
    QByteArray AnswerOf(const HandoverFrame& request);
    void Answer(QLocalSocket& socket, const HandoverFrame& request);
    void Drop(QLocalSocket& socket, const char* reason);
    void Forget(Connection* connection);
    // False when every held connection is being answered and the cap is
    // reached.
    bool MakeRoomForOneMore();

    std::unique_ptr<QLocalServer> server_;
    QString listened_path_;
    HandoverAnswers answers_;
    int silence_milliseconds_ = kDefaultSilenceMilliseconds;
    std::vector<std::unique_ptr<Connection>> connections_;
    // Ended connections waiting for the event loop to free them.
    std::vector<std::unique_ptr<Connection>> retired_;
    std::size_t refused_peers_ = 0;
    std::size_t dropped_connections_ = 0;
    std::size_t answered_requests_ = 0;
};

class HandoverClient
{
public:
    static constexpr int kDefaultTimeoutMilliseconds = 2000;

    // own_pid is the socket of ours that LivePeers leaves out (our pid).
    explicit HandoverClient(QString runtime_folder, int timeout_milliseconds = kDefaultTimeoutMilliseconds,
                            std::int64_t own_pid = -1);

    // The pids of the other clients whose socket is there and whose process
    // still runs, ascending.
    std::vector<std::int64_t> LivePeers() const;

    // False when the peer cannot be reached, is not ours or does not answer
    // in time with a well-formed answer.
    bool AskNames(std::int64_t pid, std::string& names) const;
    bool AskReady(std::int64_t pid, bool& ready) const;
    bool SendCopy(std::int64_t pid, const QByteArray& package_folder, bool& accepted) const;

private:
    bool Ask(std::int64_t pid, HandoverKind kind, const QByteArray& data, QByteArray& answer) const;
    bool AskFlag(std::int64_t pid, HandoverKind kind, const QByteArray& data, bool& flag) const;

    QString folder_;
    int timeout_milliseconds_;
    std::int64_t own_pid_;
};

// True when the connected local socket's peer runs as our user.
bool IsPeerOurUser(std::intptr_t socket_descriptor, std::uint32_t& peer_uid);

} // namespace vc::shell
