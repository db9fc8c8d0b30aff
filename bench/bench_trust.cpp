// The web of trust over a database of 5,000 users whose key sets carry 10
// signatures each (mostly passing trust on), seen from the local user, who
// signed 10 of them: update_trust_paths cold (every signature the paths rest
// on checked with its public key, and the record written with the cached
// verification) and warm (the cached verifications checked), in ms and
// signatures checked per second, beside a plain signature verification rate
// measured in the same run (the floor of the cold run).
//
// Key generation would dominate the set-up, so the users share the key sets
// of a pool of 100 users made with real keys: a user is a renamed copy of
// one pool user. Every signature is made by its signer's own name and is
// checked as any other.
//
// Options: --users N (default 5000), --signatures N per user (default 10),
// --pool N (default 100), --dir PATH (default the temporary folder).
#include "engine/database/core/vellumcrest_database.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/vellumcrest_engine.h"
#include "support/key_session.h"
#include "support/stopwatch.h"
#include "support/test_users.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using vc::test::Stopwatch;

constexpr const char* kOffice = "office";
constexpr const char* kRoot = "root";
constexpr std::int32_t kKeyLifetime = -1;

struct Options
{
    int users = 5000;
    int signatures = 10;
    int pool = 100;
    std::filesystem::path dir = std::filesystem::temp_directory_path();
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--users") == 0)
            options.users = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--signatures") == 0)
            options.signatures = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--pool") == 0)
            options.pool = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--dir") == 0)
            options.dir = argv[i + 1];
    }
    return options;
}

std::string user_name(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "u%05d", index);
    return name;
}

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// Full public-key verifications per second of one key-set signature.
double plain_verify_rate(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer,
                         vellumcrest_user& signed_user)
{
    auto copy = signed_user.clone();
    const auto signature = signer.sign_user_key_set(*copy, crypto, true);
    ClearBuffer digest;
    copy->get_key_set(copy->get_key_index()).get_digest(crypto, signer.get_security_level(), digest);
    const ClearBuffer& public_key = signer.get_signing_public_key(signer.get_key_index());
    return vc::test::operations_per_second(1.0, [&] {
        if (!signature->verify(crypto, signer.get_security_level(), digest, public_key))
            fail("a plain verification failed");
    });
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const Options options = parse(argc, argv);
    vc::test::KeySession session;
    auto& crypto = session.crypto;

    Stopwatch watch;
    std::vector<std::unique_ptr<vellumcrest_user>> pool;
    for (int i = 0; i < options.pool; ++i)
        pool.push_back(vc::test::make_user_with_keys(crypto, i == 0 ? kRoot : "pool" + std::to_string(i),
                                                     "bench pass phrase"));
    const double pool_seconds = watch.seconds();

    watch.restart();
    std::vector<std::unique_ptr<vellumcrest_user>> users;
    for (int i = 0; i < options.users; ++i) {
        auto user = pool[static_cast<std::size_t>(1 + i % (options.pool - 1))]->clone();
        user->set_username(user_name(i));
        users.push_back(std::move(user));
    }
    std::mt19937 random(5000);
    long signature_count = 0;
    for (int j = 0; j < options.users; ++j) {
        for (int k = 0; k < options.signatures; ++k) {
            int signer = static_cast<int>(random() % static_cast<unsigned>(options.users));
            if (signer == j)
                signer = (signer + 1) % options.users;
            const bool transitive = random() % 10 != 0;
            (void)users[static_cast<std::size_t>(signer)]->sign_user_key_set(
                *users[static_cast<std::size_t>(j)], crypto, transitive);
            ++signature_count;
        }
    }
    for (int j = 0; j < options.signatures && j < options.users; ++j) {
        (void)pool[0]->sign_user_key_set(*users[static_cast<std::size_t>(j)], crypto, true);
        ++signature_count;
    }
    const double signing_seconds = watch.seconds();

    std::string pattern = (options.dir / "vc-bench-trust-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        fail("no temporary folder");
    const std::string base = pattern;
    {
        vellumcrest_database database;
        if (!database.create_database(base, vellumcrest_global_values::kClientDatabaseType, kOffice, kRoot))
            fail("the database was not created");
        database.begin_transaction();
        std::int64_t timestamp = 0;
        auto root_copy = pool[0]->clone();
        root_copy->set_timestamp(++timestamp);
        database.write_user(*root_copy);
        for (auto& user : users) {
            user->set_timestamp(++timestamp);
            database.write_user(*user);
        }
        database.write_last_known_user_timestamp(static_cast<std::uint64_t>(timestamp));
        database.commit_transaction();
        database.set_current_local_user(pool[0]->clone());

        watch.restart();
        if (!database.update_trust_paths(crypto, kKeyLifetime))
            fail("the cold calculation was refused");
        const double cold_seconds = watch.seconds();
        watch.restart();
        if (!database.update_trust_paths(crypto, kKeyLifetime))
            fail("the warm calculation was refused");
        const double warm_seconds = watch.seconds();

        // One checked signature per user reached (the first pair that
        // reaches a user wins), and the root's own.
        vellumcrest_user_info snapshot;
        database.get_local_user_info(snapshot, true);
        long reached = 0, indirect = 0;
        for (const auto& user : snapshot.get_users()) {
            reached += user->trust_path.level != kTrustUntrusted ? 1 : 0;
            indirect += user->trust_path.level == kTrustIndirect ? 1 : 0;
        }
        const double checked = static_cast<double>(reached);
        const double plain = plain_verify_rate(crypto, *pool[0], *users[0]);

        std::printf("users %d (pool of %d key pairs made in %.1f s), signatures %ld (made in %.1f s)\n",
                    options.users, options.pool, pool_seconds, signature_count, signing_seconds);
        std::printf("trusted %ld (indirectly %ld): %ld signatures checked per calculation\n", reached,
                    indirect, reached);
        std::printf("%-34s %10s %14s %10s\n", "update_trust_paths", "ms", "signatures/s", "to plain");
        std::printf("%-34s %10.1f %14.0f %10.2f\n", "cold (verified, records written)", cold_seconds * 1000,
                    checked / cold_seconds, vc::test::ratio(checked / cold_seconds, plain));
        std::printf("%-34s %10.1f %14.0f %10.2f\n", "warm (cached verifications)", warm_seconds * 1000,
                    checked / warm_seconds, vc::test::ratio(checked / warm_seconds, plain));
        std::printf("%-34s %10s %14.0f %10.2f\n", "plain signature verify", "", plain, 1.0);
    }
    std::filesystem::remove_all(base);
    return 0;
}
