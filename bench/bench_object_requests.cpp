// Requests on objects against the stand-in office in process over loopback.
//
// 1. Lock and unlock round trips, of 1 object (default 500 pairs) and of
//    1,000 objects in one request (default 5 pairs): objects per second.
// 2. Creating 1,000 objects with three-member share lists through the
//    background request thread, from the queueing call to the answer 0x11,
//    beside the same creations made straight in the object model (the
//    floor: new object keys, key shares and signatures).
// 3. The delay until two other users hold a new object: from the creation
//    request until both of their engines have synchronised it (the next
//    synchronisation; live notices do not exist yet).
// Peak resident memory of the process at the end.
//
// Usage: bench_object_requests [--objects N] [--round-trips K]
#include "bench_office_session.h"
#include "bench_support.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "engine/vellumcrest_engine.h"
#include "server/net/office_server.h"
#include "server/store/office_store.h"
#include "support/key_session.h"
#include "support/office_objects.h"
#include "support/share_list_samples.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_user_source.h"
#include "support/test_users.h"

#include <algorithm>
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
#include <string>
#include <vector>

namespace {

using namespace vc::bench;

using clock_type = std::chrono::steady_clock;
namespace front = vc::test::front;

constexpr const char* kOffice = "office";
constexpr std::uint32_t kMessage = 2;

struct Options
{
    int objects = 1000;
    int round_trips = 500;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--objects") == 0)
            options.objects = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--round-trips") == 0)
            options.round_trips = std::max(1, std::atoi(argv[i + 1]));
    }
    return options;
}

// The answers of one session: creations, locks and unlocks.
struct Answers final : SessionAnswers
{
    Answers() : SessionAnswers({0x11, 0x12, 0x13}, std::chrono::minutes(10)) {}
};

using Session = OfficeSession<Answers>;

// count messages of alice's shared with bob and carol; their ids.
std::vector<std::int64_t> create(Session& session, int count, double* elapsed = nullptr)
{
    std::vector<front::Header> headers;
    for (int i = 0; i < count; ++i)
        headers.emplace_back("message " + std::to_string(i));
    front::Metadata metadata("metadata");
    vellumcrest_client::create_parameters parameters(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& p = parameters[static_cast<std::size_t>(i)];
        p.user_directory_timestamp = vc::test::kOfficeKeyTimestamp;
        p.object_kind = kMessage;
        p.header = &headers[static_cast<std::size_t>(i)];
        p.metadata = &metadata;
        p.unique_id.reset();
        p.share_list = vc::test::make_share_list({{"alice", vc::share_permission::kManager},
                                                  {"bob", vc::share_permission::kAuthor},
                                                  {"carol", vc::share_permission::kReader}});
        p.first_version_value = kMessage;
    }
    std::int32_t id = -1;
    const auto start = clock_type::now();
    require(session.client.enqueue_create_objects(parameters, id), "create refused");
    require(session.answers.wait_answer(id), "create failed");
    if (elapsed != nullptr)
        *elapsed = seconds(clock_type::now() - start);
    std::unique_ptr<vellumcrest_client_request_data> data;
    require(session.client.pop_request_data(session.answers.last_data, data), "no request data");
    return data->object_ids;
}

// Seconds per lock-and-unlock pair of the objects.
double lock_unlock(Session& session, const std::vector<std::int64_t>& ids, int pairs)
{
    const auto start = clock_type::now();
    for (int i = 0; i < pairs; ++i) {
        std::int32_t id = -1;
        require(session.client.request_lock_objects(ids, id), "lock refused");
        require(session.answers.wait_answer(id), "lock failed");
        require(session.client.request_unlock_objects(ids, id), "unlock refused");
        require(session.answers.wait_answer(id), "unlock failed");
    }
    return seconds(clock_type::now() - start) / pairs;
}

void bench_locks(Session& alice, const Options& options)
{
    const std::vector<std::int64_t> many = create(alice, options.objects);
    const double one = lock_unlock(alice, {many[0]}, options.round_trips);
    const int batch_pairs = std::max(1, options.round_trips / 100);
    const double all = lock_unlock(alice, many, batch_pairs);
    const double one_rate = 2.0 / one;
    const double all_rate = 2.0 * static_cast<double>(many.size()) / all;
    std::printf("lock+unlock of 1 object: %.0f us per pair, %.0f objects/s (%d pairs)\n", one * 1e6, one_rate,
                options.round_trips);
    std::printf(
        "lock+unlock of %zu objects: %.1f ms per pair, %.0f objects/s (%d pairs); ratio to 1 object %.1f\n",
        many.size(), all * 1e3, all_rate, batch_pairs, all_rate / one_rate);
}

void bench_creation(Session& alice, const Options& options, vc::test::KeySession& keys,
                    std::map<std::string, std::unique_ptr<vellumcrest_user>>& records)
{
    double request_s = 0;
    create(alice, options.objects, &request_s);

    // The floor: the same creations in the object model alone, with the
    // crypto session whose keys the records hold.
    vc::test::TestUserSource users;
    for (auto& [name, record] : records)
        users.add(*record);
    const auto start = clock_type::now();
    for (int i = 0; i < options.objects; ++i)
        vc::test::make_office_object(keys.crypto, *records.at("alice"), users, {"bob", "carol"},
                                     static_cast<std::uint64_t>(i + 1), 3000, "floor " + std::to_string(i));
    const double floor_s = seconds(clock_type::now() - start);
    std::printf("creating %d objects (3 members) through the background thread: %.1f ms, %.0f objects/s; "
                "in the object model alone: %.1f ms; ratio %.2f\n",
                options.objects, request_s * 1e3, options.objects / request_s, floor_s * 1e3,
                floor_s > 0 ? request_s / floor_s : 0.0);
}

void bench_reach(std::uint16_t port, Session& alice)
{
    const auto start = clock_type::now();
    const std::vector<std::int64_t> ids = create(alice, 1);
    Session bob(port, "bob");
    Session carol(port, "carol");
    bob.wait_synchronised();
    carol.wait_synchronised();
    const double delay = seconds(clock_type::now() - start);
    for (Session* other : {&bob, &carol}) {
        std::vector<std::int64_t> held;
        require(other->client.get_object_ids(kMessage, held), "no objects");
        require(std::find(held.begin(), held.end(), ids[0]) != held.end(), "the new object did not arrive");
    }
    std::printf("a new object held by two other users (next synchronisation): %.1f ms\n", delay * 1e3);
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
    std::map<std::string, std::unique_ptr<vellumcrest_user>> records;
    for (const char* name : {"alice", "bob", "carol"})
        records[name] = add_office_user(keys.crypto, server->store(), name);
    {
        Session alice(server->port(), "alice");
        alice.wait_synchronised();
        bench_locks(alice, options);
        bench_creation(alice, options, keys, records);
        bench_reach(server->port(), alice);
    }
    std::printf("peak resident memory: %.1f MB\n", peak_rss_mb());
    server->stop();
    return 0;
}
