// Requests on users against the stand-in office in process over loopback.
//
// 1. Managing users that creates N users (default 100): from the queueing
//    call to the answer 0x11, beside N pass-phrase changes on fresh records
//    alone (the floor: each created user gets a temporary pass phrase and
//    its keys wrapped under it). Both hash at the same round count.
// 2. request_change_user_status round trips (default 2000): median and
//    99th percentile from the call to 0x11, beside a raw TCP echo of a
//    message of the same size on loopback.
// Peak resident memory of the process at the end.
//
// Usage: bench_user_requests [--users N] [--round-trips K]
#include "bench_office_session.h"
#include "bench_support.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/vellumcrest_engine.h"
#include "server/net/office_server.h"
#include "server/store/office_store.h"
#include "support/key_session.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_users.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace vc::bench;

using clock_type = std::chrono::steady_clock;

constexpr const char* kOffice = "office";

struct Options
{
    int users = 100;
    int round_trips = 2000;
};

// Reads name and value in pairs. An unknown pair is skipped, and a last name without a value is
// ignored, leaving the default. Zero, negative or non-numeric values become 1, so every loop runs
// at least once.
Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--users") == 0)
            options.users = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--round-trips") == 0)
            options.round_trips = std::max(1, std::atoi(argv[i + 1]));
    }
    return options;
}

// Keeps the fraction, which the callers need when they multiply by 1000 to get microseconds.
double ms(clock_type::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes a copy because it sorts, leaving the caller's times in measured order. The index is cut
// down, not interpolated: for 2,000 values the median is index 999 (from 999.5) and the 99th
// percentile index 1,979 (from 1,979.01).
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    // Must come before size() - 1, which would wrap round for an empty vector.
    if (values.empty())
        return 0;
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
}

// The answers of one session of olga's.
struct Answers final : SessionAnswers
{
    Answers() : SessionAnswers({0x11, 0x12, 0x14}, std::chrono::minutes(10)) {}
};

// The constructor returns only after waiting for synchronisation, so that work stays out of the
// timings. The name must be that of the user main adds to the store.
struct Session : OfficeSession<Answers>
{
    explicit Session(std::uint16_t port) : OfficeSession(port, "olga") { wait_synchronised(); }
};

void bench_manage_users(Session& session, const Options& options)
{
    vellumcrest_client::user_records users;
    for (int i = 0; i < options.users; ++i) {
        users.push_back(vc::test::make_user("user" + std::to_string(i)));
        // Marks the record as a new user, so the whole batch travels as creations in one request.
        users.back()->management_state = vellumcrest_user::kCreated;
    }
    std::vector<ObfuscatedString> passphrases;
    std::int32_t id = -1;
    // Started once the records are ready, so making them isn't part of the request's time.
    const auto start = clock_type::now();
    require(session.client.enqueue_manage_users(users, &passphrases, id), "enqueue refused");
    // The enqueue call fills in id, and waiting on it ties the measured time to this request's own
    // answer.
    require(session.answers.wait_answer(id), "managing users failed");
    const double request_ms = ms(clock_type::now() - start);

    // The floor: the same pass-phrase changes on fresh records alone.
    vc::test::KeySession keys;
    // Uses the fake clock started in main, so the round count here doesn't hang on the speed of
    // the machine.
    keys.crypto.set_passphrase_hash_clock(&vc::test::FakeClock::tick);
    const auto floor_start = clock_type::now();
    for (int i = 0; i < options.users; ++i) {
        auto user = vc::test::make_user("floor" + std::to_string(i));
        ObfuscatedString temporary;
        keys.crypto.make_temporary_passphrase(temporary);
        require(static_cast<bool>(user->change_passphrase(keys.crypto, -1, 0, temporary)), "floor change");
    }
    const double floor_ms = ms(clock_type::now() - floor_start);
    // A request of 250 ms over a floor of 200 ms prints a ratio of 1.25; a floor of zero prints 0.
    std::printf(
        "managing users creating %d users: %.1f ms; %d pass-phrase changes alone: %.1f ms; ratio %.2f\n",
        options.users, request_ms, options.users, floor_ms, floor_ms > 0 ? request_ms / floor_ms : 0.0);
}

// Sends one request at a time and waits for its answer before the next, so this measures latency
// and not throughput.
void bench_status_round_trips(Session& session, const Options& options)
{
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(options.round_trips));
    for (int i = 0; i < options.round_trips; ++i) {
        std::int32_t id = -1;
        const auto start = clock_type::now();
        // The text cycles through ten endings, so each status differs from the one before it.
        require(session.client.request_change_user_status("status " + std::to_string(i % 10), id),
                "status refused");
        require(session.answers.wait_answer(id), "status failed");
        times.push_back(ms(clock_type::now() - start) * 1000.0);
    }
    std::printf("request_change_user_status round trip: median %.1f us, p99 %.1f us (%d trips)\n",
                percentile(times, 0.5), percentile(times, 0.99), options.round_trips);
}

// A blocking echo of fixed-size messages on loopback, the reference.
void bench_tcp_echo(const Options& options, std::size_t message_size)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero, so the system picks a free one; getsockname then writes it into
    // address, which the client's connect uses.
    require(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    socklen_t length = sizeof address;
    require(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0, "getsockname");
    // Listening before the thread starts lets connect succeed even if the server hasn't reached
    // accept yet.
    require(::listen(listener, 1) == 0, "listen");
    // One routine for both ends: the client sends and then receives, the echo side receives and
    // then sends the same bytes back. The loops are needed because a stream socket may move only
    // part of a message, say 40 of 64 bytes and then 24. False means an error or a closed
    // connection.
    const auto exchange = [message_size](int fd, bool echo, std::vector<char>& buffer) {
        std::size_t done = 0;
        if (!echo) {
            while (done < message_size) {
                const ssize_t n = ::send(fd, buffer.data() + done, message_size - done, 0);
                if (n <= 0)
                    return false;
                done += static_cast<std::size_t>(n);
            }
            // The same counter now tracks the bytes received.
            done = 0;
        }
        while (done < message_size) {
            const ssize_t n = ::recv(fd, buffer.data() + done, message_size - done, 0);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        if (echo) {
            done = 0;
            while (done < message_size) {
                const ssize_t n = ::send(fd, buffer.data() + done, message_size - done, 0);
                if (n <= 0)
                    return false;
                done += static_cast<std::size_t>(n);
            }
        }
        return true;
    };
    // Serves a single connection until an exchange fails. It captures locals by reference, so it
    // must be joined before this function returns.
    std::thread server([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        // TCP_NODELAY sends small messages at once instead of holding them back to be merged,
        // which would distort the round trip. The client sets it too.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::vector<char> buffer(message_size);
        while (exchange(fd, true, buffer)) {
        }
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    require(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "connect");
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<char> buffer(message_size, 'x');
    std::vector<double> times;
    for (int i = 0; i < options.round_trips; ++i) {
        const auto start = clock_type::now();
        require(exchange(fd, false, buffer), "echo");
        times.push_back(ms(clock_type::now() - start) * 1000.0);
    }
    ::close(fd);
    // Only works after the client socket is closed: the server's recv then returns 0 and its loop
    // ends. Joining first would wait forever.
    server.join();
    ::close(listener);
    std::printf("raw TCP echo of %zu bytes: median %.1f us, p99 %.1f us\n", message_size,
                percentile(times, 0.5), percentile(times, 0.99));
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const Options options = parse(argc, argv);
    // Set, like the fake clock below, before the first key session exists, so all hashing in the
    // run works under the same settings.
    vellumcrest_crypto_manager::set_passphrase_round_ceiling(1u << 22);
    vc::test::FakeClock::start(0, 1000);

    vc::test::KeySession keys;
    std::unique_ptr<vc::office::office_server> server;
    require(static_cast<bool>(vc::office::office_server::start_in_memory(kOffice, {}, server)), "no office");
    // Olga has to be in the store before the session below signs in under that name.
    add_office_user(keys.crypto, server->store(), "olga", true);
    {
        // The inner scope ends the session before the echo runs and before the server stops, so
        // the reference isn't measured beside a live session.
        Session session(server->port());
        bench_manage_users(session, options);
        bench_status_round_trips(session, options);
    }
    bench_tcp_echo(options, 64);
    // Client, office server and echo share this process, so the peak covers them all.
    std::printf("peak resident memory: %.1f MB\n", peak_rss_mb());
    server->stop();
    return 0;
}
