/*
 * Runs the server, client and frame reader of a handover channel against each other, with sockets
 * in a temporary runtime folder. A server's socket is named after a process id, by which clients
 * find and address it. Requests and answers travel as frames: a four-byte length, a kind byte and
 * the data. The server answers from the event loop of the test's thread, while client calls block,
 * so those calls run on another thread. The fixture collects log lines in one shared list, which
 * tests search for the reason of a refusal or drop.
 */
#include "ui/shell/platform/handover_channel.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "support/ui/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vc::shell {
namespace {

using vc::test::WaitUntil;

// The log hook is a lambda without captures, so the lines have to go to a global. SetUp empties
// it, which keeps one test from finding another's lines.
std::vector<std::string> g_log;

// Runs a blocking client call on a thread of its own while this thread's
// event loop serves the channels.
template <typename Call> auto OffThread(Call call)
{
    // launch::async forces a thread of its own. A deferred call would run inside get, on this
    // thread, and the channels would not be served meanwhile.
    auto future = std::async(std::launch::async, call);
    EXPECT_TRUE(WaitUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    // get waits for the call to end even when the ten seconds have run out, so the caller's
    // variables that the call refers to outlive it.
    return future.get();
}

class HandoverChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime_.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(runtime_.path()).constData(), 0700), 0);
        g_log.clear();
        previous_hook_ = GetLogHook();
        SetLogHook([](const char* line) { g_log.emplace_back(line); });
    }
    void TearDown() override { SetLogHook(previous_hook_); }

    // A second channel of this process, named after our parent (a process
    // that runs as long as we do).
    static std::int64_t SecondPid() { return static_cast<std::int64_t>(::getppid()); }
    static std::int64_t OwnPid() { return QCoreApplication::applicationPid(); }

    static HandoverAnswers AnswersOf(const std::string& names, bool ready, bool accept, QByteArray* received)
    {
        HandoverAnswers answers;
        answers.names = [names] { return names; };
        answers.ready = [ready] { return ready; };
        // The folder is recorded before the answer is given, so what a refused package carried can
        // be checked too.
        answers.copy = [accept, received](const QByteArray& folder) {
            *received = folder;
            return accept;
        };
        return answers;
    }

    QTemporaryDir runtime_;
    LogHook previous_hook_ = nullptr;
};

TEST_F(HandoverChannelTest, TwoChannelsExchangeNamesReadinessAndPackages)
{
    HandoverServer first;
    HandoverServer second;
    ASSERT_TRUE(first.Listen(runtime_.path()));
    ASSERT_TRUE(second.Listen(runtime_.path(), SecondPid()));
    QByteArray first_received, second_received;
    first.SetAnswers(AnswersOf("alice - office", true, true, &first_received));
    second.SetAnswers(AnswersOf("", false, false, &second_received));

    // The folder and the socket admit their owner alone.
    struct stat folder
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(HandoverFolder(runtime_.path())).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // The last argument is the asker's own process id. It keeps the client from counting its own
    // socket as a peer, which lets two clients in one process act as two programs.
    const HandoverClient from_first(runtime_.path(), HandoverClient::kDefaultTimeoutMilliseconds, OwnPid());
    const HandoverClient from_second(runtime_.path(), HandoverClient::kDefaultTimeoutMilliseconds,
                                     SecondPid());
    EXPECT_EQ(from_first.LivePeers(), std::vector<std::int64_t>{SecondPid()});
    EXPECT_EQ(from_second.LivePeers(), std::vector<std::int64_t>{OwnPid()});

    struct Exchange
    {
        const HandoverClient* asker;
        std::int64_t peer;
        std::string names;
        bool ready;
        bool accepted;
    };
    const Exchange exchanges[] = {
        {&from_second, OwnPid(), "alice - office", true, true},
        {&from_first, SecondPid(), "", false, false},
    };
    for (const Exchange& exchange : exchanges) {
        SCOPED_TRACE(exchange.peer);
        // Each output starts out different from the expected answer, so a call that returns true
        // without setting it fails the comparison.
        std::string names = "unset";
        EXPECT_TRUE(OffThread([&] { return exchange.asker->AskNames(exchange.peer, names); }));
        EXPECT_EQ(names, exchange.names);
        bool ready = !exchange.ready;
        EXPECT_TRUE(OffThread([&] { return exchange.asker->AskReady(exchange.peer, ready); }));
        EXPECT_EQ(ready, exchange.ready);
        bool accepted = !exchange.accepted;
        // SendCopy returns whether an answer came; whether the package was taken is in accepted. A
        // refusal therefore gives true with accepted false, as the second exchange shows.
        EXPECT_TRUE(OffThread(
            [&] { return exchange.asker->SendCopy(exchange.peer, "/tmp/package folder/", accepted); }));
        EXPECT_EQ(accepted, exchange.accepted);
    }
    EXPECT_EQ(first_received, QByteArray("/tmp/package folder/"));
    EXPECT_EQ(second_received, QByteArray("/tmp/package folder/"));
    EXPECT_EQ(first.answered_requests(), 3u);
    EXPECT_EQ(first.dropped_connections() + first.refused_peers(), 0u);
}

TEST_F(HandoverChannelTest, DeadAndSilentPeersAreSkipped)
{
    HandoverServer own;
    ASSERT_TRUE(own.Listen(runtime_.path()));
    // A socket left behind by a process that has ended, and files that are
    // no client's socket.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    // Until it is waited for, an ended child still holds its process id and could pass for a
    // running one.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const QString folder = HandoverFolder(runtime_.path());
    for (const QString& name : {QString::number(child), QStringLiteral("notes"), QStringLiteral("-1")}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const HandoverClient client(runtime_.path(), 300);
    // The folder also holds the socket of this process's own server, so an empty list shows that
    // the client leaves itself out too.
    EXPECT_TRUE(client.LivePeers().empty());

    // A live process whose socket does not answer is not reached either.
    QFile stale(folder + "/" + QString::number(SecondPid()));
    // A plain file named after a running process is enough to be listed; it is the question itself
    // that finds nothing listening there.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    EXPECT_EQ(client.LivePeers(), std::vector<std::int64_t>{SecondPid()});
    std::string names;
    EXPECT_FALSE(OffThread([&] { return client.AskNames(SecondPid(), names); }));
}

// A peer that accepts and never answers, or answers another kind, costs
// the asker its time-out and no more.
TEST_F(HandoverChannelTest, AnswersThatDoNotComeOrDoNotFitFailTheQuestion)
{
    ASSERT_TRUE(HandoverServer().Listen(runtime_.path())); // makes the folder
    const QString path = HandoverFolder(runtime_.path()) + "/" + QString::number(SecondPid());
    QLocalServer peer;
    peer.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(peer.listen(path));
    std::vector<QLocalSocket*> accepted;
    // The connection is taken and kept without an answer, so the client has to give up by its own
    // limit of 300 ms.
    QObject::connect(&peer, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = peer.nextPendingConnection())
            accepted.push_back(socket);
    });
    const HandoverClient client(runtime_.path(), 300);
    std::string names = "unset";
    EXPECT_FALSE(OffThread([&] { return client.AskNames(SecondPid(), names); }));
    // A failed question leaves the caller's variable as it was. The single accepted socket shows
    // that the failure came after connecting, not from a peer out of reach.
    EXPECT_EQ(names, "unset");
    ASSERT_EQ(accepted.size(), 1u);

    // An answer of the wrong kind, and a flag that is neither 0 nor 1.
    struct WrongAnswer
    {
        const char* name;
        QByteArray answer;
    };
    // A readiness answer must have the kind Ready and one byte, 0 or 1. The first case puts a
    // valid byte under the wrong kind, the second has a byte of 2, and the third has valid bytes
    // but two of them.
    const WrongAnswer wrong_answers[] = {
        {"wrong kind", EncodeHandoverFrame(HandoverKind::Names, QByteArray(1, '\x01'))},
        {"flag 2", EncodeHandoverFrame(HandoverKind::Ready, QByteArray(1, '\x02'))},
        {"two bytes", EncodeHandoverFrame(HandoverKind::Ready, QByteArray(2, '\x01'))},
    };
    for (const WrongAnswer& wrong : wrong_answers) {
        SCOPED_TRACE(wrong.name);
        // Handlers of earlier rounds are removed first. One left in place would run before the new
        // one, take the pending connection and treat it in the old way.
        QObject::disconnect(&peer, nullptr, nullptr, nullptr);
        QObject::connect(&peer, &QLocalServer::newConnection, [&] {
            while (QLocalSocket* socket = peer.nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::readyRead, [socket, &wrong] {
                    socket->readAll();
                    socket->write(wrong.answer);
                });
            }
        });
        bool ready = false;
        EXPECT_FALSE(OffThread([&] { return client.AskReady(SecondPid(), ready); }));
    }
}

TEST_F(HandoverChannelTest, ListensOnlyInAFolderOfItsOwn)
{
    const QString folder = HandoverFolder(runtime_.path());
    const QByteArray folder_path = QFile::encodeName(folder);
    // A folder others may read is tightened to 0700.
    ASSERT_EQ(::mkdir(folder_path.constData(), 0755), 0);
    HandoverServer server;
    ASSERT_TRUE(server.Listen(runtime_.path()));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder_path.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    server.Close();

    // A link or a file in the folder's place is refused.
    QTemporaryDir elsewhere;
    const struct
    {
        const char* name;
        std::function<bool()> put;
    } impostors[] = {
        {"symbolic link",
         [&] {
             return ::symlink(QFile::encodeName(elsewhere.path()).constData(), folder_path.constData()) == 0;
         }},
        {"file", [&] { return QFile(folder).open(QIODevice::WriteOnly); }},
    };
    for (const auto& impostor : impostors) {
        SCOPED_TRACE(impostor.name);
        // What stands there is a folder in the first round and a link in the second, so removal as
        // a folder is tried first and removal of a single entry after it.
        ASSERT_TRUE(QDir(folder).removeRecursively() || QFile::remove(folder));
        ASSERT_TRUE(impostor.put());
        EXPECT_FALSE(server.Listen(runtime_.path()));
        EXPECT_TRUE(server.socket_path().isEmpty());
    }
}

struct BadPeer
{
    const char* name;
    QByteArray bytes;
    // Needed for a cut frame: while the connection stays open the rest might still come, so it is
    // the end of the stream that decides.
    bool hang_up_after;
    bool silent;
    const char* log_reason;
};

class HandoverBadPeerTest : public HandoverChannelTest, public ::testing::WithParamInterface<BadPeer>
{
};

// Writes a length as four bytes, lowest first, with no body. 1048577, which is 0x100001, becomes
// 01 00 10 00.
QByteArray Header(std::uint32_t length)
{
    QByteArray bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(static_cast<char>((length >> shift) & 0xFF));
    return bytes;
}

TEST_P(HandoverBadPeerTest, DropsThatConnectionAlone)
{
    const BadPeer& bad = GetParam();
    HandoverServer server;
    ASSERT_TRUE(server.Listen(runtime_.path()));
    server.SetSilenceMilliseconds(1000);
    server.SetAnswers({[] { return std::string("alice - office"); }, nullptr, nullptr});
    const QString path = server.socket_path();

    QLocalSocket bad_socket;
    QLocalSocket good_socket;
    auto connect_to = [&](QLocalSocket& socket) {
        socket.connectToServer(path);
        EXPECT_TRUE(WaitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
    };
    auto ask_names = [&] {
        good_socket.write(EncodeHandoverFrame(HandoverKind::Names, {}));
        HandoverFrameReader reader;
        HandoverFrame frame;
        EXPECT_TRUE(WaitUntil([&] {
            reader.Append(good_socket.readAll());
            return reader.Next(frame) == HandoverFrameReader::Result::Frame;
        }));
        EXPECT_EQ(frame.data, QByteArray("alice - office"));
    };

    // The silent peer connects first and the good one asks at once, because the limit of one
    // second applies to it as well. In the other cases the good peer connects first and asks after
    // the drop, which shows that its connection outlived the bad one's.
    if (bad.silent) {
        connect_to(bad_socket);
        connect_to(good_socket);
        ask_names();
    } else {
        connect_to(good_socket);
        connect_to(bad_socket);
        bad_socket.write(bad.bytes);
        bad_socket.flush();
        if (bad.hang_up_after) {
            // Hanging up waits until the bytes are written, so the server gets the start of a
            // frame and then the end of the stream.
            ASSERT_TRUE(WaitUntil([&] { return bad_socket.bytesToWrite() == 0; }));
            bad_socket.disconnectFromServer();
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return server.dropped_connections() == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return bad_socket.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(bad_socket.bytesAvailable(), 0);
    if (!bad.silent)
        ask_names();
    EXPECT_EQ(server.answered_requests(), 1u);
    EXPECT_EQ(server.dropped_connections(), 1u);
    bool logged = false;
    for (const std::string& line : g_log)
        logged = logged || line.find(bad.log_reason) != std::string::npos;
    EXPECT_TRUE(logged) << bad.log_reason;
}

// Every silent connection holds a descriptor of ours until its time runs out:
// a flood of them must not leave the program without descriptors nor keep a
// real peer out.
TEST_F(HandoverChannelTest, AFloodOfSilentConnectionsIsCappedAndARealPeerIsStillAnswered)
{
    HandoverServer server;
    ASSERT_TRUE(server.Listen(runtime_.path()));
    // Long enough that no connection of the flood ends by its silence.
    server.SetSilenceMilliseconds(600000);
    server.SetAnswers({[] { return std::string("alice - office"); }, nullptr, nullptr});
    constexpr std::size_t kBeyondTheCap = 40;
    constexpr std::size_t kFlood = HandoverServer::kMaxHeldConnections + kBeyondTheCap;
    std::vector<std::unique_ptr<QLocalSocket>> flood;
    for (std::size_t i = 0; i < kFlood; ++i) {
        flood.push_back(std::make_unique<QLocalSocket>());
        flood.back()->connectToServer(server.socket_path());
    }
    // Held and dropped together tell when the server has taken in the whole flood; before that the
    // counts checked next could still be moving.
    ASSERT_TRUE(
        WaitUntil([&] { return server.held_connections() + server.dropped_connections() == kFlood; }));
    EXPECT_EQ(server.held_connections(), HandoverServer::kMaxHeldConnections);
    EXPECT_EQ(server.dropped_connections(), kBeyondTheCap);
    // The oldest went; their descriptors are closed on our side.
    EXPECT_TRUE(WaitUntil([&] {
        // The connections to go are the ones made first, so with 40 beyond the cap the first 40
        // sockets must find themselves closed.
        return std::all_of(flood.begin(), flood.begin() + kBeyondTheCap, [](const auto& socket) {
            return socket->state() == QLocalSocket::UnconnectedState;
        });
    }));
    EXPECT_TRUE(std::any_of(g_log.begin(), g_log.end(), [](const std::string& line) {
        return line.find("too many connections held") != std::string::npos;
    }));

    const HandoverClient client(runtime_.path(), HandoverClient::kDefaultTimeoutMilliseconds, SecondPid());
    std::string names;
    // This connection comes when the cap is already reached, so a held one has to make way for it.
    EXPECT_TRUE(OffThread([&] { return client.AskNames(OwnPid(), names); }));
    EXPECT_EQ(names, "alice - office");
    EXPECT_LE(server.held_connections(), HandoverServer::kMaxHeldConnections);
}

// A real peer that has sent its whole request is not silent: a flood that
// arrives right behind it does not drop it to make room.
TEST_F(HandoverChannelTest, APeerWhoseWholeFrameWaitsIsAnsweredDespiteAFloodBehindIt)
{
    HandoverServer server;
    ASSERT_TRUE(server.Listen(runtime_.path()));
    server.SetSilenceMilliseconds(600000);
    server.SetAnswers({[] { return std::string("alice - office"); }, nullptr, nullptr});
    QLocalSocket real;
    real.connectToServer(server.socket_path());
    // The waitFor calls do not run the event loop, and the server lives on this thread. So the
    // whole request is sent before the server gets to look at the connection, and the flood is
    // started before the test waits with the loop running.
    ASSERT_TRUE(real.waitForConnected(1000));
    real.write(EncodeHandoverFrame(HandoverKind::Names, {}));
    ASSERT_TRUE(real.waitForBytesWritten(1000));
    std::vector<std::unique_ptr<QLocalSocket>> flood;
    // With the real peer this makes one connection more than the cap. The real one is the oldest,
    // so a rule that went by age alone would drop it.
    for (std::size_t i = 0; i < HandoverServer::kMaxHeldConnections; ++i) {
        flood.push_back(std::make_unique<QLocalSocket>());
        flood.back()->connectToServer(server.socket_path());
    }
    HandoverFrameReader reader;
    HandoverFrame frame;
    bool answered = false;
    const auto read_answer = [&] {
        reader.Append(real.readAll());
        // After the answer has been taken out, the reader has no further frame to give. The short
        // circuit keeps the first success and stops later calls from touching the frame.
        answered = answered || reader.Next(frame) == HandoverFrameReader::Result::Frame;
        return answered;
    };
    EXPECT_TRUE(WaitUntil([&] { return read_answer() || real.state() == QLocalSocket::UnconnectedState; }));
    // The wait may end because the connection closed with the answer still unread, so the socket
    // is read once more.
    EXPECT_TRUE(read_answer());
    EXPECT_EQ(frame.data, QByteArray("alice - office"));
    EXPECT_FALSE(std::any_of(g_log.begin(), g_log.end(), [](const std::string& line) {
        return line.find("too many connections held") != std::string::npos;
    })) << "the peer with a whole frame waiting was dropped as silent";
}

// The oversize length is 1048577, one above the limit of 1 MiB. The truncated frame promises 10
// bytes and sends 4, the kind and "abc", before hanging up. The names become parts of test names,
// for which GoogleTest takes letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Frames, HandoverBadPeerTest,
    ::testing::Values(BadPeer{"oversize", Header((1u << 20) + 1), false, false, "frame longer than 1 MiB"},
                      BadPeer{"unknown_kind", Header(1) + QByteArray(1, '\x09'), false, false,
                              "unknown frame kind"},
                      BadPeer{"no_kind", Header(0), false, false, "frame without a kind"},
                      BadPeer{"truncated", Header(10) + QByteArray(1, '\x01') + QByteArray("abc"), true,
                              false, "frame cut short"},
                      BadPeer{"silence", {}, false, true, "no whole frame in time"}),
    [](const ::testing::TestParamInfo<BadPeer>& info) { return std::string(info.param.name); });

TEST(HandoverFrameReader, ReadsFramesAsTheyArriveAndRefusesBadLengths)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        HandoverFrameReader::Result result;
    };
    // The length counts the kind byte as well, so 1048575 bytes of data make 1048576 in all, the
    // longest frame accepted.
    const QByteArray largest = EncodeHandoverFrame(HandoverKind::Copy, QByteArray((1 << 20) - 1, 'x'));
    // A Ready frame with "xy" has 4 + 1 + 2 = 7 bytes. Cut to 6 it lacks the last one, which is no
    // error yet: the reader has to ask for more.
    const Case cases[] = {
        {"names", EncodeHandoverFrame(HandoverKind::Names, "a - b"), HandoverFrameReader::Result::Frame},
        {"largest", largest, HandoverFrameReader::Result::Frame},
        // Refused from the length alone, with no body sent.
        {"one byte too long", Header((1u << 20) + 1), HandoverFrameReader::Result::Oversize},
        {"no kind", Header(0), HandoverFrameReader::Result::Empty},
        {"kind 0", Header(1) + QByteArray(1, '\0'), HandoverFrameReader::Result::UnknownKind},
        {"kind 4", Header(1) + QByteArray(1, '\x04'), HandoverFrameReader::Result::UnknownKind},
        {"half a frame", EncodeHandoverFrame(HandoverKind::Ready, "xy").left(6),
         HandoverFrameReader::Result::NeedMore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, and byte by byte for the small ones.
        HandoverFrameReader whole;
        whole.Append(c.bytes);
        HandoverFrame frame;
        EXPECT_EQ(whole.Next(frame), c.result);
        if (c.bytes.size() > 64)
            continue;
        HandoverFrameReader trickle;
        HandoverFrameReader::Result last = HandoverFrameReader::Result::NeedMore;
        for (const char byte : c.bytes) {
            trickle.Append(QByteArray(1, byte));
            last = trickle.Next(frame);
            if (last != HandoverFrameReader::Result::NeedMore)
                break;
        }
        EXPECT_EQ(last, c.result);
    }
    HandoverFrameReader two;
    // Both frames arrive in one piece. Next must hand out one at a time and keep the rest, and
    // after the second nothing may be left over.
    two.Append(EncodeHandoverFrame(HandoverKind::Names, "a - b") +
               EncodeHandoverFrame(HandoverKind::Copy, "/p/"));
    HandoverFrame frame;
    ASSERT_EQ(two.Next(frame), HandoverFrameReader::Result::Frame);
    EXPECT_EQ(frame.data, QByteArray("a - b"));
    ASSERT_EQ(two.Next(frame), HandoverFrameReader::Result::Frame);
    EXPECT_EQ(frame.kind, HandoverKind::Copy);
    EXPECT_EQ(frame.data, QByteArray("/p/"));
    EXPECT_FALSE(two.HasPartialFrame());
}

// A process of another user that reaches the socket (the folder opened up
// by mistake) is refused on its credentials before its frame is read.
TEST_F(HandoverChannelTest, RefusesAPeerOfAnotherUserBeforeReadingIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child as nobody";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        GTEST_SKIP() << "no user nobody";
    const uid_t nobody_uid = nobody->pw_uid;
    const gid_t nobody_gid = nobody->pw_gid;

    HandoverServer server;
    ASSERT_TRUE(server.Listen(runtime_.path()));
    int asked = 0;
    server.SetAnswers({[&asked] {
                           ++asked;
                           return std::string("alice - office");
                       },
                       nullptr, nullptr});
    const QByteArray runtime = QFile::encodeName(runtime_.path());
    const QByteArray folder = QFile::encodeName(HandoverFolder(runtime_.path()));
    const QByteArray socket_path = QFile::encodeName(server.socket_path());
    // Reaching a socket takes passage through both folders and write permission on the socket
    // itself. The modes are opened after Listen, because Listen sets the folder to 0700.
    ASSERT_EQ(::chmod(runtime.constData(), 0755), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
    ASSERT_EQ(::chmod(socket_path.constData(), 0777), 0);
    const QByteArray request = EncodeHandoverFrame(HandoverKind::Names, {});

    // The child uses plain system calls only. Exit 0: closed without an
    // answer; 1: answered; 2: could not switch user or connect.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is changed first; once the user id is no longer root's, the process may not
        // switch to that group.
        if (::setgid(nobody_gid) != 0 || ::setuid(nobody_uid) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zeroed and the copy stops one byte short of the field, so the path ends
        // in a zero whatever its length.
        std::strncpy(address.sun_path, socket_path.constData(), sizeof address.sun_path - 1);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(2);
        // Without MSG_NOSIGNAL a server that already closed would end the
        // child by SIGPIPE instead of the exit codes above.
        if (::send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) < 0) {
            // Already closed by the server: no answer.
        }
        char answer[64];
        // The read blocks until bytes come or the server closes. End of stream gives 0 and a reset
        // connection gives -1, and both count as no answer.
        const ssize_t got = ::read(fd, answer, sizeof answer);
        ::_exit(got > 0 ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    // WNOHANG lets the event loop turn between the checks. A blocking waitpid would hold up the
    // server on this thread while the child waits for it to answer or close.
    ASSERT_TRUE(WaitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(server.refused_peers(), 1u);
    EXPECT_EQ(server.answered_requests(), 0u);
    EXPECT_EQ(asked, 0);
    const std::string expected = "HandoverServer: refused a connection of uid " + std::to_string(nobody_uid);
    bool logged = false;
    for (const std::string& line : g_log)
        logged = logged || line.find(expected) != std::string::npos;
    EXPECT_TRUE(logged) << expected;

    // Our own clients are still served.
    const HandoverClient client(runtime_.path(), 2000, SecondPid());
    std::string names;
    EXPECT_TRUE(OffThread([&] { return client.AskNames(OwnPid(), names); }));
    EXPECT_EQ(names, "alice - office");
}

} // namespace
} // namespace vc::shell
