// Server notifications and chats, in one run:
// 1. Chat round trips between two engines through the stand-in office over
//    loopback (alice says a line, bob answers once he has read it, alice
//    reads the answer): median and 99th percentile, lines per second; beside
//    a raw TCP echo of a message of the same size on loopback (the floor:
//    one round trip of the network, where a chat round trip has two through
//    the office).
// 2. The delay of a modify notice: from alice's lock or unlock request until
//    bob, carol and dave have all been told (0x29); median and 99th
//    percentile.
// 3. Handling one create notification of 10,000 objects on a ready engine
//    fed without a socket: decoding, merging and reporting (time), and the
//    process's peak memory before and after.
//
// Usage: bench_notifications_chat [--round-trips N] [--notices K] [--objects M]
#include "bench_office_session.h"
#include "bench_support.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "engine/vellumcrest_engine.h"
#include "server/net/office_server.h"
#include "server/store/office_store.h"
#include "support/key_session.h"
#include "support/office_objects.h"
#include "support/scripted_office.h"
#include "support/share_list_samples.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_user_source.h"
#include "support/test_users.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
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
namespace front = vc::test::front;

constexpr const char* kOffice = "office";
// Stands for the kind of object in both object benchmarks: create() sends it as the kind and as
// the first version value, and bench_create_notice asks the client for stored ids of this kind.
// The count check there holds only if make_office_object builds objects of the same kind.
constexpr std::uint32_t kMessage = 2;

struct Options
{
    int round_trips = 1000;
    int notices = 100;
    int objects = 10000;
};

// Reads flag and value pairs, two arguments at a time. An unknown flag is skipped together with
// its value, and a last flag without a value is ignored.
Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        // atoi gives 0 for text that is not a number, so "0", "-5" and "abc" all become 1. Each
        // benchmark needs at least one sample, because spread_of indexes into the vector without a
        // check for empty.
        const int value = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--round-trips") == 0)
            options.round_trips = value;
        else if (std::strcmp(argv[i], "--notices") == 0)
            options.notices = value;
        else if (std::strcmp(argv[i], "--objects") == 0)
            options.objects = value;
    }
    return options;
}

// Median and 99th percentile in microseconds.
struct Spread
{
    double median_us = 0;
    double p99_us = 0;
};
// Takes the samples by value because it sorts them, so the caller's order stays as it was. The
// samples are in seconds and must not be empty.
Spread spread_of(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    Spread out;
    // The upper of the two middle values when the count is even: with 1000 samples this is index
    // 500, the 501st smallest. The factor turns seconds into microseconds.
    out.median_us = samples[samples.size() / 2] * 1e6;
    // With 1000 samples this is index 990, so nine samples lie above it; with 100 or fewer it is
    // the largest sample.
    out.p99_us = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)] * 1e6;
    return out;
}

// The notifications of one engine as they happen (transport thread): the
// answers, the chat notices' parked records and the modify notices.
struct Events final : SessionAnswers
{
    Events() : SessionAnswers({0x11, 0x12}, std::chrono::minutes(5)) {}

    // noticed() adds at the back and next_chat_record takes from the front, so records are read in
    // the order their notices came. The reader holds the answers' mutex while it looks and erases.
    std::vector<std::int32_t> chat_data; // parked records of 0x2b and 0x2c
    // Goes up by one with each 0x29 and is not set back, so a waiter must compare it with a count
    // taken before its own request.
    int modified = 0;

private:
    // The last argument is the id under which the client has parked the record; next_chat_record
    // hands it to pop_notification_data. Nothing is locked or signalled here, so the waits on
    // these fields rely on the base class doing both around this call.
    void noticed(std::int32_t code, std::int32_t, std::int32_t b) override
    {
        if (code == 0x2b || code == 0x2c)
            chat_data.push_back(b);
        if (code == 0x29)
            ++modified;
    }
};

struct Session : OfficeSession<Events>
{
    // Returns once the engine is synchronised, so a benchmark can send requests straight after
    // construction and the start-up stays out of its figures.
    Session(std::uint16_t port, const std::string& user) : OfficeSession(port, user) { wait_synchronised(); }

    // Waits for the next 0x2b or 0x2c and takes its record.
    std::unique_ptr<vellumcrest_client_notification_data> next_chat_record()
    {
        std::int32_t id = -1;
        {
            std::unique_lock lock(answers.mutex);
            // The condition is tested before sleeping, so a notice that came before this call is
            // taken at once and cannot be missed.
            require(answers.changed.wait_for(lock, std::chrono::minutes(1),
                                             [&] { return !answers.chat_data.empty(); }),
                    "no chat notice");
            id = answers.chat_data.front();
            answers.chat_data.erase(answers.chat_data.begin());
        }
        std::unique_ptr<vellumcrest_client_notification_data> data;
        // Runs after the lock is released, so the transport thread can go on reporting notices
        // while the record is fetched.
        require(client.pop_notification_data(id, data), "no chat record");
        return data;
    }
    // Sends the line, waiting while an earlier request is still outstanding.
    void say(std::int64_t chat_id, const std::string& text)
    {
        front::ChatLine line(text);
        std::int32_t id = -1;
        // A refused request is tried again until the earlier one is done, with a yield between
        // tries and a failure after a million of them. When alice calls this, the time spent
        // waiting counts in her round trip, since her clock is already running.
        for (int i = 0; !client.request_chat_message(chat_id, line, id); ++i) {
            require(i < 1000000, "line not sent");
            std::this_thread::yield();
        }
    }
};

// --- 1. chat round trips -----------------------------------------------------

void bench_chat(std::uint16_t port, const Options& options)
{
    Session alice(port, "alice");
    Session bob(port, "bob");
    std::int32_t id = -1;
    // Opening is a request like any other: wait for its answer, then fetch the parked data that
    // answer names. The chat's id comes back as that data's object_id, and both sides need it to
    // send lines.
    require(alice.client.request_open_chat({"alice", "bob"}, vc::test::kOfficeKeyTimestamp, id),
            "open refused");
    require(alice.answers.wait_answer(id), "open failed");
    std::unique_ptr<vellumcrest_client_request_data> opened;
    require(alice.client.pop_request_data(alice.answers.last_data, opened), "no chat id");
    const std::int64_t chat = opened->object_id;
    // bob's invitation arrives through the same queue as chat lines. Left there, the responder
    // would take it for alice's first ping and answer one line too early, and each later answer
    // would be one ahead of its question.
    require(bob.next_chat_record() != nullptr, "bob not invited");

    // bob's user interface thread: answers every line it reads.
    std::thread responder([&] {
        // Runs exactly as often as alice's loop below, so the thread ends by itself and the join
        // returns. The record is dropped unread; its arrival is what matters.
        for (int i = 0; i < options.round_trips; ++i) {
            bob.next_chat_record();
            bob.say(chat, "pong");
        }
    });
    std::vector<double> samples;
    // Room is set aside first so that no sample's push_back has to allocate and move the vector in
    // the middle of the run.
    samples.reserve(static_cast<std::size_t>(options.round_trips));
    const auto all = clock_type::now();
    for (int i = 0; i < options.round_trips; ++i) {
        const auto start = clock_type::now();
        // alice sends her next line after she has read bob's answer, so one line is under way at a
        // time and the figure is latency, not throughput under load.
        alice.say(chat, "ping");
        alice.next_chat_record();
        samples.push_back(seconds(clock_type::now() - start));
    }
    // Taken before the join, so the time the responder needs to end is not counted.
    const double total = seconds(clock_type::now() - all);
    responder.join();
    const Spread chat_spread = spread_of(samples);
    // Each round trip carries two lines, the ping and the pong: 1000 round trips in half a second
    // are 4000 lines per second.
    std::printf("chat round trip through the office (%d): median %.0f us, p99 %.0f us, %.0f lines/s\n",
                options.round_trips, chat_spread.median_us, chat_spread.p99_us,
                2.0 * options.round_trips / total);
}

// A loopback TCP echo of size-byte messages; the round trips.
std::vector<double> tcp_echo(int round_trips, std::size_t size)
{
    // Builds a listener, an echoing thread and a client in one process, then times one message at
    // a time from the send until its last byte is back.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at zero, so the system picks a free one. getsockname then writes the chosen
    // port into the same address, which the client's connect uses below.
    require(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    socklen_t length = sizeof address;
    require(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0, "getsockname");
    // Must come before the connect. Once the socket listens, the client can connect through the
    // backlog even if the echo thread has not reached accept yet.
    require(::listen(listener, 1) == 0, "listen");
    const int one = 1;
    // TCP is a byte stream and recv may return part of a message, so this reads on until count
    // bytes are in: 128 bytes may arrive as 100 and then 28. It returns false when the other side
    // has closed or on an error.
    auto read_all = [](int socket, char* buffer, std::size_t count) {
        std::size_t at = 0;
        while (at < count) {
            const ssize_t got = ::recv(socket, buffer + at, count - at, 0);
            if (got <= 0)
                return false;
            at += static_cast<std::size_t>(got);
        }
        return true;
    };
    std::thread echo([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::vector<char> buffer(size);
        // Echoes whole messages until read_all fails, which in a normal run happens when the
        // client closes its socket.
        while (read_all(peer, buffer.data(), size))
            ::send(peer, buffer.data(), size, 0);
        ::close(peer);
    });
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    require(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "connect");
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<char> buffer(size, 'x');
    std::vector<double> samples;
    for (int i = 0; i < round_trips; ++i) {
        const auto start = clock_type::now();
        require(::send(socket, buffer.data(), size, 0) == static_cast<ssize_t>(size), "send");
        // The reply is read into the buffer that was sent, so the next message carries the echoed
        // bytes and no further memory is needed.
        require(read_all(socket, buffer.data(), size), "echo");
        samples.push_back(seconds(clock_type::now() - start));
    }
    ::close(socket);
    // The client's socket has to be closed before this: that is what ends the echo loop, and
    // without it the join would wait forever.
    echo.join();
    ::close(listener);
    return samples;
}

void bench_echo(const Options& options)
{
    // About the size of an encrypted chat line in its packet.
    constexpr std::size_t kLineBytes = 128;
    // Uses the same number of round trips as the chat, so both percentiles rest on equally many
    // samples.
    const std::vector<double> samples = tcp_echo(options.round_trips, kLineBytes);
    const Spread echo_spread = spread_of(samples);
    std::printf("raw TCP echo of %zu bytes on loopback (%d): median %.0f us, p99 %.0f us\n", kLineBytes,
                options.round_trips, echo_spread.median_us, echo_spread.p99_us);
}

// --- 2. modify notices ---------------------------------------------------------

std::vector<std::int64_t> create(Session& session, int count)
{
    // All headers are built before any address is taken. The parameters below point into this
    // vector, and a later emplace_back could move its elements and leave those pointers dangling.
    std::vector<front::Header> headers;
    for (int i = 0; i < count; ++i)
        headers.emplace_back("message " + std::to_string(i));
    // One metadata object serves all the new objects; it has to outlive the enqueue call that is
    // given its address.
    front::Metadata metadata("metadata");
    vellumcrest_client::create_parameters parameters(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        auto& p = parameters[i];
        p.user_directory_timestamp = vc::test::kOfficeKeyTimestamp;
        p.object_kind = kMessage;
        p.header = &headers[i];
        p.metadata = &metadata;
        p.unique_id.reset();
        // bob, carol and dave are in the share list as readers, which makes them the engines whose
        // notices bench_modify_notices waits for. alice is the manager and makes the changes.
        p.share_list = vc::test::make_share_list({{"alice", vc::share_permission::kManager},
                                                  {"bob", vc::share_permission::kReader},
                                                  {"carol", vc::share_permission::kReader},
                                                  {"dave", vc::share_permission::kReader}});
        p.first_version_value = kMessage;
    }
    std::int32_t id = -1;
    // All the objects go out in one request, so there is one answer to wait for, and its data
    // holds the new ids.
    require(session.client.enqueue_create_objects(parameters, id), "create refused");
    require(session.answers.wait_answer(id), "create failed");
    std::unique_ptr<vellumcrest_client_request_data> data;
    require(session.client.pop_request_data(session.answers.last_data, data), "no request data");
    return data->object_ids;
}

void bench_modify_notices(std::uint16_t port, const Options& options)
{
    Session alice(port, "alice");
    Session bob(port, "bob");
    Session carol(port, "carol");
    Session dave(port, "dave");
    const std::vector<std::int64_t> ids = create(alice, 1);
    Session* others[] = {&bob, &carol, &dave};
    std::vector<double> samples;
    for (int i = 0; i < options.notices; ++i) {
        int before[3];
        for (int k = 0; k < 3; ++k) {
            std::lock_guard lock(others[k]->answers.mutex);
            // The counts are read before the request goes out. Read afterwards, a fast notice
            // could already be included, and the wait below would then look for one more that
            // never comes.
            before[k] = others[k]->answers.modified;
        }
        const auto start = clock_type::now();
        std::int32_t id = -1;
        // Even turns lock and odd turns unlock, so each request changes the object's state and
        // there is something to tell the others. An odd number of notices leaves the object locked
        // at the end.
        const bool lock = i % 2 == 0;
        require(lock ? alice.client.request_lock_objects(ids, id)
                     : alice.client.request_unlock_objects(ids, id),
                "change refused");
        // Waiting for the three in turn gives the time of the slowest: if they are told after 300,
        // 900 and 500 microseconds, the third wait returns at once and the sample is about 900.
        for (int k = 0; k < 3; ++k) {
            Events& seen = others[k]->answers;
            require(seen.wait([&] { return seen.modified > before[k]; }), "notice missing");
        }
        samples.push_back(seconds(clock_type::now() - start));
        // alice's own answer is awaited after the sample is taken, so it does not add to the
        // delay, but before the next turn, so that her next request does not meet this one still
        // outstanding.
        require(alice.answers.wait_answer(id), "change failed");
    }
    const Spread notice_spread = spread_of(samples);
    std::printf("a modify notice at three other engines (%d changes): median %.0f us, p99 %.0f us\n",
                options.notices, notice_spread.median_us, notice_spread.p99_us);
}

// --- 3. one create notification of many objects --------------------------------------

// A ready engine fed server messages directly, as the transport would.
class fed_client : public vellumcrest_client
{
public:
    // Brings the client by hand to the point where it has logged in and waits for the answer to
    // its user sync, with no connection made. The state changes are made under the client's lock.
    void begin()
    {
        get_crypto_manager().initialize_session();
        CriticalSectionLock guard(&client_lock());
        set_state(kOnline);
        set_online_substate(kAwaitingInit);
        on_client_connect();
        // Uses up three ids so that the sync request made below carries 4, the id
        // bench_create_notice puts on its first answer.
        for (int i = 0; i < 3; ++i)
            get_next_request_id();
        auto request = std::make_unique<msg_cr_sync_users>();
        request->request_id = get_next_request_id();
        set_outstanding_request(std::move(request));
        set_online_substate(kAuthenticated);
    }
    // Sets the id in the caller's message, encodes it and passes the bytes to the client's own
    // receiving method, so they are decoded as bytes from the network would be.
    void feed(msg& message, std::int32_t request_id)
    {
        message.request_id = request_id;
        const std::vector<std::uint8_t> bytes = vc::test::encode_message(message);
        on_client_message(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    // The counterpart of begin(): the client is told of the disconnect first, then the crypto
    // session opened there is closed.
    void finish()
    {
        on_client_disconnect(false);
        get_crypto_manager().close_session();
    }
};

void bench_create_notice(const Options& options, vc::test::KeySession& keys,
                         std::map<std::string, std::unique_ptr<vellumcrest_user>>& records)
{
    vc::test::TestUserSource users;
    for (auto& [name, record] : records)
        users.add(*record);
    const auto made_start = clock_type::now();
    msg_sn_create_objects created;
    created.user_name = "bob";
    // The two numbers differ from object to object: the first gets 1 and 3000, and with 10,000
    // objects the last gets 10000 and 12999. The check on the stored count below needs the objects
    // to be distinct.
    for (int i = 0; i < options.objects; ++i)
        created.objects.push_back(vc::test::make_office_object(
            keys.crypto, *records.at("bob"), users, {"alice"}, static_cast<std::uint64_t>(i + 1),
            static_cast<std::uint64_t>(3000 + i), "object " + std::to_string(i)));
    const double made_s = seconds(clock_type::now() - made_start);
    // Encoded here for its size alone; feed() encodes the message again when it is delivered.
    const std::size_t bytes = vc::test::encode_message(created).size();

    vc::test::TempDir folder;
    front::RecordingTarget target;
    fed_client client;
    client.get_crypto_manager().set_passphrase_hash_clock(&vc::test::FakeClock::tick);
    client.set_callbacks(front::callbacks(&target));
    require(client.open(0, "", 0, "", "", "127.0.0.1", 1, 30, folder.path().string(), true, "alice", kOffice,
                        ObfuscatedString(passphrase_of("alice").c_str())),
            "open failed");
    client.begin();
    msg_sr_sync_users sync_users;
    sync_users.success = true;
    sync_users.complete = true;
    // The client is opened as alice, so her own record comes whole, while bob's comes in its
    // public form.
    sync_users.users.push_back(records.at("alice")->clone());
    sync_users.users.back()->set_timestamp(10);
    sync_users.users.push_back(records.at("bob")->clone_public());
    sync_users.users.back()->set_timestamp(11);
    // The three sync answers must come in this order with ids 4, 5 and 6: each one answers the
    // request the client makes after the one before.
    client.feed(sync_users, 4);
    msg_sr_sync_objects sync_objects;
    sync_objects.success = true;
    sync_objects.complete = true;
    client.feed(sync_objects, 5);
    msg_sr_sync_object_private_data sync_private;
    sync_private.success = true;
    sync_private.complete = true;
    client.feed(sync_private, 6);
    client.unblock_notifications();
    // The notification is to meet a client that has finished its sync, so a set-up that went wrong
    // stops here and is not timed.
    require(client.is_session_ready(), "not ready");

    // A peak never falls, so the figure after the run shows growth above what building and
    // encoding the objects had already reached.
    const double peak_before = peak_rss_mb();
    const auto start = clock_type::now();
    // The id -1 marks a message that answers no request, which is how a notification differs from
    // the sync answers above.
    client.feed(created, -1);
    const double handled_s = seconds(clock_type::now() - start);
    std::vector<std::int64_t> stored;
    // These checks come after the clock has stopped. They make sure that the time printed belongs
    // to a run that stored all the objects and reported them.
    require(client.get_object_ids(kMessage, stored), "no objects");
    require(stored.size() == static_cast<std::size_t>(options.objects), "objects missing");
    require(target.wait_for(0x26), "no 0x26");
    client.finish();
    std::printf("one create notification of %d objects (%.1f MB message): handled in %.2f s, %.0f objects/s; "
                "making them took %.2f s; peak memory %.1f MB before, %.1f MB after\n",
                options.objects, static_cast<double>(bytes) / 1e6, handled_s, options.objects / handled_s,
                made_s, peak_before, peak_rss_mb());
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const Options options = parse(argc, argv);
    vellumcrest_crypto_manager::set_passphrase_round_ceiling(1u << 22);
    vc::test::FakeClock::start(0, 1000);

    vc::test::KeySession keys;
    std::unique_ptr<vc::office::office_server> server;
    require(static_cast<bool>(vc::office::office_server::start_in_memory(kOffice, {}, server)), "no office");
    // Kept beyond the server's life: the last benchmark feeds alice's and bob's records to its
    // client itself.
    std::map<std::string, std::unique_ptr<vellumcrest_user>> records;
    for (const char* name : {"alice", "bob", "carol", "dave"})
        records[name] = add_office_user(keys.crypto, server->store(), name);
    bench_chat(server->port(), options);
    bench_echo(options);
    bench_modify_notices(server->port(), options);
    // The last benchmark uses no server, so it is stopped first and takes no part in that timing.
    server->stop();
    bench_create_notice(options, keys, records);
    return 0;
}
