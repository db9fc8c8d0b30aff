// The stand-in office serving a first synchronisation: 10,000 users and
// 50,000 objects (copies of one template user without key sets and one
// message-like object with an empty unique id) to a client that only decodes
// what it receives. The server runs in a child process over a store folder,
// so that its peak memory is its own. Side by side: a plain SQLite SELECT of
// the same blobs from the store file. Then handshakes plus logins per second
// (the client's pass-phrase hash made once, outside the loop).
//
// Prints records/s and MB/s of both, the server's peak RSS and the logins.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "engine/vellumcrest_engine.h"
#include "server/net/office_server.h"
#include "server/store/office_seeding.h"
#include "server/store/office_store.h"
#include "support/key_session.h"
#include "support/office_test_client.h"
#include "support/sample_content.h"
#include "support/share_list_samples.h"
#include "support/stopwatch.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The count includes the login user: seed_store adds her by hand and then 9,999 copies. main
// compares both counts with what the client received, so a change to the seeding has to keep them
// true.
constexpr std::size_t kUsers = 10000;
constexpr std::size_t kObjects = 50000;
constexpr int kLogins = 200;
// The second query in select_blobs spells this name out as a literal, so the two have to change
// together.
constexpr const char* kUser = "bench";
constexpr const char* kPassphrase = "bench pass phrase";

using vc::test::office_test_client;

// Counts the bytes the client reads off the wire.
class counting_channel final : public vc::test::office_client_channel
{
public:
    explicit counting_channel(std::uint16_t port) : inner_(port) {}
    bool write(const std::uint8_t* bytes, std::size_t size) override { return inner_.write(bytes, size); }
    bool read(std::vector<std::uint8_t>& out, std::chrono::milliseconds timeout) override
    {
        // The inner channel appends to the buffer, so only its growth counts: 500 bytes before and
        // 1,700 after add 1,200. Bytes that the client has not yet consumed are thus not counted
        // twice.
        const std::size_t before = out.size();
        const bool got = inner_.read(out, timeout);
        received += out.size() - before;
        return got;
    }
    std::uint64_t received = 0;

private:
    vc::test::office_socket_channel inner_;
};

// Ends the whole process with status 1, so code after a call to it can take the checked step as
// done.
void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_office_sync: %s\n", what.c_str());
    std::exit(1);
}

void seed_store(const std::filesystem::path& folder)
{
    vc::test::KeySession keys;
    std::unique_ptr<vc::office::office_store> store;
    if (!vc::office::office_store::create(folder, "bench office", store))
        fail("store not created");
    vellumcrest_user user;
    user.set_username(kUser);
    user.set_officename("bench office");
    user.set_enabled(true);
    // The pass phrase comes first and the || stops at a failure, so a user without one never
    // reaches the store.
    if (!user.change_passphrase(keys.crypto, -1, 0, ObfuscatedString(kPassphrase)) || !store->add_user(user))
        fail("user not added");
    if (!vc::office::seed_users(*store, user, "user", kUsers - 1))
        fail("users not seeded");

    vellumcrest_object object;
    object.set_object_type(2);
    // The login user has to be on the list as a reader, since the SELECT that is compared with the
    // synchronisation joins on her name and keeps readable rows only.
    vc::test::make_share_list(
        1, {{kUser, vc::share_permission::kReader}, {"user1", vc::share_permission::kManager}})
        .copy(object.share_list());
    const std::vector<std::uint8_t> header = vc::test::text_like(160, 1);
    const std::vector<std::uint8_t> metadata = vc::test::text_like(480, 2);
    // The sample text goes in as it is, without encryption, which is enough because nothing in
    // this program decrypts an object.
    object.encrypted_header().Set(static_cast<std::uint32_t>(header.size()), header.data());
    object.encrypted_metadata().Set(static_cast<std::uint32_t>(metadata.size()), metadata.data());
    auto audit = std::make_unique<vellumcrest_object_audit>();
    audit->set(vellumcrest_audit_action::modify_metadata, "user1", 1700000000, 1);
    object.audits().push_back(std::move(audit));
    if (!vc::office::seed_objects(*store, object, kObjects))
        fail("objects not seeded");
}

// The child: serves the folder until it is told to stop, once with the
// office's settings (transport level 2) and once at transport level 0; the
// two ports go to the pipe.
[[noreturn]] void serve_child(const std::filesystem::path& folder, int port_pipe)
{
    std::unique_ptr<vc::office::office_server> server;
    std::unique_ptr<vc::office::office_server> level0;
    // One office serves the folder; the level-0 one only answers the same
    // synchronisations beside it, on a store of its own opened without the
    // serving lock.
    std::unique_ptr<vc::office::office_store> second;
    if (!vc::office::office_server::start_on_folder(folder, {}, server) ||
        !vc::office::office_store::open(folder, second) ||
        !vc::office::office_server::start(std::move(second), {}, level0))
        _exit(1);
    // The settings are read, changed in one field and put back, so the rest stays as the server
    // started with it. This has to come before the ports are written, because the parent may
    // connect as soon as it has read them.
    vc::office::office_session_settings settings = level0->settings();
    settings.greeting.transport_security_level = 0;
    if (!level0->set_settings(settings))
        _exit(1);
    // The order is a contract with main, which takes the first port as transport level 2 and the
    // second as level 0.
    const std::uint16_t ports[2] = {server->port(), level0->port()};
    // Both ports go out in a single write of 4 bytes. A pipe takes so small a write whole, so the
    // parent's single read gets both or neither.
    if (write(port_pipe, ports, sizeof ports) != sizeof ports)
        _exit(1);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    int signal_number = 0;
    // sigwait needs the signal blocked beforehand; main blocks it before the fork and the child
    // inherits the mask. A SIGTERM that comes early therefore stays pending until this call
    // instead of killing the process.
    sigwait(&stop, &signal_number);
    server.reset();
    level0.reset();
    // _exit skips the exit handlers and stdio buffers inherited from the parent. With a plain
    // exit, the "seeded" line could be printed twice when the output goes to a file or a pipe.
    _exit(0);
}

// Reads the kernel's high-water mark, which is given in kB: "VmHWM: 204800 kB" gives 200.0, as
// stod skips the leading blanks and stops before the unit. The result is 0 when the process or the
// line is not there.
double peak_rss_mib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// User plus system CPU seconds the process has used.
double cpu_seconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself hold blanks or parentheses, so the
    // fields are counted from the last closing one. The 2 added below steps over it and the blank,
    // which makes the state the first field read.
    const std::size_t end_of_name = text.rfind(')');
    if (end_of_name == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(end_of_name + 2));
    std::string field;
    double ticks = 0;
    // Fields 14 and 15 (utime, stime) are the 12th and 13th after the name.
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i >= 12)
            ticks += std::stod(field);
    // The kernel counts in clock ticks: at 100 ticks a second, 250 user and 50 system ticks give
    // 3.0 seconds.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One request and its answer, under a fresh request id. The caller names the response type, since
// it cannot be deduced from the request. A missing or unsuccessful answer ends the program, so
// callers use the result without a check.
template <class Response> std::unique_ptr<Response> ask(office_test_client& client, msg& request)
{
    request.request_id = client.next_request_id();
    if (!client.send(request))
        fail("send failed");
    std::unique_ptr<Response> response = client.receive_as<Response>(std::chrono::seconds(120));
    if (response == nullptr || !response->success)
        fail("no answer to tag " + std::to_string(request.get_class_tag()));
    return response;
}

struct sync_figures
{
    std::size_t users = 0;
    std::size_t objects = 0;
    std::uint64_t wire_bytes = 0;
    // Counts finished passes of the two loops, not requests: a users pass sends one request, an
    // objects pass two. An object list that is already complete leaves its loop by break and is
    // not counted.
    int rounds = 0;
};

sync_figures first_synchronisation(std::uint16_t port)
{
    auto channel = std::make_unique<counting_channel>(port);
    // Taken before the channel is moved into the client. The move hands over the pointer and
    // leaves the channel where it is, so the counter stays readable while the client keeps it.
    counting_channel& counter = *channel;
    office_test_client client(std::move(channel));
    if (!client.handshake_and_login("bench office", kUser, kPassphrase))
        fail("login failed");
    sync_figures figures;
    // The handshake and the login have already been received here, so their bytes stay out of
    // wire_bytes, though the time main measures around this function includes them.
    const std::uint64_t before = counter.received;
    std::uint64_t after = 0;
    for (bool complete = false; !complete; ++figures.rounds) {
        msg_cr_sync_users request;
        request.last_known_user_timestamp = after;
        auto response = ask<msg_sr_sync_users>(client, request);
        // The highest timestamp seen becomes the next request's starting point, whatever the order
        // within a batch: stamps 3, 7 and 5 make the next request start from 7. The loop relies on
        // each unfinished batch raising it.
        for (const auto& user : response->users)
            after = std::max<std::uint64_t>(after, static_cast<std::uint64_t>(user->get_timestamp()));
        figures.users += response->users.size();
        complete = response->complete;
    }
    after = 0;
    for (bool complete = false; !complete; ++figures.rounds) {
        msg_cr_sync_objects list;
        list.last_known_timestamp = after;
        auto listed = ask<msg_sr_sync_objects>(client, list);
        // A complete list means there is nothing left to fetch, so the second request is left out.
        if (listed->complete)
            break;
        msg_cr_get_changed_objects get;
        // The request names no objects, only one timestamp for each, so its length has to match
        // the list just received. Zero fits a client that holds no audits yet.
        get.audit_timestamps.assign(listed->changed_object_ids.size(), 0);
        auto batch = ask<msg_sr_get_changed_objects>(client, get);
        figures.objects += batch->objects.size();
        after = batch->last_known_object_timestamp;
        complete = batch->complete;
    }
    msg_cr_sync_object_private_data data;
    // The answer is not used, but its bytes belong to a first synchronisation and are counted just
    // below.
    ask<msg_sr_sync_object_private_data>(client, data);
    figures.wire_bytes = counter.received - before;
    return figures;
}

// The same blobs straight from the store file.
void select_blobs(const std::filesystem::path& file, std::size_t& records, std::uint64_t& bytes)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail("sqlite open failed");
    // Reset on entry because main has this function timed repeatedly with the same variables;
    // otherwise a second run would report 120,000 records instead of 60,000.
    records = 0;
    bytes = 0;
    for (const char* query : {"SELECT record FROM users ORDER BY timestamp",
                              "SELECT o.record FROM objects o JOIN object_access a ON a.object_id = o.id "
                              "WHERE a.user_name = 'bench' AND a.readable = 1 ORDER BY o.timestamp"}) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) != SQLITE_OK)
            fail(sqlite3_errmsg(db));
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // Only the length is taken, with no decoding, which keeps this a lower bound to hold
            // the wire path against.
            bytes += static_cast<std::uint64_t>(sqlite3_column_bytes(statement, 0));
            ++records;
        }
        // Each statement has to be finalized before the close below, as sqlite3_close refuses a
        // connection that still has one.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}

// Handshake and login, with the client's hash of the pass phrase made once.
double logins_per_second(std::uint16_t port)
{
    ClearBuffer digest;
    const vc::test::Stopwatch watch;
    for (int i = 0; i < kLogins; ++i) {
        // A new client each time, so that every login pays for its own connection and handshake.
        office_test_client client(port);
        if (!client.handshake())
            fail("handshake failed");
        msg_cr_login login;
        login.office_name = "bench office";
        login.user_name = kUser;
        auto challenge = ask<msg_sr_login>(client, login);
        // An empty digest marks the first pass. Later passes reuse it, which works because the
        // same user's salt and round count stay as they are. The one hash falls inside the timed
        // span, spread over 200 logins.
        if (digest.GetSize() == 0 &&
            !client.crypto().make_login_digest(ObfuscatedString(kPassphrase), challenge->passphrase_salt,
                                               challenge->passphrase_round_count, digest))
            fail("digest refused");
        msg_cr_authenticate authenticate;
        const std::int32_t level = client.greeting().transport_security_level;
        // The response ties the digest to this connection's key data and to the server's
        // challenge, so it has to be made anew after each handshake and login answer.
        if (!client.crypto().make_login_response(
                level, client.client_key_data(), client.greeting().server_key_data, digest,
                challenge->server_challenge, authenticate.challenge_response))
            fail("response refused");
        client.crypto().make_challenge(authenticate.client_challenge);
        ask<msg_sr_authenticate>(client, authenticate);
    }
    return vc::test::rate_per_second(kLogins, watch.seconds());
}

} // namespace

int main()
{
    vellumcrest_engine_init();
    // The process id keeps runs at the same time apart; the removal below clears what an earlier
    // process with the same id may have left.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_office_sync_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    {
        const vc::test::Stopwatch seeding;
        seed_store(folder);
        std::printf("seeded %zu users and %zu objects in %.1f s\n", kUsers, kObjects, seeding.seconds());
    }

    int port_pipe[2];
    if (pipe(port_pipe) != 0)
        fail("pipe failed");
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    // Has to come before the fork, so that the child and the threads it starts have SIGTERM
    // blocked from their first moment.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    const pid_t child = fork();
    if (child == 0)
        serve_child(folder, port_pipe[1]);
    std::uint16_t ports[2] = {};
    if (read(port_pipe[0], ports, sizeof ports) != sizeof ports)
        fail("server did not start");
    const std::uint16_t port = ports[0];
    // The mark never falls, so it is read before the load and again after it; the difference is
    // what the synchronisation added to the peak.
    const double idle_rss = peak_rss_mib(child);

    // The child has already used CPU time to start its servers, which the subtraction below takes
    // out.
    const double server_cpu_before = cpu_seconds(child);
    const vc::test::Stopwatch watch;
    const sync_figures figures = first_synchronisation(port);
    const double wire_seconds = watch.seconds();
    const double server_cpu = cpu_seconds(child) - server_cpu_before;
    const double server_rss = peak_rss_mib(child);
    // Checked before anything is printed, so that a short synchronisation cannot pass for a fast
    // one.
    if (figures.users != kUsers || figures.objects != kObjects)
        fail("synchronised " + std::to_string(figures.users) + " users and " +
             std::to_string(figures.objects) + " objects");

    std::size_t select_records = 0;
    std::uint64_t select_bytes = 0;
    const double select_seconds = vc::test::best_seconds(3, [&] {
        select_blobs(folder / vc::office::office_store::kStoreFileName, select_records, select_bytes);
    });

    const double records = static_cast<double>(figures.users + figures.objects);
    std::printf("first synchronisation over loopback (%d rounds, transport level 2):\n", figures.rounds);
    std::printf("    %.0f records/s, %.1f MB/s on the wire (%.1f MB in %.2f s)\n",
                vc::test::rate_per_second(records, wire_seconds),
                vc::test::megabytes_per_second(static_cast<double>(figures.wire_bytes), wire_seconds),
                static_cast<double>(figures.wire_bytes) / 1e6, wire_seconds);
    std::printf("    server CPU %.2f s of it: %.0f records per server CPU second\n", server_cpu,
                vc::test::rate_per_second(records, server_cpu));
    std::printf("plain SQLite SELECT of the same blobs:\n");
    std::printf("    %.0f records/s, %.1f MB/s (%zu records, %.1f MB in %.3f s)\n",
                vc::test::rate_per_second(static_cast<double>(select_records), select_seconds),
                vc::test::megabytes_per_second(static_cast<double>(select_bytes), select_seconds),
                select_records, static_cast<double>(select_bytes) / 1e6, select_seconds);
    std::printf("    wire path takes %.1f times the SELECT\n", wire_seconds / select_seconds);
    std::printf("server peak RSS %.1f MiB (%.1f MiB before the synchronisation)\n", server_rss, idle_rss);
    // C++ leaves the order of these two calls open. That does no harm here, as each has its own
    // port, digest and stopwatch.
    std::printf("handshakes plus logins: %.0f per second at transport level 2, %.0f at level 0\n",
                logins_per_second(port), logins_per_second(ports[1]));

    kill(child, SIGTERM);
    int status = 0;
    // The child closes its stores after the signal, so the folder is removed only once it has
    // ended.
    waitpid(child, &status, 0);
    std::filesystem::remove_all(folder);
    return 0;
}
