// Pass-phrase hashing speed: the rounds per second of the slow hash (curve 2,
// SHA-512 over a 64-byte digest) beside OpenSSL's own SHA-512 on 64-byte
// inputs, and the time of one login-style proof (hash the typed pass phrase
// with the server's salt and round count, derive the response key, respond,
// check). Prints its figures; the goal is a ratio of at least 0.9.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <openssl/evp.h>
#include <vector>

namespace {

using manager = vellumcrest_crypto_manager;
using vc::test::rate_per_second;
using vc::test::Stopwatch;

// OpenSSL SHA-512 chained over its own 64-byte output, one EVP_Digest call
// per input (as "openssl speed -evp sha512" hashes each block).
double openssl_one_shot_rate(std::uint32_t rounds)
{
    std::uint8_t digest[64] = {1};
    const Stopwatch watch;
    for (std::uint32_t i = 0; i < rounds; ++i) {
        unsigned int length = 0;
        EVP_Digest(digest, sizeof digest, digest, &length, EVP_sha512(), nullptr);
    }
    return rate_per_second(rounds, watch.seconds());
}

// The same with one reused digest context (the fastest EVP form).
double openssl_reused_context_rate(std::uint32_t rounds)
{
    std::uint8_t digest[64] = {1};
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const Stopwatch watch;
    for (std::uint32_t i = 0; i < rounds; ++i) {
        unsigned int length = 0;
        EVP_DigestInit_ex2(context, EVP_sha512(), nullptr);
        EVP_DigestUpdate(context, digest, sizeof digest);
        EVP_DigestFinal_ex(context, digest, &length);
    }
    const double rate = rate_per_second(rounds, watch.seconds());
    EVP_MD_CTX_free(context);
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
    double rate = 0, one_shot = 0, reused = 0;
    for (int run = 0; run < kRuns; ++run) {
        rate = std::max(rate, passphrase_rate(crypto, static_cast<std::int32_t>(kRounds)));
        one_shot = std::max(one_shot, openssl_one_shot_rate(kRounds));
        reused = std::max(reused, openssl_reused_context_rate(kRounds));
    }
    std::printf("pass-phrase hash (curve 2): %.0f rounds/s\n", rate);
    std::printf("OpenSSL SHA-512, 64-byte inputs, EVP_Digest each: %.0f hashes/s (ratio %.3f)\n", one_shot,
                vc::test::ratio(rate, one_shot));
    std::printf("OpenSSL SHA-512, 64-byte inputs, one reused context: %.0f hashes/s (ratio %.3f)\n", reused,
                vc::test::ratio(rate, reused));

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
