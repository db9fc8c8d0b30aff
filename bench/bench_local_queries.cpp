// The engine facade's overhead on the local queries of a ready session:
// get_local_users_info over 10,000 stored users and get_object_info over
// 50,000 signed objects, each through an offline vellumcrest_client and as
// the same database calls made directly on the client's database, in the
// same run. The verifications are cached before timing (one untimed pass),
// so both sides read what the user interface reads when it repaints a pane.
// Prints the best of three (ms per call or per pass), the ratio facade /
// direct, and the peak memory. The facade's extra work per snapshot: the
// lock, the parameters, and the default private data it hands out where the
// user keeps none.
//
// Usage: bench_local_queries [--users N] [--objects N] [--seconds S]
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/vellumcrest_engine.h"
#include "support/key_session.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_users.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using info_type = vellumcrest_object_info;
namespace front = vc::test::front;

constexpr const char* kOffice = "office";
constexpr const char* kOwner = "owner";
constexpr const char* kPassphrase = "owner pass phrase";
constexpr std::uint32_t kFlags = info_type::kHeaderObject | info_type::kShareList |
                                 info_type::kVersionSummary | info_type::kPrivateData | info_type::kCreation;

struct Options
{
    int users = 10000;
    int objects = 50000;
    double seconds = 1.0;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--users") == 0)
            options.users = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--objects") == 0)
            options.objects = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            options.seconds = std::atof(argv[i + 1]);
    }
    return options;
}

// The client with its database in reach, for the direct calls.
class BenchClient : public vellumcrest_client
{
public:
    using vellumcrest_client::database;
};

// A signed object of kind 1 created by the owner, its key under the owner's
// local key, as a merged Create leaves it.
void store_object(vellumcrest_database& database, vellumcrest_crypto_manager& crypto, vellumcrest_user& owner,
                  std::uint64_t object_id)
{
    vellumcrest_object object;
    object.set_object_id(object_id);
    object.set_object_type(1);
    object.set_timestamp(object_id);
    object.share_list().set_full_share(owner.get_username());
    const auto& local_key = owner.get_local_database_symmetric_key(crypto, owner.get_key_index());
    vellumcrest_object::symmetric_key object_key;
    crypto.make_symmetric_key(local_key, object_key);
    crypto.encrypt_symmetric_key_with_symmetric_key(local_key, object_key, object.local_object_key());
    object.set_local_key_index(owner.get_key_index());
    front::Header header("document " + std::to_string(object_id));
    front::Metadata metadata("summary");
    object.set_header_metadata(crypto, object_key, &header, &metadata);
    object.sign_share_list(crypto, owner);
    object.sign_header_metadata_unique_id(crypto, owner);
    auto audit = std::make_unique<vellumcrest_object_audit>();
    audit->set(vellumcrest_audit_action::create, owner.get_username(), vellumcrest_object_audit::kNoVersion,
               object.get_next_audit_sequence());
    audit->set_time(1000);
    audit->sign(crypto, owner);
    object.set_next_audit_sequence(object.get_next_audit_sequence() + 1);
    object.audits().push_back(std::move(audit));
    database.write_object(object);
}

bool write_office(const std::string& base, const Options& options)
{
    vc::test::KeySession session;
    vellumcrest_database database;
    if (!database.create_database(base, 1, kOffice, kOwner))
        return false;
    auto owner = vc::test::make_user_with_keys(session.crypto, kOwner, kPassphrase);
    if (!owner->change_passphrase(session.crypto, -1, 0, ObfuscatedString(kPassphrase)))
        return false;
    owner->set_timestamp(1);
    database.begin_transaction();
    database.write_user(*owner);
    for (int i = 1; i < options.users; ++i) {
        auto user = vc::test::make_user("user" + std::to_string(i));
        user->set_enabled(true);
        user->set_full_name("User " + std::to_string(i));
        user->set_timestamp(1);
        database.write_user(*user);
    }
    database.write_last_known_user_timestamp(1);
    database.commit_transaction();
    for (int first = 1; first <= options.objects; first += 1000) {
        database.begin_transaction();
        for (int id = first; id < first + 1000 && id <= options.objects; ++id)
            store_object(database, session.crypto, *owner, static_cast<std::uint64_t>(id));
        database.commit_transaction();
    }
    database.close();
    return true;
}

long peak_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Pair
{
    double facade_ms = 0;
    double direct_ms = 0;
};

void print(const char* what, const Pair& pair)
{
    std::printf("%-44s facade %10.3f ms   direct %10.3f ms   ratio %.3f\n", what, pair.facade_ms,
                pair.direct_ms, vc::test::ratio(pair.facade_ms, pair.direct_ms));
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const Options options = parse(argc, argv);
    vc::test::TempDir temp;
    const std::string base = temp.path().string();

    vc::test::Stopwatch setup;
    if (!write_office(base, options)) {
        std::fprintf(stderr, "the office database could not be written\n");
        return 1;
    }
    std::printf("%d users, %d signed objects written in %.1f s\n", options.users, options.objects,
                setup.seconds());

    front::RecordingTarget target;
    BenchClient client;
    const vellumcrest_client_callbacks callbacks = front::callbacks(&target);
    client.set_callbacks(callbacks);
    if (!client.open(0, "", 0, "", "", "127.0.0.1", 1, 30, base, false, kOwner, kOffice,
                     ObfuscatedString(kPassphrase)) ||
        !client.start_offline()) {
        std::fprintf(stderr, "no offline session\n");
        return 1;
    }
    vellumcrest_database& database = client.database();
    vellumcrest_crypto_manager& crypto = client.get_crypto_manager();
    const std::int32_t key_lifetime = client.get_office_data_parameters().key_expiry_months;

    // Users: the whole snapshot with trust paths per call.
    Pair users{1e300, 1e300};
    int counted = 0;
    for (int round = 0; round < 3; ++round) {
        const double facade = vc::test::operations_per_second(
            options.seconds,
            [&] {
                std::unique_ptr<vellumcrest_user_info> info;
                if (client.get_local_users_info(info))
                    counted = info->get_count();
            },
            1);
        const double direct = vc::test::operations_per_second(
            options.seconds,
            [&] {
                vellumcrest_user_info info;
                database.get_local_user_info(info, true);
            },
            1);
        users.facade_ms = std::min(users.facade_ms, 1000.0 / facade);
        users.direct_ms = std::min(users.direct_ms, 1000.0 / direct);
    }
    if (counted != options.users) {
        std::fprintf(stderr, "the snapshot held %d users\n", counted);
        return 1;
    }

    // Objects: one pass over every object per figure.
    auto direct_pass = [&] {
        int answered = 0;
        for (int id = 1; id <= options.objects; ++id) {
            info_type info;
            if (database.fetch_object_info(crypto, key_lifetime, static_cast<std::uint64_t>(id), false,
                                           kFlags, info, callbacks.object_builder, callbacks.header_class,
                                           callbacks.metadata_class, callbacks.version_metadata_class,
                                           callbacks.private_data_class))
                ++answered;
        }
        return answered;
    };
    auto facade_pass = [&] {
        int answered = 0;
        for (int id = 1; id <= options.objects; ++id) {
            info_type info;
            if (client.get_object_info(id, kFlags, info))
                ++answered;
        }
        return answered;
    };
    vc::test::Stopwatch cold;
    const int first = direct_pass();
    const double cold_s = cold.seconds();
    if (first != options.objects) {
        std::fprintf(stderr, "%d of %d objects gave a snapshot\n", first, options.objects);
        return 1;
    }
    // Best of three passes each, alternating, so that neither side always
    // runs first on a cold cache.
    Pair objects{1e300, 1e300};
    for (int round = 0; round < 3; ++round) {
        vc::test::Stopwatch watch;
        const int through_facade = facade_pass();
        objects.facade_ms = std::min(objects.facade_ms, watch.milliseconds());
        watch.restart();
        const int direct = direct_pass();
        objects.direct_ms = std::min(objects.direct_ms, watch.milliseconds());
        if (through_facade != options.objects || direct != options.objects) {
            std::fprintf(stderr, "snapshots missing: facade %d, direct %d\n", through_facade, direct);
            return 1;
        }
    }

    print("get_local_users_info (all users, per call)", users);
    print("get_object_info (every object, per pass)", objects);
    std::printf("%-44s %10.3f us per object (facade)\n", "", objects.facade_ms * 1000.0 / options.objects);
    std::printf("first pass, verifications not yet cached: %.1f s\n", cold_s);
    std::printf("peak memory: %ld KiB\n", peak_kib());
    client.stop_offline();
    return 0;
}
