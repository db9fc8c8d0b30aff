/*
 * Lets processes of one user ask each other short questions over local sockets. A server listens
 * at a socket named after a process id in a private folder; a client finds peers by listing that
 * folder, sends one framed request and waits for one framed answer of the same kind. Both ends
 * check the other's user id before they read or send any data. On the server a connection ends
 * through Answer or Drop, or when the peer leaves, and Forget then retires it until it can be
 * freed. A client on the server's own thread bypasses the socket and calls AnswerOf directly.
 */
#include "ui/shell/platform/handover_channel.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::shell {

namespace {

constexpr const char* kFolderName = "vellumcrest";

// A name made of decimal digits only, as our sockets are named.
bool ParsePid(const QString& name, std::int64_t& pid)
{
    // Ten digits cannot overflow the 64-bit conversion. The digit loop is needed as well, because
    // toLongLong would accept a sign or surrounding blanks.
    if (name.isEmpty() || name.size() > 10)
        return false;
    for (const QChar c : name)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    pid = name.toLongLong(&ok);
    return ok && pid > 0;
}

// Signal 0 delivers nothing and only tests whether the process exists, so a socket file left
// behind by a dead process is passed over.
bool IsProcessRunning(std::int64_t pid)
{
    // EPERM: it runs, as another user; such a process cannot have a socket
    // in our 0700 folder unless the folder was tampered with, so skip it.
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// An existing folder is accepted only after the checks below: type first, then owner, then mode.
vc::Status PrepareFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return vc::refuse("HandoverServer::Listen",
                          "cannot create " + path.toStdString() + " - " + std::strerror(errno));
    struct stat info
    {
    };
    // lstat does not follow a symbolic link, so a link in the folder's place fails the folder test
    // even when it points to a folder.
    if (::lstat(path.constData(), &info) != 0)
        return vc::refuse("HandoverServer::Listen", path.toStdString() + " - " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        return vc::refuse("HandoverServer::Listen", path.toStdString() + " is not a folder");
    if (info.st_uid != ::geteuid())
        return vc::refuse("HandoverServer::Listen", path.toStdString() + " belongs to another user");
    // Tightens the mode only when group or others have some access: 0755 & 077 is 055, so it
    // becomes 0700, while 0700 is left alone.
    if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return vc::refuse("HandoverServer::Listen",
                          "cannot restrict " + path.toStdString() + " - " + std::strerror(errno));
    return vc::Status::ok();
}

// The listening servers of this process by socket path, with the thread
// each serves on. A client that asks a server of its own thread could never
// have the answer over the socket (the thread waits on the socket while the
// server needs that very thread), so it is answered directly, as a window
// procedure of the same thread would be. Only happens with two windows in
// one process.
struct ThreadServer
{
    HandoverServer* server = nullptr;
    QThread* thread = nullptr;
};
// Guards the map, since servers may listen, close and be looked up on different threads.
std::mutex g_process_servers_mutex;
std::map<QString, ThreadServer> g_process_servers;

// A server registered by another thread gives null, and the caller then uses the socket. The
// pointer is used after the lock is released, so a server must be closed on the thread that called
// Listen.
HandoverServer* ServerOfThisThread(const QString& path)
{
    const std::lock_guard lock(g_process_servers_mutex);
    const auto found = g_process_servers.find(path);
    return found != g_process_servers.end() && found->second.thread == QThread::currentThread()
               ? found->second.server
               : nullptr;
}

} // namespace

// An empty variable counts as unset. The result may still be empty, which Listen refuses.
QString DefaultHandoverRuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QFile::decodeName(runtime);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString HandoverFolder(const QString& runtime_folder)
{
    return QDir(runtime_folder).filePath(QString::fromLatin1(kFolderName));
}

bool IsPeerOurUser(std::intptr_t socket_descriptor, std::uint32_t& peer_uid)
{
    struct ucred credentials
    {
    };
    socklen_t size = sizeof credentials;
    if (socket_descriptor < 0 ||
        ::getsockopt(static_cast<int>(socket_descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) !=
            0 ||
        size != sizeof credentials) {
        // On failure the id is set to the largest 32-bit value, so callers that log it have a
        // defined number to print.
        peer_uid = static_cast<std::uint32_t>(-1);
        return false;
    }
    peer_uid = credentials.uid;
    return credentials.uid == ::geteuid();
}

// --- server ---

// One accepted connection of our own user: its frame reader and the
// silence timer; owned by the server's list until it ends.
class HandoverServer::Connection
{
public:
    explicit Connection(QLocalSocket* socket) : socket(socket) {}

    // Not owned through this pointer: the socket is released with deleteLater, apart from the
    // Connection.
    QLocalSocket* socket;
    HandoverFrameReader reader;
    QTimer silence;
    // Set once the connection is answered, dropped, forgotten or closed. The signal handlers test
    // it so that no connection is answered or dropped twice.
    bool done = false;
};

HandoverServer::HandoverServer(QObject* parent) : QObject(parent) {}

HandoverServer::~HandoverServer()
{
    Close();
}

vc::Status HandoverServer::Listen(const QString& runtime_folder)
{
    return Listen(runtime_folder, QCoreApplication::applicationPid());
}

// Closes first, so a second call moves the server, and a failed call leaves it not listening.
// server_ and listened_path_ are set only after listen succeeds.
vc::Status HandoverServer::Listen(const QString& runtime_folder, std::int64_t socket_pid)
{
    Close();
    if (runtime_folder.isEmpty())
        return vc::refuse("HandoverServer::Listen", "no runtime folder");
    const QString folder = HandoverFolder(runtime_folder);
    if (vc::Status status = PrepareFolder(folder); !status)
        return status;
    const QString path = QDir(folder).filePath(QString::number(socket_pid));
    // A socket file left by an earlier process with the same id would make listen fail.
    QLocalServer::removeServer(path);
    auto server = std::make_unique<QLocalServer>();
    // Must come before listen, which applies the access rights when it creates the socket.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path))
        return vc::refuse("HandoverServer::Listen", "cannot listen at " + path.toStdString() + " - " +
                                                        server->errorString().toStdString());
    connect(server.get(), &QLocalServer::newConnection, this, &HandoverServer::OnNewConnection);
    server_ = std::move(server);
    {
        const std::lock_guard lock(g_process_servers_mutex);
        g_process_servers[path] = {this, QThread::currentThread()};
    }
    listened_path_ = path;
    return vc::Status::ok();
}

void HandoverServer::Close()
{
    for (const std::unique_ptr<Connection>& connection : connections_) {
        connection->done = true;
        // Must come before abort, which can emit disconnected at once; that handler would call
        // Forget and erase from connections_ while this loop walks it.
        connection->socket->disconnect(this);
        connection->socket->abort();
        connection->socket->deleteLater();
    }
    connections_.clear();
    retired_.clear();
    if (!listened_path_.isEmpty()) {
        const std::lock_guard lock(g_process_servers_mutex);
        const auto found = g_process_servers.find(listened_path_);
        // Another server may have listened at the same path since and replaced the entry; that
        // newer entry must stay.
        if (found != g_process_servers.end() && found->second.server == this)
            g_process_servers.erase(found);
        listened_path_.clear();
    }
    if (server_) {
        server_->close();
        server_.reset();
    }
}

QString HandoverServer::socket_path() const
{
    return server_ ? server_->fullServerName() : QString();
}

void HandoverServer::OnNewConnection()
{
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        if (socket == nullptr)
            return;
        std::uint32_t peer_uid = 0;
        // Comes before MakeRoomForOneMore, so that a foreign user's connection can never push out
        // one of our own.
        if (!IsPeerOurUser(socket->socketDescriptor(), peer_uid)) {
            // Before any byte of it is read.
            ++refused_peers_;
            LogMessageFormat("HandoverServer: refused a connection of uid %u", peer_uid);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (!MakeRoomForOneMore()) {
            ++refused_peers_;
            LogMessage("HandoverServer: refused a connection - too many connections held");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The handlers below capture this raw pointer. It stays valid when connections_ grows or
        // Forget moves the owner to retired_, because only the unique_ptr moves.
        Connection* connection = connections_.emplace_back(std::make_unique<Connection>(socket)).get();
        connection->silence.setSingleShot(true);
        connect(&connection->silence, &QTimer::timeout, this, [this, connection] {
            if (!connection->done)
                Drop(*connection->socket, "no whole frame in time");
        });
        // Bytes may arrive in pieces, so they are collected until the reader has a whole frame or
        // an error. Only the first frame of a connection is served; whatever follows finds done
        // set.
        connect(socket, &QLocalSocket::readyRead, this, [this, connection] {
            if (connection->done)
                return;
            connection->reader.Append(connection->socket->readAll());
            HandoverFrame frame;
            const HandoverFrameReader::Result result = connection->reader.Next(frame);
            if (result == HandoverFrameReader::Result::NeedMore)
                return;
            connection->silence.stop();
            if (result == HandoverFrameReader::Result::Frame)
                Answer(*connection->socket, frame);
            else
                Drop(*connection->socket, HandoverFrameReader::Describe(result));
        });
        // After an answer this merely forgets the connection. If the peer leaves in the middle of
        // a frame, Drop has already forgotten it, and the second Forget finds nothing and returns.
        connect(socket, &QLocalSocket::disconnected, this, [this, connection] {
            if (!connection->done && connection->reader.HasPartialFrame())
                Drop(*connection->socket, "frame cut short");
            Forget(connection);
        });
        // Started once and not restarted by partial data, so the limit covers the whole wait for a
        // frame, however slowly its bytes come in.
        connection->silence.start(silence_milliseconds_);
    }
}

// Serves both the socket path and a client on the same thread. A callback that is not set answers
// with an empty text or a 0 byte, so the asker still gets a well-formed reply.
QByteArray HandoverServer::AnswerOf(const HandoverFrame& request)
{
    QByteArray answer;
    switch (request.kind) {
    case HandoverKind::Names:
        answer = QByteArray::fromStdString(answers_.names ? answers_.names() : std::string());
        break;
    case HandoverKind::Ready:
        answer.append(static_cast<char>(answers_.ready && answers_.ready() ? 1 : 0));
        break;
    case HandoverKind::Copy:
        answer.append(static_cast<char>(answers_.copy && answers_.copy(request.data) ? 1 : 0));
        break;
    }
    ++answered_requests_;
    return answer;
}

void HandoverServer::Answer(QLocalSocket& socket, const HandoverFrame& request)
{
    const QByteArray answer = AnswerOf(request);
    for (const std::unique_ptr<Connection>& connection : connections_)
        if (connection->socket == &socket)
            connection->done = true;
    socket.write(EncodeHandoverFrame(request.kind, answer));
    // Qt sends the bytes still waiting before it disconnects, so the answer is not cut off; the
    // disconnected signal then leads to Forget.
    socket.disconnectFromServer();
}

void HandoverServer::Drop(QLocalSocket& socket, const char* reason)
{
    ++dropped_connections_;
    LogMessageFormat("HandoverServer: dropped a connection - %s", reason);
    Connection* dropped = nullptr;
    for (const std::unique_ptr<Connection>& connection : connections_)
        if (connection->socket == &socket)
            dropped = connection.get();
    // Set before abort, because abort can run the disconnected handler at once, and with a partial
    // frame that handler would call Drop again.
    if (dropped != nullptr)
        dropped->done = true;
    socket.abort();
    if (dropped != nullptr)
        Forget(dropped);
}

bool HandoverServer::MakeRoomForOneMore()
{
    while (connections_.size() >= kMaxHeldConnections) {
        // Connections are appended as they are accepted, so this finds the oldest one still
        // waiting for its request. Those marked done are spared because their answers may still be
        // on the way out; if all are done, the newcomer is refused.
        const auto silent =
            std::find_if(connections_.begin(), connections_.end(),
                         [](const std::unique_ptr<Connection>& connection) { return !connection->done; });
        if (silent == connections_.end())
            return false;
        Drop(*(*silent)->socket, "too many connections held");
    }
    return true;
}

void HandoverServer::Forget(Connection* connection)
{
    const auto found = std::find_if(
        connections_.begin(), connections_.end(),
        [connection](const std::unique_ptr<Connection>& owned) { return owned.get() == connection; });
    // Makes repeated calls harmless: Drop and the disconnected handler can both get here for one
    // connection.
    if (found == connections_.end())
        return;
    connection->done = true;
    connection->silence.stop();
    connection->socket->disconnect(this);
    connection->socket->deleteLater();
    // The lambdas of this connection may be on the stack: free it on a later
    // pass of the event loop. The server keeps owning it until then, so a
    // server destroyed first still frees it.
    retired_.push_back(std::move(*found));
    connections_.erase(found);
    // The captured pointer is only compared, never followed, so nothing happens if Close has
    // emptied retired_ in the meantime.
    QTimer::singleShot(0, this, [this, connection] {
        std::erase_if(retired_, [connection](const std::unique_ptr<Connection>& owned) {
            return owned.get() == connection;
        });
    });
}

// --- client ---

HandoverClient::HandoverClient(QString runtime_folder, int timeout_milliseconds, std::int64_t own_pid)
    : folder_(HandoverFolder(runtime_folder)), timeout_milliseconds_(timeout_milliseconds),
      own_pid_(own_pid < 0 ? QCoreApplication::applicationPid() : own_pid)
{}

std::vector<std::int64_t> HandoverClient::LivePeers() const
{
    std::vector<std::int64_t> peers;
    // Qt lists sockets as system files, so without QDir::System no peer would be found.
    const QStringList names = QDir(folder_).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        std::int64_t pid = 0;
        if (ParsePid(name, pid) && pid != own_pid_ && IsProcessRunning(pid))
            peers.push_back(pid);
    }
    // Sorts by number; as text, 10 would come before 9.
    std::sort(peers.begin(), peers.end());
    return peers;
}

// Blocks the calling thread until an answer, a failure or the timeout. answer is written only when
// the result is true.
bool HandoverClient::Ask(std::int64_t pid, HandoverKind kind, const QByteArray& data,
                         QByteArray& answer) const
{
    const QString path = QDir(folder_).filePath(QString::number(pid));
    if (HandoverServer* server = ServerOfThisThread(path)) {
        answer = server->AnswerOf({kind, data});
        return true;
    }
    // One deadline covers connecting, sending and receiving: of 1000 ms, a connect that takes 300
    // leaves 700 for the rest.
    QDeadlineTimer deadline(timeout_milliseconds_);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return false;
    std::uint32_t peer_uid = 0;
    // Checked before the request is written, so its data does not reach another user's process.
    if (!IsPeerOurUser(socket.socketDescriptor(), peer_uid)) {
        LogMessageFormat("HandoverClient: peer %lld runs as uid %u", static_cast<long long>(pid), peer_uid);
        return false;
    }
    socket.write(EncodeHandoverFrame(kind, data));
    HandoverFrameReader reader;
    HandoverFrame frame;
    while (!deadline.hasExpired()) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
        // The answer may already have been buffered during the write, and waitForReadyRead waits
        // only for new data. Qt takes -1 as no time limit, so negative values are raised to 0.
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0))))
            break;
        reader.Append(socket.readAll());
        const HandoverFrameReader::Result result = reader.Next(frame);
        if (result == HandoverFrameReader::Result::NeedMore)
            continue;
        // The server repeats the request's kind in its answer, so any other kind is not a reply to
        // this question.
        if (result != HandoverFrameReader::Result::Frame || frame.kind != kind)
            return false;
        answer = frame.data;
        return true;
    }
    return false;
}

// The result tells whether a valid answer came, and flag what it was. Only a single byte of 0 or 1
// counts; otherwise flag keeps its old value.
bool HandoverClient::AskFlag(std::int64_t pid, HandoverKind kind, const QByteArray& data, bool& flag) const
{
    QByteArray answer;
    if (!Ask(pid, kind, data, answer) || answer.size() != 1 || static_cast<std::uint8_t>(answer[0]) > 1)
        return false;
    flag = answer[0] == 1;
    return true;
}

bool HandoverClient::AskNames(std::int64_t pid, std::string& names) const
{
    QByteArray answer;
    if (!Ask(pid, HandoverKind::Names, {}, answer))
        return false;
    names = answer.toStdString();
    return true;
}

bool HandoverClient::AskReady(std::int64_t pid, bool& ready) const
{
    return AskFlag(pid, HandoverKind::Ready, {}, ready);
}

// False means that no valid answer came in time, not that the peer refused: its callback may have
// taken the copy and finished too late. A refusal returns true with accepted set to false.
bool HandoverClient::SendCopy(std::int64_t pid, const QByteArray& package_folder, bool& accepted) const
{
    return AskFlag(pid, HandoverKind::Copy, package_folder, accepted);
}

} // namespace vc::shell
