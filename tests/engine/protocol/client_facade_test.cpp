// The engine facade's session life cycle over a real local database: open
// (directory, reset, callbacks), offline sessions on a database written with
// the database functions, a connection that cannot start, destruction, the
// fatal-error box, and several clients in one process.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "support/fatal_cases.h"
#include "support/key_session.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace vc::test;
using front::reset_session_ends;
using front::session_ends;
using front::set_session_end_work;

// The names and the pass phrase are shared by the stored users and the defaults of OpenArgs, so a
// client opened with the defaults matches the stored owner.
constexpr const char* kOffice = "acme";
constexpr const char* kOwner = "alice";
constexpr const char* kDisabled = "dave";
constexpr const char* kPassphrase = "alice pass phrase";

// The owner (enabled, with a pass phrase) and a disabled member, written with
// the database functions below base.
void write_office_database(const std::string& base)
{
    // Provides the cryptography that both users' keys are made with; it is needed only while the
    // database is written.
    KeySession session;
    vellumcrest_database database;
    // Failures here throw, since a plain function outside a test body has no other way to stop
    // SetUp; GoogleTest reports the exception as a failure of the test.
    if (!database.create_database(base, 1, kOffice, kOwner))
        throw std::runtime_error("create failed");
    auto owner = make_user_with_keys(session.crypto, kOwner, kPassphrase);
    if (!owner->change_passphrase(session.crypto, -1, 0, ObfuscatedString(kPassphrase)))
        throw std::runtime_error("pass phrase not set");
    owner->set_timestamp(10);
    auto disabled = make_user_with_keys(session.crypto, kDisabled, "dave pass phrase");
    // Has valid keys and a known pass phrase, so being disabled is the one reason left for
    // refusing an offline session.
    disabled->set_enabled(false);
    // Both users are written in one transaction, so the file holds both or neither.
    database.begin_transaction();
    database.write_user(*owner);
    database.write_user(*disabled);
    database.commit_transaction();
    // Closed explicitly because a database that is still held by someone refuses a second open,
    // and the tests open this one through the client.
    database.close();
}

// The arguments of open that the tests vary. The directory is empty by default and open refuses
// that, so a test has to set one unless the refusal is what it wants.
struct OpenArgs
{
    std::string directory;
    bool reset = false;
    std::string user = kOwner;
    std::string passphrase = kPassphrase;
    std::string server_host = "127.0.0.1";
    std::int32_t server_port = 1;
};

bool open_client(vellumcrest_client& client, const OpenArgs& args)
{
    return client.open(0, "", 0, "", "", args.server_host, args.server_port, 30, args.directory, args.reset,
                       args.user, kOffice, ObfuscatedString(args.passphrase.c_str()));
}

// Each test gets its own temporary directory with a freshly written database, and no client: tests
// create their own, as many as they need.
class ClientFacade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The session-end counters are shared by the whole process, so they are reset before each
        // test that counts ends.
        reset_session_ends();
        write_office_database(base());
    }
    std::string base() const { return temp_.path().string(); }

    TempDir temp_;
    front::RecordingTarget target_;
};

// The directory is stored with exactly one separator at its end, whether or not the caller gave
// one, and a missing path is created with all its levels.
TEST_F(ClientFacade, OpenStoresTheDirectoryWithATrailingSeparatorAndCreatesIt)
{
    struct Case
    {
        std::string given;
        std::string stored;
    };
    const std::string fresh = base() + "/new/data";
    // For a base of /tmp/x the cases store /tmp/x/, /tmp/x/ and /tmp/x/new/data/. The first two
    // open the same database one after the other.
    const Case cases[] = {{base(), base() + "/"}, {base() + "/", base() + "/"}, {fresh, fresh + "/"}};
    for (const Case& c : cases) {
        // Local to the loop body: its destruction releases the database, which the second case
        // needs to open.
        vellumcrest_client client;
        client.set_callbacks(front::callbacks(&target_));
        OpenArgs args;
        args.directory = c.given;
        ASSERT_TRUE(open_client(client, args)) << c.given;
        EXPECT_EQ(client.get_base_directory(), c.stored);
        EXPECT_EQ(client.get_state(), vellumcrest_client::kOpen);
    }
    struct stat info
    {
    };
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    // The mask removes the file type bits from the mode; what remains must give the owner full
    // access and the group and others none.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    vellumcrest_client client;
    client.set_callbacks(front::callbacks(&target_));
    // Keeps the empty default directory. The refused open must leave the client as it was before:
    // closed and without a base directory.
    OpenArgs empty;
    EXPECT_FALSE(open_client(client, empty)); // no folder for a database
    EXPECT_EQ(client.get_base_directory(), "");
    EXPECT_EQ(client.get_state(), vellumcrest_client::kClosed);
}

// Opening succeeds both with and without the flag, so the difference shows in what the database
// contains: the stored owner can start an offline session, or is unknown.
TEST_F(ClientFacade, ResetFlagReplacesAnExistingDatabase)
{
    // The order matters: the round with reset replaces the database written in SetUp, after which
    // the owner could not be found.
    for (const bool reset : {false, true}) {
        vellumcrest_client client;
        client.set_callbacks(front::callbacks(&target_));
        OpenArgs args;
        args.directory = base();
        args.reset = reset;
        ASSERT_TRUE(open_client(client, args));
        // A fresh database holds no users: the owner is unknown.
        EXPECT_EQ(client.start_offline(), !reset) << reset;
        // Needed for the round without reset, as destroying a client with a running offline
        // session is fatal. A refused start has closed the client already.
        if (client.is_offline())
            client.stop_offline();
    }
}

TEST_F(ClientFacade, OfflineSessionOnAStoredUserAndItsEnd)
{
    vellumcrest_client client;
    client.set_callbacks(front::callbacks(&target_));
    OpenArgs args;
    args.directory = base();
    ASSERT_TRUE(open_client(client, args));
    ASSERT_TRUE(client.start_offline());
    EXPECT_TRUE(client.is_offline());
    EXPECT_TRUE(client.is_session_ready());
    // No office data stored: the default policy's expiry.
    EXPECT_EQ(client.get_office_data_parameters().key_expiry_months, front::OfficePolicy{}.key_expiry_months);
    // No office data was read, and -1 tells that apart from a stored level.
    EXPECT_EQ(client.get_office_data_parameters().office_security_level, -1);
    std::unique_ptr<vellumcrest_serialized_object> options;
    ASSERT_TRUE(client.get_current_user_private_data(options));
    // The cast checks the actual class, which shows that the options came from the front end's own
    // default and not from some other object.
    EXPECT_NE(dynamic_cast<front::UserOptions*>(options.get()), nullptr);
    EXPECT_EQ(client.get_transfer_parameters().upload_chunk_size, 256u * 1024);
    // Ids start at 1 and go up by one with each call within a session.
    EXPECT_EQ(client.get_next_request_id(), 1);
    EXPECT_EQ(client.get_next_request_id(), 2);

    client.stop_offline();
    EXPECT_EQ(client.get_state(), vellumcrest_client::kClosed);
    // Ending the session also lets go of the database, which is why the same client can open it
    // again below.
    EXPECT_FALSE(client.has_database());
    // The callback ran once, was told that the end was not remote, and ran on a thread holding no
    // lock.
    EXPECT_EQ(session_ends().count, 1);
    EXPECT_FALSE(session_ends().last_remote);
    EXPECT_EQ(session_ends().locks_held, 0);

    // The next session counts its request ids from 1 again.
    ASSERT_TRUE(open_client(client, args));
    ASSERT_TRUE(client.start_offline());
    EXPECT_EQ(client.get_next_request_id(), 1);
    client.stop_offline();
}

// A refused offline start does not leave the client open: it closes the session and releases the
// database, so a further attempt begins with open.
TEST_F(ClientFacade, OfflineRefusalsCloseTheSession)
{
    struct Case
    {
        const char* user;
        const char* passphrase;
        const char* log_line;
    };
    // The disabled user comes with the correct pass phrase and still gets the line for an unknown
    // user, while a wrong pass phrase has a line of its own.
    const Case cases[] = {
        {"nobody", kPassphrase, "vellumcrest_client::start_offline: invalid username"},
        {kDisabled, "dave pass phrase", "vellumcrest_client::start_offline: invalid username"},
        {kOwner, "wrong pass phrase", "vellumcrest_client::start_offline: invalid passphrase"},
    };
    for (const Case& c : cases) {
        vellumcrest_client client;
        client.set_callbacks(front::callbacks(&target_));
        OpenArgs args;
        args.directory = base();
        args.user = c.user;
        args.passphrase = c.passphrase;
        // Open accepts all three cases, since neither the user nor the pass phrase is checked
        // against the database before the start.
        ASSERT_TRUE(open_client(client, args)) << c.user;
        // Created after open, so the captured lines begin with those of the start.
        LogCapture log;
        EXPECT_FALSE(client.start_offline()) << c.user;
        // Compares the last line, so further lines before it would not matter.
        EXPECT_EQ(log.messages().back(), c.log_line) << c.user;
        EXPECT_EQ(client.get_state(), vellumcrest_client::kClosed);
        EXPECT_FALSE(client.has_database());
    }
}

// The start fails at once and cleans up within the call; there is no session whose end would have
// to be awaited.
TEST_F(ClientFacade, AConnectionThatCannotStartLeavesTheClientClosedWithoutADatabase)
{
    vellumcrest_client client;
    client.set_callbacks(front::callbacks(&target_));
    OpenArgs args;
    args.directory = base();
    // An empty host does not stop open, which does not connect; start_online is the first to fail
    // on it.
    args.server_host = "";
    ASSERT_TRUE(open_client(client, args));
    LogCapture log;
    EXPECT_FALSE(client.start_online());
    EXPECT_EQ(client.get_state(), vellumcrest_client::kClosed);
    EXPECT_FALSE(client.has_database());
    // The next session begins with open.
    ASSERT_TRUE(open_client(client, args));
}

// The user interface stores its state from the session-end callback through
// the engine: it must find the session still ready and no lock held.
vellumcrest_client* g_ending_client = nullptr;
// Starts as false, so the test also fails if the callback does not run.
std::atomic<bool> g_ready_at_end{false};

// A plain function, as the hook takes a function pointer; it finds the client through the global.
void store_state_at_end(bool)
{
    g_ready_at_end = g_ending_client->is_session_ready();
}

TEST_F(ClientFacade, TheSessionEndCallbackRunsWithoutTheLockWhileTheSessionIsReady)
{
    vellumcrest_client client;
    client.set_callbacks(front::callbacks(&target_));
    OpenArgs args;
    args.directory = base();
    ASSERT_TRUE(open_client(client, args));
    ASSERT_TRUE(client.start_offline());
    // Set before the stop, because the callback runs inside stop_offline and dereferences the
    // pointer.
    g_ending_client = &client;
    set_session_end_work(&store_state_at_end);
    client.stop_offline();
    // The hook is global to the process and would otherwise run at the session ends of later
    // tests, with no client to look at.
    set_session_end_work(nullptr);
    g_ending_client = nullptr;
    EXPECT_TRUE(g_ready_at_end);
    EXPECT_EQ(session_ends().locks_held, 0);
}

// Unlike a running session, an open client that was never started may simply be destroyed.
TEST_F(ClientFacade, DestructionInTheOpenStateReleasesTheDatabase)
{
    OpenArgs args;
    args.directory = base();
    {
        // The block ends this client's life before the second one opens; if the database stayed
        // held, that open would be refused.
        vellumcrest_client first;
        first.set_callbacks(front::callbacks(&target_));
        ASSERT_TRUE(open_client(first, args));
    }
    vellumcrest_client second;
    second.set_callbacks(front::callbacks(&target_));
    EXPECT_TRUE(open_client(second, args));
}

// A caller can tell a database in use elsewhere from other failures, for instance to word its
// message differently.
TEST_F(ClientFacade, ARefusedOpenSaysWhetherAnotherHolderKeepsTheDatabase)
{
    OpenArgs args;
    args.directory = base();
    bool held = false;
    std::string reason;
    vellumcrest_client first;
    first.set_callbacks(front::callbacks(&target_));
    EXPECT_FALSE(first.get_open_refusal(held, reason)); // nothing refused yet
    ASSERT_TRUE(open_client(first, args));
    // A successful open has no refusal to report, so the call answers false.
    EXPECT_FALSE(first.get_open_refusal(held, reason));

    vellumcrest_client second;
    second.set_callbacks(front::callbacks(&target_));
    // The first client is still open on the same directory and holds the database, although both
    // are in one process.
    EXPECT_FALSE(open_client(second, args));
    ASSERT_TRUE(second.get_open_refusal(held, reason));
    EXPECT_TRUE(held) << reason;

    // Any other refusal carries its reason.
    OpenArgs nowhere;
    // The refused client is still closed and may call open again; this time the empty directory is
    // the cause.
    EXPECT_FALSE(open_client(second, nowhere));
    ASSERT_TRUE(second.get_open_refusal(held, reason));
    // The value was true after the refusal before, so this checks that each refusal is reported
    // for itself.
    EXPECT_FALSE(held);
    EXPECT_FALSE(reason.empty());
}

// The constructor registers the client as the current one and the newest wins. A destructor clears
// the registration only if it is its own; otherwise destroying the first client would leave the
// second without a way to show fatal errors.
TEST_F(ClientFacade, OnlyTheClientThatRegisteredClearsTheFatalErrorPresenter)
{
    auto first = std::make_unique<vellumcrest_client>();
    EXPECT_EQ(GetCurrentEngineClient(), first.get());
    auto second = std::make_unique<vellumcrest_client>();
    EXPECT_EQ(GetCurrentEngineClient(), second.get());
    first.reset();
    EXPECT_EQ(GetCurrentEngineClient(), second.get());
    second.reset();
    EXPECT_EQ(GetCurrentEngineClient(), nullptr);
}

std::atomic<int> g_boxes{0};
// Counts by caption, so a box with another caption does not make the test pass.
void record_box(const char*, const char* caption)
{
    if (std::string(caption) == "Fatal Error")
        ++g_boxes;
}

// Makes the lock accessor callable from the test, which needs to take the client's lock from
// outside.
class LockHolder : public vellumcrest_client
{
public:
    using vellumcrest_client::client_lock;
};

// A fatal error can occur while some thread holds the lock, so the box must not wait for it. If it
// did, the release below would never be reached and the test would hang.
TEST_F(ClientFacade, TheFatalErrorBoxShowsWhileAnotherThreadHoldsTheLock)
{
    g_boxes = 0;
    LockHolder client;
    client.set_fatal_message_box(&record_box);
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // Takes the lock and keeps it until told to let go; the flags are atomic because two threads
    // use them.
    std::thread holder([&] {
        CriticalSectionLock guard(&client.client_lock());
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Waits until the lock is really taken, as the box could otherwise appear before the other
    // thread holds it and the test would prove nothing.
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    client.show_fatal_error("text");
    release = true;
    holder.join();
    EXPECT_EQ(g_boxes, 1);
}

// A listening socket on loopback: the connection attempt starts.
class Listener
{
public:
    Listener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port is left at zero, which lets the system choose a free one, so tests running side
        // by side do not collide.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Used in both directions: bind takes the size of the address, and getsockname writes back
        // the size it filled in.
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("listen failed");
        // The chosen port comes back in network byte order from getsockname and is converted for
        // use in OpenArgs.
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    std::int32_t port() const { return port_; }

private:
    int fd_ = -1;
    std::int32_t port_ = 0;
};

// The listener accepts nothing and sends nothing. The system completes the connection from the
// backlog, so the client stays in its first substate for as long as the test looks at it.
TEST_F(ClientFacade, OnlineSessionIsNotReadyBeforeAuthenticationAndStopEndsIt)
{
    Listener listener;
    vellumcrest_client client;
    client.set_callbacks(front::callbacks(&target_));
    OpenArgs args;
    args.directory = base();
    args.server_port = listener.port();
    ASSERT_TRUE(open_client(client, args));
    ASSERT_TRUE(client.start_online());
    EXPECT_TRUE(client.is_online());
    EXPECT_EQ(client.get_online_substate(), vellumcrest_client::kAwaitingInit);
    // Being online is not enough for a ready session; the substate has to get past authentication
    // first.
    EXPECT_FALSE(client.is_session_ready());
    std::unique_ptr<vellumcrest_client_request_data> record;
    // Nothing has been parked yet, so asking for a record is answered with false.
    EXPECT_FALSE(client.pop_request_data(0, record));
    client.stop_online();
    front::Event ended;
    // The end arrives as notification 0x03; its first value is 0 here, where the client itself
    // asked for the stop.
    ASSERT_TRUE(target_.wait_for(0x03, &ended));
    EXPECT_EQ(ended.a, 0);
    // The notification may come before the event thread is done, so the state and the database are
    // checked after the thread has finished.
    client.wait_for_event_thread();
    EXPECT_EQ(client.get_state(), vellumcrest_client::kClosed);
    EXPECT_FALSE(client.has_database());
    EXPECT_EQ(session_ends().count, 1);
    EXPECT_EQ(session_ends().locks_held, 0);
}

// While notifications are blocked they are kept up to a fixed limit; passing it ends the session
// instead of dropping events silently.
TEST_F(ClientFacade, AnOverflowingHoldBackEndsTheOnlineSessionWithAReason)
{
    Listener listener;
    vellumcrest_client client;
    client.set_callbacks(front::callbacks(&target_));
    OpenArgs args;
    args.directory = base();
    args.server_port = listener.port();
    ASSERT_TRUE(open_client(client, args));
    // Held from the start, so that none of the engine's own codes of the
    // login reaches the interface before the hold.
    client.block_notifications();
    ASSERT_TRUE(client.start_online());
    // The engine's own codes of the login may already be held, so the
    // overflow can come before the last of these; the sending stops there,
    // as a notification sent while the event thread ends the session could
    // otherwise be held behind the session's end.
    for (std::size_t i = 0;
         i <= vellumcrest_client::kMaximumBlockedNotifications && client.get_session_end_reason().empty();
         ++i)
        client.send_notification(0x26, static_cast<std::int32_t>(i), -1);
    // The session is ended by the event thread, so the closed state and the reason are final only
    // after it has finished.
    client.wait_for_event_thread();
    EXPECT_EQ(client.get_state(), vellumcrest_client::kClosed);
    EXPECT_EQ(client.get_session_end_reason(), "blocked message queue overflow");
    // The held events died with the session; its end waits for the user
    // interface to unblock.
    EXPECT_TRUE(target_.events().empty());
    // Unblocking delivers the single notification that is left, the session end; none of the 0x26
    // events sent above may appear.
    client.unblock_notifications();
    EXPECT_EQ(target_.codes(), (std::vector<std::int32_t>{0x03}));

    // A new session starts without the old reason.
    ASSERT_TRUE(open_client(client, args));
    // An offline session is enough to show this, as the reason belongs to the client and not to
    // the connection.
    ASSERT_TRUE(client.start_offline());
    EXPECT_EQ(client.get_session_end_reason(), "");
    client.stop_offline();
}

// The death tests' functions have no access to the fixture, so its directory is handed to them
// here.
std::string g_death_base;

// Runs in the child process of a death test and never returns: either open ends the process with a
// fatal error, or the exit at the bottom does.
void open_with_callback_missing(int number)
{
    using unset = void (*)(vellumcrest_client_callbacks&);
    // Each entry clears one callback; number counts from 1, so 1 clears object_builder and 19
    // clears session_end. The test below relies on this order, and a new entry before the 14th
    // would shift its exception.
    static const unset unsetters[] = {
        [](vellumcrest_client_callbacks& c) { c.object_builder = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.header_class = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.metadata_class = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.version_metadata_class = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.private_data_class = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.user_options_class = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.office_options_class = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.persistent_state_class = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.chat_message_class = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.default_private_data = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.default_user_options = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.default_office_options = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.default_persistent_state = nullptr; },
        [](vellumcrest_client_callbacks& c) {
            c.key_expiry_months = nullptr;
            // Cleared in the same case, since this one is expected to be accepted and can show
            // both at once.
            c.user_data = 0; // not required either
        },
        [](vellumcrest_client_callbacks& c) { c.unique_id = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.user_manager_log = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.transfer_tuning = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.notification = nullptr; },
        [](vellumcrest_client_callbacks& c) { c.session_end = nullptr; },
    };
    vellumcrest_client client;
    vellumcrest_client_callbacks callbacks = front::callbacks(nullptr);
    // Turns the number counted from 1 into an index; a number outside 1 to 19 would read beyond
    // the table.
    unsetters[number - 1](callbacks);
    client.set_callbacks(callbacks);
    OpenArgs args;
    args.directory = g_death_base;
    open_client(client, args);
    // Ends the process without running destructors. The code 0 tells acceptance apart from the 255
    // of a fatal error.
    std::_Exit(0); // reached only when open accepted the callbacks
}

TEST_F(ClientFacade, EveryCallbackButTheKeyExpiryOneIsRequired)
{
    g_death_base = base();
    // The bound is the number of entries in the table above and has to grow with it, or new
    // callbacks would go untested.
    for (int number = 1; number <= 19; ++number) {
        // Entry 14 clears key_expiry_months, the one callback open can do without, so here the
        // child must reach its normal exit.
        if (number == 14) {
            EXPECT_EXIT(open_with_callback_missing(number), ::testing::ExitedWithCode(0), "");
            continue;
        }
        // The message is matched against the child's error output, so the log is sent there first.
        // Naming open in the pattern makes sure that open itself refused, not some later use of
        // the missing callback.
        EXPECT_EXIT(
            {
                log_to_stderr();
                open_with_callback_missing(number);
            },
            ::testing::ExitedWithCode(255), "Function: vellumcrest_client::open")
            << number;
    }
}

// Each start or stop is bound to a state, and calling it in another one ends the process instead
// of returning false.
TEST_F(ClientFacade, MisuseOfTheLifeCycleIsFatal)
{
    g_death_base = base();
    // Each case has a label, the misuse as a lambda without captures, and the function that the
    // fatal message must name.
    static const FatalCase cases[] = {
        {"start_online before open", [] { vellumcrest_client().start_online(); },
         "vellumcrest_client::start_online"},
        {"start_offline before open", [] { vellumcrest_client().start_offline(); },
         "vellumcrest_client::start_offline"},
        {"stop_offline while closed", [] { vellumcrest_client().stop_offline(); },
         "vellumcrest_client::stop_offline"},
        {"stop_online while closed", [] { vellumcrest_client().stop_online(); },
         "vellumcrest_client::stop_online"},
        {"open twice",
         [] {
             // The first open succeeds and the second finds the client no longer closed, which is
             // the misuse.
             vellumcrest_client client;
             client.set_callbacks(front::callbacks(nullptr));
             OpenArgs args;
             args.directory = g_death_base;
             open_client(client, args);
             open_client(client, args);
         },
         "vellumcrest_client::open"},
        {"an empty pass phrase",
         [] {
             vellumcrest_client client;
             client.set_callbacks(front::callbacks(nullptr));
             OpenArgs args;
             args.directory = g_death_base;
             // The empty pass phrase is fatal in open itself, unlike a wrong one, which is
             // accepted there and refused at the start.
             args.passphrase = "";
             open_client(client, args);
         },
         "vellumcrest_client::open"},
        {"destroyed offline",
         [] {
             // The client goes out of scope at the end of the lambda with its session still
             // running, and the destructor is what fails.
             vellumcrest_client client;
             client.set_callbacks(front::callbacks(nullptr));
             OpenArgs args;
             args.directory = g_death_base;
             open_client(client, args);
             client.start_offline();
         },
         "vellumcrest_client::~vellumcrest_client"},
        {"destroyed online",
         [] {
             // Declared before the client so that it is destroyed after it: the port is still
             // listening when the client's destructor runs.
             Listener listener;
             vellumcrest_client client;
             client.set_callbacks(front::callbacks(nullptr));
             OpenArgs args;
             args.directory = g_death_base;
             args.server_port = listener.port();
             open_client(client, args);
             client.start_online();
         },
         "vellumcrest_client::~vellumcrest_client"},
    };
    expect_fatal_cases(cases);
}

} // namespace
