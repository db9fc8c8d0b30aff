// Signature checks per second on each curve: a full public-key verification
// against a check of the cached verification (one HMAC under the verifier's
// cached-verification key), and the ratio. The cache exists to make the
// repeated checks of stored signatures cheap; goal: at least 10 times faster.
//
// Usage: bench_signature_cache [seconds per figure, default 1]
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"

#include <cstdio>
#include <cstdlib>

using manager = vellumcrest_crypto_manager;

namespace {

// Checks per second; a check that fails ends the benchmark.
template <class Check> double checks_per_second(double seconds, Check check)
{
    return vc::test::operations_per_second(seconds, [&] {
        if (const vc::Status status = check(); !status) {
            std::fprintf(stderr, "a check failed: %s\n", status.reason().c_str());
            std::exit(1);
        }
    });
}

manager::reference<manager::master_key_data> master(manager& crypto, std::int32_t curve)
{
    ClearBuffer secret;
    crypto.make_pseudorandom_bytes(32, true, secret);
    const ProtectedBuffer protected_secret(secret);
    return {crypto.new_master_key_data(curve, protected_secret), &crypto, crypto.get_session_id()};
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    manager crypto(0);
    crypto.initialize_session();
    std::printf("%-6s %14s %14s %8s\n", "curve", "verify/s", "cached/s", "ratio");
    for (std::int32_t curve = 0; curve < 3; ++curve) {
        const auto signing = master(crypto, curve);
        const auto encryption = master(crypto, curve);
        vellumcrest_key_set key_set;
        key_set.make(crypto, signing, encryption, "signer", "office", 0, -1);
        ClearBuffer digest;
        key_set.get_digest(crypto, curve, digest);
        vellumcrest_digital_signature signature;
        signature.sign(crypto, curve, "signer", "office", 0, 2, 1000, digest, key_set.get_signing_key());
        const auto& cache_key = key_set.get_cached_verification_symmetric_key(crypto, encryption);
        bool changed = false;
        if (const vc::Status primed = signature.verify_with_caching(
                crypto, curve, digest, key_set.signing_public_key, cache_key, 0, changed);
            !primed) {
            std::fprintf(stderr, "a check failed: %s\n", primed.reason().c_str());
            return 1;
        }

        const double full = checks_per_second(
            seconds, [&] { return signature.verify(crypto, curve, digest, key_set.signing_public_key); });
        const double cached = checks_per_second(seconds, [&] {
            return signature.verify_with_caching(crypto, curve, digest, key_set.signing_public_key, cache_key,
                                                 0, changed);
        });
        std::printf("%-6s %14.0f %14.0f %8.1f\n", manager::curve_table[curve].curve_name, full, cached,
                    vc::test::ratio(cached, full));
    }
    return 0;
}
