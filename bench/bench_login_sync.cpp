// Login and the first synchronisation of a client engine against the
// stand-in office over loopback.
//
// 1. Login latency on an office with one user (in process): from
//    start_online to 0x0a (authenticated) and to 0x0f (synchronised), median
//    of several logins, and the pass-phrase hash at the user's round count
//    apart (the engine makes it once per login; a real office stores hashes
//    timed to about half a second).
// 2. The first synchronisation of N users and M objects: the office runs in a
//    child process on a store folder seeded with copies of one user (names
//    only) and one object by bob shared with alice; the client logs in as
//    alice. Total time, sync time (0x0a to 0x0f), MB/s received on the wire,
//    client and server peak RSS (each process's high-water mark, reset before
//    the run). Beside it, the same batches (users, then the objects cut as
//    the office cut them) merged straight into a fresh database; the ratio
//    wire / direct (goal: at most 1.3).
//
//    Both sides run alternately, best of --passes each: the machine is
//    shared and the two sides do the same merges.
//
// Usage: bench_login_sync [--users N] [--objects M] [--logins K] [--passes P]
#include "bench_office_session.h"
#include "bench_support.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/merge/vellumcrest_object_merge_request.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "engine/vellumcrest_engine.h"
#include "server/net/office_server.h"
#include "server/store/office_seeding.h"
#include "server/store/office_store.h"
#include "support/key_session.h"
#include "support/office_objects.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_user_source.h"
#include "support/test_users.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace vc::bench;

using vc::test::Stopwatch;
namespace front = vc::test::front;
using clock_type = std::chrono::steady_clock;

constexpr const char* kOffice = "office";

struct Options
{
    int users = 10000;
    int objects = 50000;
    int logins = 15;
    int passes = 2;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--users") == 0)
            options.users = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--objects") == 0)
            options.objects = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--logins") == 0)
            options.logins = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--passes") == 0)
            options.passes = std::max(1, std::atoi(argv[i + 1]));
    }
    return options;
}

// The peak resident size since the last reset, in MB.
void reset_peak_rss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Times the notifications of one session as they happen (the posted copies
// arrive later) and keeps the newest received-bytes total.
struct SessionClock
{
    static void notify(std::int32_t code, std::uintptr_t user_data, std::int32_t a, std::int32_t b)
    {
        auto* self = reinterpret_cast<SessionClock*>(user_data);
        std::lock_guard lock(self->mutex);
        const auto now = clock_type::now();
        if (code == 0x0a)
            self->authenticated = now;
        if (code == 0x0f)
            self->synchronised = now;
        if (code == 0x2f)
            self->received_bytes = (static_cast<std::uint32_t>(a) & 0x80000000u)
                                       ? static_cast<std::uint64_t>(static_cast<std::uint32_t>(b)) * 1024
                                       : static_cast<std::uint64_t>(static_cast<std::uint32_t>(b));
        if (code == 0x03)
            self->ended = true;
        self->changed.notify_all();
    }
    bool wait_synchronised(std::chrono::seconds timeout)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [this] {
            return synchronised != clock_type::time_point{} || ended;
        }) && !ended;
    }
    bool wait_ended(std::chrono::seconds timeout)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return ended; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    clock_type::time_point authenticated{};
    clock_type::time_point synchronised{};
    std::uint64_t received_bytes = 0;
    bool ended = false;
};

struct LoginTimes
{
    double to_authenticated_ms = 0;
    double to_synchronised_ms = 0;
};

// One login of alice from a fresh data folder; the session is ended again.
LoginTimes login_once(std::uint16_t port, const std::string& base)
{
    SessionClock session;
    vellumcrest_client client;
    open_for_login(client, callbacks_to(session), port, base, "alice", kOffice);
    const auto start = clock_type::now();
    require(client.start_online(), "start_online failed");
    require(session.wait_synchronised(std::chrono::seconds(3600)), "the login did not complete");
    LoginTimes times;
    times.to_authenticated_ms =
        std::chrono::duration<double, std::milli>(session.authenticated - start).count();
    times.to_synchronised_ms =
        std::chrono::duration<double, std::milli>(session.synchronised - start).count();
    client.unblock_notifications();
    client.stop_online();
    require(session.wait_ended(std::chrono::seconds(60)), "the session did not end");
    client.wait_for_event_thread();
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void bench_login_latency(const Options& options)
{
    vc::test::KeySession keys;
    std::unique_ptr<vc::office::office_server> server;
    require(static_cast<bool>(vc::office::office_server::start_in_memory(kOffice, {}, server)), "no office");
    const auto alice = add_office_user(keys.crypto, server->store(), "alice");

    std::vector<double> authenticated;
    std::vector<double> synchronised;
    for (int i = 0; i < options.logins; ++i) {
        vc::test::TempDir folder;
        const LoginTimes times = login_once(server->port(), folder.path().string());
        authenticated.push_back(times.to_authenticated_ms);
        synchronised.push_back(times.to_synchronised_ms);
    }
    // The hash the engine makes at every login, alone.
    const vellumcrest_hashed_passphrase& hashed = alice->hashed_passphrase();
    vellumcrest_crypto_manager crypto(0);
    crypto.initialize_session();
    ClearBuffer digest;
    Stopwatch hash_watch;
    require(static_cast<bool>(crypto.make_login_digest(ObfuscatedString(passphrase_of("alice").c_str()),
                                                       hashed.get_salt(), hashed.get_round_count(), digest)),
            "hash");
    const double hash_ms = hash_watch.milliseconds();
    crypto.close_session();
    server->stop();

    std::printf("login latency (median of %d, transport level 2):\n", options.logins);
    std::printf("  connect to 0x0a            %8.2f ms  (%.2f ms without the hash)\n", median(authenticated),
                median(authenticated) - hash_ms);
    std::printf("  connect to 0x0f, empty     %8.2f ms  (%.2f ms without the hash)\n", median(synchronised),
                median(synchronised) - hash_ms);
    std::printf("  pass-phrase hash, %d rounds %6.2f ms\n", hashed.get_round_count(), hash_ms);
}

// The office of the second part in a store folder.
void seed_office(const std::string& folder, const Options& options, vc::test::KeySession& keys)
{
    std::unique_ptr<vc::office::office_store> store;
    require(static_cast<bool>(vc::office::office_store::create(folder, kOffice, store)), "store");
    vc::office::office_settings settings = store->settings();
    settings.keep_alive_seconds = 600;
    require(static_cast<bool>(store->set_settings(settings)), "settings");
    vc::test::TestUserSource users;
    auto alice = vc::test::make_user_with_keys(keys.crypto, "alice", passphrase_of("alice").c_str());
    require(static_cast<bool>(alice->change_passphrase(keys.crypto, -1, 0,
                                                       ObfuscatedString(passphrase_of("alice").c_str()))),
            "pass phrase");
    auto bob = vc::test::make_user_with_keys(keys.crypto, "bob", passphrase_of("bob").c_str());
    require(static_cast<bool>(store->add_user(*alice)), "alice");
    require(static_cast<bool>(store->add_user(*bob)), "bob");
    users.add(*alice);
    users.add(*bob);
    auto member = vc::test::make_user("member");
    member->set_officename(kOffice);
    require(static_cast<bool>(vc::office::seed_users(*store, *member, "member", options.users - 2)),
            "seed users");
    auto object = vc::test::make_office_object(keys.crypto, *bob, users, {"alice"}, 0,
                                               vc::test::kOfficeKeyTimestamp + 1, "benchmark object");
    require(static_cast<bool>(vc::office::seed_objects(*store, *object, options.objects)), "seed objects");
}

// The office in a child process, forked before the store is seeded so that
// its memory is its own; returns its pid. It opens the store once the parent
// writes to `ready`, sends its port, serves until the parent closes `stop`,
// then sends its peak RSS.
struct OfficeProcess
{
    pid_t pid = -1;
    int ready_write = -1;
    int port_read = -1;
    int stop_write = -1;
    int rss_read = -1;
};

OfficeProcess fork_office_process(const std::string& folder)
{
    int ready_pipe[2];
    int port_pipe[2];
    int stop_pipe[2];
    int rss_pipe[2];
    require(::pipe(ready_pipe) == 0 && ::pipe(port_pipe) == 0 && ::pipe(stop_pipe) == 0 &&
                ::pipe(rss_pipe) == 0,
            "pipes");
    const pid_t child = ::fork();
    require(child >= 0, "fork");
    if (child == 0) {
        ::close(ready_pipe[1]);
        ::close(port_pipe[0]);
        ::close(stop_pipe[1]);
        ::close(rss_pipe[0]);
        char byte = 0;
        if (::read(ready_pipe[0], &byte, 1) != 1)
            ::_exit(3);
        reset_peak_rss();
        std::unique_ptr<vc::office::office_server> server;
        if (!vc::office::office_server::start_on_folder(folder, {}, server))
            ::_exit(2);
        const std::uint16_t port = server->port();
        static_cast<void>(::write(port_pipe[1], &port, sizeof port));
        static_cast<void>(::read(stop_pipe[0], &byte, 1));
        server->stop();
        const double rss = peak_rss_mb();
        static_cast<void>(::write(rss_pipe[1], &rss, sizeof rss));
        ::_exit(0);
    }
    ::close(ready_pipe[0]);
    ::close(port_pipe[1]);
    ::close(stop_pipe[0]);
    ::close(rss_pipe[1]);
    return {child, ready_pipe[1], port_pipe[0], stop_pipe[1], rss_pipe[0]};
}

struct DirectResult
{
    double seconds = 0;
    std::size_t batches = 0;
};

// The same users and object batches merged straight into a fresh database.
DirectResult merge_directly(const std::string& store_folder, const std::string& base)
{
    std::unique_ptr<vc::office::office_store> store;
    require(static_cast<bool>(vc::office::office_store::open(store_folder, store)), "reopen store");
    std::unique_ptr<vellumcrest_user> requester;
    require(static_cast<bool>(store->find_user("alice", requester)) && requester != nullptr, "find alice");
    std::vector<std::unique_ptr<vellumcrest_user>> users;
    require(static_cast<bool>(store->users_changed_after(0, *requester, 0, users)), "users");
    std::vector<vc::office::object_change> changes;
    require(static_cast<bool>(store->object_changes_after(0, "alice", 0, changes)), "changes");
    std::vector<std::unique_ptr<vellumcrest_object>> objects;
    std::vector<std::size_t> sizes;
    for (const vc::office::object_change& change : changes) {
        std::unique_ptr<vellumcrest_object> object;
        require(static_cast<bool>(store->find_object(change.object_id, object)) && object, "object");
        ClearBuffer bytes;
        bool found = false;
        require(static_cast<bool>(store->find_object_bytes(change.object_id, bytes, found)) && found,
                "bytes");
        sizes.push_back(bytes.GetSize());
        objects.push_back(std::move(object));
    }
    store.reset();
    // Cut as the office cuts its batches.
    const vc::office::office_session_settings limits;
    std::vector<std::vector<std::unique_ptr<vellumcrest_object>>> batches;
    std::size_t batch_bytes = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::size_t size = sizes[i];
        if (batches.empty() || batches.back().size() >= limits.batch_record_limit ||
            batch_bytes + size > limits.batch_byte_limit) {
            batches.emplace_back();
            batch_bytes = 0;
        }
        batch_bytes += size;
        batches.back().push_back(std::move(objects[i]));
    }

    vellumcrest_crypto_manager crypto(0);
    crypto.set_passphrase_hash_clock(&vc::test::FakeClock::tick);
    crypto.initialize_session();
    std::unique_ptr<vellumcrest_database> database;
    require(static_cast<bool>(vellumcrest_database::create(database, base, 1, kOffice, "alice")), "database");
    const vellumcrest_client_callbacks callbacks = front::callbacks(nullptr);
    const ObfuscatedString passphrase(passphrase_of("alice").c_str());

    Stopwatch watch;
    bool changed = false;
    database->merge_local_users(crypto, false, "alice", passphrase, users, changed);
    require(static_cast<bool>(database->set_current_local_user("alice", crypto, passphrase)), "current user");
    static_cast<void>(database->update_trust_paths(crypto, 12));
    for (auto& batch : batches) {
        std::uint64_t newest = 0;
        for (const auto& object : batch)
            newest = std::max(newest, object->get_timestamp());
        vellumcrest_object_merge_request request(crypto, batch);
        request.key_lifetime = 12;
        request.skip_signature_check = true;
        request.server_timestamp = newest;
        request.builder = callbacks.object_builder;
        request.header_class = [&callbacks](std::uint32_t type) { return callbacks.header_class(type); };
        request.unique_id = [&callbacks](std::uint32_t type, const vellumcrest_serialized_object& header,
                                         vellumcrest_object_unique_id& out) {
            callbacks.unique_id(type, header, out);
            return true;
        };
        vellumcrest_object_merge_outcome outcome;
        require(static_cast<bool>(database->merge_local_objects(request, outcome)), "merge");
        require(outcome.refused_object_ids.empty(), "objects refused");
    }
    DirectResult result;
    result.seconds = watch.seconds();
    result.batches = batches.size();
    database->close();
    crypto.close_session();
    return result;
}

struct WirePass
{
    double total_seconds = 0;
    double sync_seconds = 0;
    double client_rss = 0;
    std::uint64_t received_bytes = 0;
};

// alice's first synchronisation from a fresh data folder.
WirePass first_sync_over_the_wire(std::uint16_t port, const Options& options)
{
    vc::test::TempDir client_dir;
    SessionClock session;
    WirePass pass;
    vellumcrest_client client;
    open_for_login(client, callbacks_to(session), port, client_dir.path().string(), "alice", kOffice, 600);
    reset_peak_rss();
    const auto start = clock_type::now();
    require(client.start_online(), "start_online");
    require(session.wait_synchronised(std::chrono::seconds(7200)), "the synchronisation did not complete");
    pass.client_rss = peak_rss_mb();
    pass.total_seconds = std::chrono::duration<double>(session.synchronised - start).count();
    pass.sync_seconds = std::chrono::duration<double>(session.synchronised - session.authenticated).count();
    pass.received_bytes = session.received_bytes;
    std::vector<std::int64_t> stored;
    require(client.get_object_ids(2, stored), "object ids");
    require(static_cast<int>(stored.size()) == options.objects, "not every object arrived");
    std::vector<std::string> names;
    require(client.get_usernames(names), "user names");
    require(static_cast<int>(names.size()) == options.users, "not every user arrived");
    client.unblock_notifications();
    client.stop_online();
    require(session.wait_ended(std::chrono::seconds(60)), "the session did not end");
    client.wait_for_event_thread();
    return pass;
}

void bench_first_sync(const Options& options)
{
    vc::test::TempDir store_dir;
    const std::string store_folder = (store_dir.path() / "office").string();
    const OfficeProcess office = fork_office_process(store_folder);

    Stopwatch seed_watch;
    {
        vc::test::KeySession keys;
        seed_office(store_folder, options, keys);
    }
    const double seed_seconds = seed_watch.seconds();
    const char go = 1;
    require(::write(office.ready_write, &go, 1) == 1, "ready");
    std::uint16_t port = 0;
    require(::read(office.port_read, &port, sizeof port) == sizeof port, "the office did not start");

    // Alternating passes, best of each: the machine is shared.
    WirePass best_wire;
    // Later passes start with the heap the direct merge left behind.
    double client_rss = 0;
    double best_direct = 0;
    std::size_t direct_batches = 0;
    for (int pass = 0; pass < options.passes; ++pass) {
        const WirePass wire = first_sync_over_the_wire(port, options);
        if (pass == 0)
            client_rss = wire.client_rss;
        if (pass == 0 || wire.sync_seconds < best_wire.sync_seconds)
            best_wire = wire;
        vc::test::TempDir direct_dir;
        const DirectResult direct = merge_directly(store_folder, direct_dir.path().string());
        if (pass == 0 || direct.seconds < best_direct)
            best_direct = direct.seconds;
        direct_batches = direct.batches;
    }
    static_cast<void>(::close(office.stop_write));
    double server_rss = 0;
    static_cast<void>(::read(office.rss_read, &server_rss, sizeof server_rss));
    ::waitpid(office.pid, nullptr, 0);

    const double megabytes = static_cast<double>(best_wire.received_bytes) / 1e6;
    std::printf("first synchronisation of %d users and %d objects (store seeded in %.1f s), best of %d:\n",
                options.users, options.objects, seed_seconds, options.passes);
    std::printf("  wire, connect to 0x0f      %8.2f s\n", best_wire.total_seconds);
    std::printf("  wire, 0x0a to 0x0f         %8.2f s  %.1f MB received, %.2f MB/s\n", best_wire.sync_seconds,
                megabytes, megabytes / best_wire.sync_seconds);
    std::printf("  direct merge, %zu batches   %8.2f s\n", direct_batches, best_direct);
    std::printf("  ratio wire / direct        %8.2f  (goal <= 1.3)\n", best_wire.sync_seconds / best_direct);
    std::printf("  peak RSS: client %.0f MB (first pass), office %.0f MB\n", client_rss, server_rss);
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const Options options = parse(argc, argv);
    vellumcrest_crypto_manager::set_passphrase_round_ceiling(1u << 22);
    vc::test::FakeClock::start(0, 1000);
    bench_login_latency(options);
    bench_first_sync(options);
    return 0;
}
