// Logins of a real client while the stand-in office is flooded with
// connections, beside the same logins without the flood.
//
// The office runs in process at transport level 2 with one user, alice. A
// login is a client engine's whole round from a fresh data folder:
// start_online to 0x0f (synchronised), then the session ended again.
//
// 1. Without a flood: --logins logins one after the other; logins per second.
// 2. With a flood: --idle connections that never send a byte and --garbage
//    connections that send bytes no packet begins with are opened at once
//    and held open for the whole run; the logins start as soon as every
//    flood connection is made, so the first of them meet the office still
//    busy with the flood. Logins per second and the ratio to 1 (goal: at
//    least 0.5).
// 3. Beside it, with a flood made anew: how long a connection made just
//    after the flood's waits for its greeting.
//
// The two sides run alternately, best of --passes each: the machine is
// shared. Both ends of every connection are in this process, so the
// open-file limit is raised (the benchmark ends when it cannot be).
//
// Usage: bench_office_flood [--logins N] [--idle N] [--garbage N] [--passes P]
#include "bench_office_session.h"
#include "bench_support.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/vellumcrest_engine.h"
#include "server/net/office_server.h"
#include "server/store/office_store.h"
#include "support/connection_flood.h"
#include "support/key_session.h"
#include "support/office_test_client.h"
#include "support/open_file_limit.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_users.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace vc::bench;
using namespace std::chrono_literals;

constexpr const char* kOffice = "office";

struct Options
{
    int logins = 20;
    int idle = 500;
    int garbage = 500;
    int passes = 2;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--logins") == 0)
            options.logins = std::max(1, value);
        else if (std::strcmp(argv[i], "--idle") == 0)
            options.idle = std::max(0, value);
        else if (std::strcmp(argv[i], "--garbage") == 0)
            options.garbage = std::max(0, value);
        else if (std::strcmp(argv[i], "--passes") == 0)
            options.passes = std::max(1, value);
    }
    return options;
}

// Waits for the end of one session's login (0x0f) and for its end (0x03).
struct SessionEvents
{
    static void notify(std::int32_t code, std::uintptr_t user_data, std::int32_t, std::int32_t)
    {
        auto* self = reinterpret_cast<SessionEvents*>(user_data);
        std::lock_guard lock(self->mutex);
        if (code == 0x0f)
            self->synchronised = true;
        if (code == 0x03)
            self->ended = true;
        self->changed.notify_all();
    }
    bool wait_synchronised()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 600s, [this] { return synchronised || ended; }) && synchronised;
    }
    bool wait_ended()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 60s, [this] { return ended; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool synchronised = false;
    bool ended = false;
};

// One login of alice from a fresh data folder, to the end of its first
// synchronisation; the session is ended again.
void login_once(std::uint16_t port)
{
    vc::test::TempDir folder;
    SessionEvents session;
    vellumcrest_client client;
    open_for_login(client, callbacks_to(session), port, folder.path().string(), "alice", kOffice);
    require(client.start_online(), "start_online failed");
    require(session.wait_synchronised(), "a login did not complete");
    client.unblock_notifications();
    client.stop_online();
    require(session.wait_ended(), "a session did not end");
    client.wait_for_event_thread();
}

// Logins per second over the given number of logins.
double login_rate(std::uint16_t port, int logins)
{
    vc::test::Stopwatch watch;
    for (int i = 0; i < logins; ++i)
        login_once(port);
    return logins / watch.seconds();
}

// The flood's connections close with it; the office lets them go before
// the next step.
void wait_for_no_connections(vc::office::office_server& server)
{
    for (int wait = 0; wait < 600 && server.live_connections() > 0; ++wait)
        std::this_thread::sleep_for(100ms);
}

// Logins per second from the moment the flood's connections are made.
double flooded_login_rate(vc::office::office_server& server, const Options& options)
{
    double rate = 0;
    {
        vc::test::connection_flood flood(server.port(), static_cast<std::size_t>(options.idle),
                                         static_cast<std::size_t>(options.garbage));
        require(flood.failed_to_start() == 0, "a flood connection could not be started");
        require(flood.wait_connected(60s), "the flood connections were not all made");
        rate = login_rate(server.port(), options.logins);
    }
    wait_for_no_connections(server);
    return rate;
}

// How long a connection made just after the flood's waits for its greeting.
double greeting_after_flood_ms(vc::office::office_server& server, const Options& options)
{
    double milliseconds = 0;
    {
        vc::test::connection_flood flood(server.port(), static_cast<std::size_t>(options.idle),
                                         static_cast<std::size_t>(options.garbage));
        require(flood.failed_to_start() == 0, "a flood connection could not be started");
        require(flood.wait_connected(60s), "the flood connections were not all made");
        vc::test::Stopwatch watch;
        vc::test::office_test_client fresh(server.port());
        require(fresh.receive_as<msg_sn_init>(60s) != nullptr, "a fresh connection got no greeting");
        milliseconds = watch.milliseconds();
    }
    wait_for_no_connections(server);
    return milliseconds;
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const Options options = parse(argc, argv);
    vc::test::FakeClock::start(0, 1000);
    const auto flood_size = static_cast<rlim_t>(options.idle + options.garbage);
    require(vc::test::raise_open_file_limit(2 * flood_size + 512),
            "the open-file limit cannot hold the flood at both ends");

    vc::test::KeySession keys;
    std::unique_ptr<vc::office::office_server> server;
    require(static_cast<bool>(vc::office::office_server::start_in_memory(kOffice, {}, server)), "no office");
    add_office_user(keys.crypto, server->store(), "alice");
    const std::uint16_t port = server->port();

    double best_plain = 0;
    double best_flooded = 0;
    double best_greeting_ms = 0;
    for (int pass = 0; pass < options.passes; ++pass) {
        best_plain = std::max(best_plain, login_rate(port, options.logins));
        best_flooded = std::max(best_flooded, flooded_login_rate(*server, options));
        const double greeting_ms = greeting_after_flood_ms(*server, options);
        if (pass == 0 || greeting_ms < best_greeting_ms)
            best_greeting_ms = greeting_ms;
    }
    server->stop();

    const auto settings = vc::office::office_session_settings();
    std::printf("logins of a client engine (connect to 0x0f, empty office, transport level 2), "
                "%d per side, best of %d:\n",
                options.logins, options.passes);
    std::printf("  no flood                       %8.2f logins/s\n", best_plain);
    std::printf("  %d idle + %d garbage held     %8.2f logins/s\n", options.idle, options.garbage,
                best_flooded);
    std::printf("  ratio flooded / no flood       %8.2f  (goal >= 0.5)\n", best_flooded / best_plain);
    std::printf("greeting of a connection made just after the flood's: %.1f ms (pending limit %zu)\n",
                best_greeting_ms, settings.pending_connection_limit);
    return 0;
}
