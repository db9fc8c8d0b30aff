// Pass-phrase hashing speed: the rounds per second of the slow hash (curve 2,
// SHA-512 over a 64-byte digest) beside the two fastest ways OpenSSL offers
// for the same chain of 64-byte inputs, measured in turns in the same run:
// the low-level SHA512_Init/Update/Final calls, and EVP with a digest fetched
// once (EVP_MD_fetch) and one reused context. These are what an attacker would
// run; the goal is at least 0.9 of the faster of the two. Then the time of one
// login-style proof (hash the typed pass phrase with the server's salt and
// round count, derive the response key, respond, check).
//
// The low-level calls are deprecated in OpenSSL 3; the suppression must come
// before the first OpenSSL header.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <vector>

namespace {

using manager = vellumcrest_crypto_manager;
using vc::test::rate_per_second;
using vc::test::Stopwatch;

// OpenSSL SHA-512 chained over its own 64-byte output through the low-level
// calls (no provider dispatch).
double openssl_low_level_rate(std::uint32_t rounds)
{
    std::uint8_t digest[64] = {1};
    const Stopwatch watch;
    for (std::uint32_t i = 0; i < rounds; ++i) {
        SHA512_CTX state;
        SHA512_Init(&state);
        SHA512_Update(&state, digest, sizeof digest);
        SHA512_Final(digest, &state);
    }
    return rate_per_second(rounds, watch.seconds());
}

// The same through EVP with a digest fetched once and one reused context (the
// fastest EVP form: no implementation look-up per call).
double openssl_fetched_evp_rate(std::uint32_t rounds)
{
    std::uint8_t digest[64] = {1};
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA512", nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const Stopwatch watch;
    for (std::uint32_t i = 0; i < rounds; ++i) {
        unsigned int length = 0;
        EVP_DigestInit_ex2(context, md, nullptr);
        EVP_DigestUpdate(context, digest, sizeof digest);
        EVP_DigestFinal_ex(context, digest, &length);
    }
    const double rate = rate_per_second(rounds, watch.seconds());
    EVP_MD_CTX_free(context);
    EVP_MD_free(md);
    return rate;
}

double passphrase_rate(manager& crypto, std::int32_t rounds)
{
    const ObfuscatedString passphrase("a typical pass phrase");
    const std::vector<std::uint8_t> salt_bytes(32, 0x5A);
    const ClearBuffer salt(32, salt_bytes.data());
    ClearBuffer digest;
    const Stopwatch watch;
    crypto.make_fixed_hashed_passphrase(passphrase, salt, rounds, digest);
    return rate_per_second(rounds, watch.seconds());
}

} // namespace

int main()
{
    vellumcrest_engine_init();
    manager crypto(0);
    crypto.initialize_session();
    constexpr std::uint32_t kRounds = 2000000;
    constexpr int kRuns = 5;

    // Warm up: the common keys are made on first use.
    passphrase_rate(crypto, 16384);
    ClearBuffer warm;
    crypto.make_challenge(warm);

    // The three are measured in turns, best of each, so that a change of load
    // on the machine touches all of them alike.
    double rate = 0, low_level = 0, fetched = 0;
    for (int run = 0; run < kRuns; ++run) {
        rate = std::max(rate, passphrase_rate(crypto, static_cast<std::int32_t>(kRounds)));
        low_level = std::max(low_level, openssl_low_level_rate(kRounds));
        fetched = std::max(fetched, openssl_fetched_evp_rate(kRounds));
    }
    std::printf("pass-phrase hash (curve 2): %.0f rounds/s\n", rate);
    std::printf(
        "OpenSSL SHA-512, 64-byte inputs, low-level SHA512_Init/Update/Final: %.0f hashes/s (ratio %.3f)\n",
        low_level, vc::test::ratio(rate, low_level));
    std::printf("OpenSSL SHA-512, 64-byte inputs, EVP with a fetched digest, one context: %.0f hashes/s "
                "(ratio %.3f)\n",
                fetched, vc::test::ratio(rate, fetched));
    std::printf("ratio to the faster peer: %.3f (goal 0.9)\n",
                vc::test::ratio(rate, std::max(low_level, fetched)));

    // The timed hash of a new pass phrase: at least 16384 rounds and 500 ms.
    {
        ClearBuffer salt, digest;
        std::int32_t rounds = 0;
        const Stopwatch watch;
        crypto.make_hashed_passphrase(ObfuscatedString("new pass phrase"), salt, rounds, digest);
        std::printf("timed hash of a new pass phrase: %d rounds in %.1f ms\n", rounds, watch.milliseconds());
    }

    // One login-style proof at the minimum round count, client and server side.
    const std::vector<std::uint8_t> salt_bytes(32, 0x33);
    const ClearBuffer salt(32, salt_bytes.data());
    const ClearBuffer data1("client transport key"), data2("server key");
    ClearBuffer server_digest;
    crypto.make_fixed_hashed_passphrase(ObfuscatedString("typed"), salt, manager::kPassphraseMinimumRounds,
                                        server_digest);
    constexpr int kProofs = 50;
    double fastest = 1e9, total = 0;
    for (int i = 0; i < kProofs; ++i) {
        const Stopwatch watch;
        ClearBuffer challenge, digest, response;
        crypto.make_challenge(challenge);
        const bool ok = crypto.make_login_digest(ObfuscatedString("typed"), salt,
                                                 manager::kPassphraseMinimumRounds, digest) &&
                        crypto.make_login_response(2, data1, data2, digest, challenge, response) &&
                        crypto.check_response(2, data1, data2, server_digest, challenge, response);
        const double elapsed = watch.seconds();
        if (!ok) {
            std::printf("login proof failed\n");
            return 1;
        }
        fastest = std::min(fastest, elapsed);
        total += elapsed;
    }
    std::printf(
        "login proof (16384 rounds, derive, respond, check; curve 2): %.2f ms mean, %.2f ms best of %d\n",
        total / kProofs * 1000, fastest * 1000, kProofs);
    std::printf("ceiling for outside round counts on this machine: %u rounds\n",
                crypto.get_passphrase_round_ceiling());
    return 0;
}
