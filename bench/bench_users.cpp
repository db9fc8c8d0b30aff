// How long one synchronisation of the current user holds the database lock:
// merge_local_users with the current user alone, as the server resends it at
// every synchronisation, into a database that also holds --users other users
// (default 5000). The hold time is the longest wait of a second thread that
// takes and releases the database's critical section over and over while the
// merge runs; the call's whole duration is printed beside it (the re-keying
// of the record runs before the lock is taken). Two sessions:
//   - the real pass-phrase hash timing (the cost a client pays: the session
//     pass phrase derives the record's key, then a new key and a new hashed
//     pass phrase are made under fresh salts);
//   - a session whose timed hashes stop at their minimum rounds, which leaves
//     the database's own work and the key wrapping.
// For each, the re-keying alone (unlock and reapply on a copy, outside the
// database) is printed beside it. Best and median of --runs (default 5).
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/vellumcrest_engine.h"
#include "support/key_session.h"
#include "support/log_to_stderr.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "support/test_users.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vc::test::Stopwatch;

constexpr const char* kOffice = "office";
constexpr const char* kOwner = "owner";
constexpr const char* kPassphrase = "owner pass phrase";
constexpr std::int64_t kOwnerTimestamp = 1'000;

struct Options
{
    std::uint32_t users = 5'000;
    int runs = 5;
};

// The record as the server sends it: its stored form read back.
std::unique_ptr<vellumcrest_user> as_sent(const vellumcrest_user& user)
{
    const auto copy = user.clone();
    ClearBuffer bytes;
    serialize_object_to_array(copy.get(), bytes);
    std::unique_ptr<vellumcrest_serialized_object> read;
    if (!try_serialize_object_from_array(bytes.GetSize(), bytes.GetData(),
                                         &vellumcrest_engine_serializer::object_builder,
                                         vellumcrest_user::kClassTag, read)) {
        std::fprintf(stderr, "the owner's record does not read back\n");
        std::exit(1);
    }
    return std::unique_ptr<vellumcrest_user>(dynamic_cast<vellumcrest_user*>(read.release()));
}

struct Figures
{
    double best = 0;
    double median = 0;
};

Figures figures_of(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2]};
}

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

void run(const char* title, vellumcrest_crypto_manager& crypto, const Options& options)
{
    vc::test::TempDir dir;
    vellumcrest_database database;
    require(static_cast<bool>(database.create_database(
                dir.path().string(), vellumcrest_global_values::kClientDatabaseType, kOffice, kOwner)),
            "create the database");

    database.begin_transaction();
    for (std::uint32_t i = 0; i < options.users; ++i) {
        auto user = vc::test::make_user("user" + std::to_string(i));
        user->set_full_name("User " + std::to_string(i));
        user->set_timestamp(1 + static_cast<std::int64_t>(i % 900));
        database.write_user(*user);
    }
    database.commit_transaction();

    const ObfuscatedString passphrase(kPassphrase);
    auto owner = vc::test::make_user_with_keys(crypto, kOwner, kPassphrase);
    require(static_cast<bool>(owner->change_passphrase(crypto, 90, 0, passphrase)), "set the pass phrase");
    owner->set_timestamp(kOwnerTimestamp);

    bool changed = false;
    auto first = std::vector<std::unique_ptr<vellumcrest_user>>();
    first.push_back(as_sent(*owner));
    database.merge_local_users(crypto, false, kOwner, passphrase, first, changed);
    require(static_cast<bool>(database.set_current_local_user(kOwner, crypto, passphrase)), "log in");

    std::vector<double> held;
    std::vector<double> calls;
    std::vector<double> rekeying;
    for (int i = 0; i < options.runs; ++i) {
        // The record the server sends back is the stored one.
        auto sent = database.fetch_user(kOwner);
        auto copy = as_sent(*sent);
        Stopwatch rekey;
        require(static_cast<bool>(copy->unlock_master_keys(crypto, passphrase)), "unlock");
        require(static_cast<bool>(copy->reapply_passphrase(crypto, passphrase)), "re-key");
        rekeying.push_back(rekey.milliseconds());

        std::vector<std::unique_ptr<vellumcrest_user>> received;
        received.push_back(as_sent(*sent));
        std::atomic<bool> done{false};
        double longest_wait = 0;
        std::thread probe([&] {
            while (!done.load()) {
                const Stopwatch wait;
                {
                    CriticalSectionLock lock(&database.critical_section());
                }
                longest_wait = std::max(longest_wait, wait.milliseconds());
            }
        });
        const Stopwatch watch;
        database.merge_local_users(crypto, false, kOwner, passphrase, received, changed);
        calls.push_back(watch.milliseconds());
        done = true;
        probe.join();
        held.push_back(longest_wait);
    }
    require(database.fetch_last_known_user_timestamp() >= static_cast<std::uint64_t>(kOwnerTimestamp),
            "timestamp kept");
    database.set_current_local_user(nullptr);
    database.close();

    const Figures lock = figures_of(held);
    const Figures call = figures_of(calls);
    const Figures keys = figures_of(rekeying);
    std::printf("  %s\n", title);
    std::printf("    lock held by one synchronisation:  best %8.1f ms   median %8.1f ms\n", lock.best,
                lock.median);
    std::printf("    whole call:                        best %8.1f ms   median %8.1f ms\n", call.best,
                call.median);
    std::printf("    re-keying alone (outside a call):  best %8.1f ms   median %8.1f ms\n", keys.best,
                keys.median);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--users") == 0)
            options.users = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--runs") == 0)
            options.runs = std::max(1, std::atoi(argv[i + 1]));
    }
    vc::test::log_to_stderr();
    vellumcrest_engine_init();
    std::printf("One synchronisation of the current user, %u other users stored, %d runs\n", options.users,
                options.runs);
    {
        vellumcrest_crypto_manager crypto(0);
        crypto.initialize_session();
        run("real pass-phrase hash timing", crypto, options);
    }
    {
        vc::test::KeySession session;
        run("minimum hash rounds (fast clock)", session.crypto, options);
    }
    return 0;
}
