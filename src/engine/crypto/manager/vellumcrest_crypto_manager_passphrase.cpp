// The slow salted pass-phrase hash, temporary pass phrases, the policy
// snapshot, and the limits on hash parameters that come from outside.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager_key_calls.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "platform/vc_clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <string>

using namespace vc::key_calls;

namespace {

// The pass-phrase hash is the hash of curve 2 whatever curve the user's keys use.
constexpr std::int32_t kHashCurve = 2;

// 0 until measured (or set).
std::atomic<std::uint32_t> g_round_ceiling{0};

// Rounds per measurement, and how many measurements: the best one counts, so
// that a machine busy for a moment does not lower the ceiling.
constexpr std::uint32_t kMeasureRounds = 4096;
constexpr int kMeasureRepeats = 3;

} // namespace

// Passing nullptr puts the platform tick count back in use, because passphrase_ticks tests the
// pointer on each call. The clock decides only how long the timed hash of do_hashed_passphrase
// runs. The round ceiling is measured with a different clock.
void vellumcrest_crypto_manager::set_passphrase_hash_clock(tick_source clock)
{
    CriticalSectionLock hold(&lock_);
    passphrase_clock_ = clock;
}

// Milliseconds in 32 bits, which wrap to zero after about 49.7 days. Use only the unsigned
// difference of two readings, never the order of the readings themselves.
std::uint32_t vellumcrest_crypto_manager::passphrase_ticks() const
{
    return passphrase_clock_ != nullptr ? passphrase_clock_() : vc::platform::tick_count_ms();
}

// Replaces the digest in place with the result of the given number of rounds. Since each round
// takes only the digest before it, splitting a count over several calls changes nothing: 1000
// rounds and then 500 give the same bytes as 1500 at once.
void vellumcrest_crypto_manager::run_passphrase_rounds(ZHandle context, ClearBuffer& digest,
                                                       std::uint32_t rounds, const char* function)
{
    check(Z_Curve_Hash_Repeat(context, curve_table[kHashCurve].hash_id, digest.GetData(), digest.GetSize(),
                              rounds),
          function);
}

void vellumcrest_crypto_manager::make_temporary_passphrase(ObfuscatedString& out)
{
    CriticalSectionLock hold(&lock_);
    check_session("vellumcrest_crypto_manager::make_temporary_passphrase");
    constexpr std::uint32_t kLength = 10;
    ClearBuffer random; // zeroed when released
    make_pseudorandom_bytes(kLength, true, random);
    out.Empty();
    // The low five bits of each random byte pick the character, so the alphabet must have at least
    // 32 entries. Since 256 is a multiple of 32, each index comes from exactly eight byte values
    // and none is favoured; byte 231, for example, gives index 7. Ten characters carry 50 random
    // bits.
    for (std::uint32_t i = 0; i < kLength; ++i)
        out.AppendChar(kTemporaryPassphraseAlphabet[random[i] & 31]);
}

// Condenses a policy to 32 bits: the policy is hashed and the digest's 4-byte words are XORed
// together. Equal policies give equal snapshots, but different policies can collide, so a match is
// not proof that two policies are the same.
std::uint32_t vellumcrest_crypto_manager::make_passphrase_policy_snapshot(const ClearBuffer& policy)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::make_passphrase_policy_snapshot";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    reference<asymmetric_key_data> common;
    get_common_asymmetric_key(common);
    const ZHandle context = common.get_data()->context;
    const curve_entry& curve = curve_table[kHashCurve];
    ZHandle state = Z_INVALID_HANDLE;
    check(curve.hash_init(context, &state), kFunction);
    check(curve.hash_update(context, state, policy.GetData(), policy.GetSize()), kFunction);
    ClearBuffer digest;
    query_then_fill([&](std::uint8_t* bytes,
                        std::uint32_t* length) { return curve.hash_final(context, state, bytes, length); },
                    digest, kFunction);
    // The fold below reads four bytes per step, so a length that is not a multiple of four would
    // take it past the end of the digest.
    if (digest.GetSize() != curve.digest_size || digest.GetSize() % 4 != 0)
        VC_FATAL(kFunction);
    std::uint32_t snapshot = 0;
    // Words are put together as little-endian by shifts, so the snapshot is the same on any
    // processor. Bytes 01 02 03 04 contribute 0x04030201.
    for (std::uint32_t i = 0; i < digest.GetSize(); i += 4)
        snapshot ^= static_cast<std::uint32_t>(digest[i]) | static_cast<std::uint32_t>(digest[i + 1]) << 8 |
                    static_cast<std::uint32_t>(digest[i + 2]) << 16 |
                    static_cast<std::uint32_t>(digest[i + 3]) << 24;
    return snapshot;
}

// With fixed set, salt and round_count are inputs, the time limit is ignored and an earlier digest
// is reproduced. Otherwise both are outputs: a new salt replaces the caller's, and round_count
// receives the number of rounds that were run. lock_ is held through all the rounds.
void vellumcrest_crypto_manager::do_hashed_passphrase(const ObfuscatedString& passphrase, bool fixed,
                                                      std::uint32_t minimum_milliseconds,
                                                      std::int32_t minimum_rounds, ClearBuffer& salt,
                                                      std::int32_t& round_count, ClearBuffer& digest)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::do_hashed_passphrase";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    // Fatal, not a refusal: parameters that come from outside must have passed
    // check_passphrase_hash_parameters before they get here.
    if (fixed && (round_count < minimum_rounds || salt.IsZero()))
        VC_FATAL(kFunction);

    // Any common context serves: it is only the handle for the hash calls.
    reference<asymmetric_key_data> common;
    get_common_asymmetric_key(common);
    const ZHandle context = common.get_data()->context;
    const curve_entry& curve = curve_table[kHashCurve];

    ZHandle state = Z_INVALID_HANDLE;
    check(curve.hash_init(context, &state), kFunction);
    // One character at a time, so the clear pass phrase never exists whole.
    for (std::int32_t i = 0; i < passphrase.GetLength(); ++i) {
        std::uint8_t character = static_cast<std::uint8_t>(passphrase.GetAt(i));
        const ZResult result = curve.hash_update(context, state, &character, 1);
        character = 0;
        check(result, kFunction);
    }
    if (!fixed)
        make_pseudorandom_bytes(kPassphraseSaltLength, true, salt);
    check(curve.hash_update(context, state, salt.GetData(), salt.GetSize()), kFunction);
    ClearBuffer hashed;
    query_then_fill([&](std::uint8_t* bytes,
                        std::uint32_t* length) { return curve.hash_final(context, state, bytes, length); },
                    hashed, kFunction);
    if (hashed.GetSize() != curve.digest_size)
        VC_FATAL(kFunction);

    // Every round is D = H(D); the first digest above is not one of them.
    if (fixed) {
        // If minimum_rounds is zero or less, a round_count below one can pass the test above.
        // Raising it to one also keeps a negative count from turning into billions of rounds in
        // the unsigned cast.
        run_passphrase_rounds(context, hashed, static_cast<std::uint32_t>(std::max(round_count, 1)),
                              kFunction);
    } else {
        const std::uint32_t start = passphrase_ticks();
        std::uint32_t rounds = static_cast<std::uint32_t>(std::max(minimum_rounds, 1));
        run_passphrase_rounds(context, hashed, rounds, kFunction);
        const auto minimum = static_cast<std::int32_t>(minimum_milliseconds);
        // The unsigned subtraction survives a wrap of the tick count: from 0xFFFFFFF0 to
        // 0x00000010 is 32 ms. The second condition stops the loop while another batch still fits,
        // so rounds never exceeds INT32_MAX and the cast into round_count is exact.
        while (static_cast<std::int32_t>(passphrase_ticks() - start) < minimum &&
               rounds <= static_cast<std::uint32_t>(INT32_MAX) - kPassphraseTimedBatchRounds) {
            run_passphrase_rounds(context, hashed, kPassphraseTimedBatchRounds, kFunction);
            rounds += kPassphraseTimedBatchRounds;
        }
        round_count = static_cast<std::int32_t>(rounds);
    }
    digest = hashed;
}

void vellumcrest_crypto_manager::do_fixed_hashed_passphrase(const ObfuscatedString& passphrase,
                                                            std::uint32_t minimum_milliseconds,
                                                            std::int32_t minimum_rounds,
                                                            const ClearBuffer& salt, std::int32_t round_count,
                                                            ClearBuffer& digest)
{
    // The shared routine takes the salt by non-const reference because its other mode writes a new
    // one. The copy lets this function keep its const promise.
    ClearBuffer salt_copy(salt);
    do_hashed_passphrase(passphrase, true, minimum_milliseconds, minimum_rounds, salt_copy, round_count,
                         digest);
}

// The caller must keep salt and round_count with the digest. The count depends on the speed and
// load of the machine, so the digest can't be reproduced without it.
void vellumcrest_crypto_manager::make_hashed_passphrase(const ObfuscatedString& passphrase, ClearBuffer& salt,
                                                        std::int32_t& round_count, ClearBuffer& digest)
{
    do_hashed_passphrase(passphrase, false, kPassphraseMinimumMilliseconds, kPassphraseMinimumRounds, salt,
                         round_count, digest);
}

void vellumcrest_crypto_manager::make_fixed_hashed_passphrase(const ObfuscatedString& passphrase,
                                                              const ClearBuffer& salt,
                                                              std::int32_t round_count, ClearBuffer& digest)
{
    do_fixed_hashed_passphrase(passphrase, kPassphraseMinimumMilliseconds, kPassphraseMinimumRounds, salt,
                               round_count, digest);
}

std::uint32_t vellumcrest_crypto_manager::get_passphrase_round_ceiling()
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::get_passphrase_round_ceiling";
    CriticalSectionLock hold(&lock_);
    // A known ceiling is returned before the session check, so only the call that has to measure
    // needs a session.
    if (const std::uint32_t known = g_round_ceiling.load(); known != 0)
        return known;
    check_session(kFunction);
    reference<asymmetric_key_data> common;
    get_common_asymmetric_key(common);
    ClearBuffer digest;
    digest.SetSize(curve_table[kHashCurve].digest_size);
    std::fill_n(digest.GetData(), digest.GetSize(), std::uint8_t{0x5A});
    double best_seconds = 0;
    for (int i = 0; i < kMeasureRepeats; ++i) {
        // The steady clock resolves far less than a millisecond tick, and a clock installed with
        // set_passphrase_hash_clock has no effect on the ceiling.
        const auto begin = std::chrono::steady_clock::now();
        run_passphrase_rounds(common.get_data()->context, digest, kMeasureRounds, kFunction);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (i == 0 || seconds < best_seconds)
            best_seconds = seconds;
    }
    // The floor of 1e-9 avoids a division by zero if the clock shows no progress. A best time of
    // 0.002 s gives 4096 / 0.002 = 2,048,000 rounds per second.
    const double rate = kMeasureRounds / std::max(best_seconds, 1e-9);
    // The lower bound keeps a slow machine from measuring a ceiling under the required minimum,
    // which would leave no acceptable round count.
    const double ceiling =
        std::clamp(rate * kPassphraseCeilingSeconds, static_cast<double>(kPassphraseMinimumRounds),
                   static_cast<double>(INT32_MAX));
    g_round_ceiling.store(static_cast<std::uint32_t>(ceiling));
    return g_round_ceiling.load();
}

// Setting 0 discards the known value, so the next get_passphrase_round_ceiling measures again. The
// atomic store needs no lock.
void vellumcrest_crypto_manager::set_passphrase_round_ceiling(std::uint32_t ceiling)
{
    g_round_ceiling.store(ceiling);
}

// The count is taken as 64 bits so that it is compared before any narrowing: 4294967297 is refused
// here, whereas cut to 32 bits it would read as 1.
vc::Status vellumcrest_crypto_manager::check_passphrase_hash_parameters(const ClearBuffer& salt,
                                                                        std::int64_t round_count,
                                                                        const char* caller)
{
    CriticalSectionLock hold(&lock_);
    check_session(caller);
    if (salt.IsZero())
        return vc::refuse(caller, "refused pass-phrase hash: empty or zero salt");
    if (round_count < kPassphraseMinimumRounds)
        return vc::refuse(caller, "refused pass-phrase hash: " + std::to_string(round_count) +
                                      " rounds, fewer than " + std::to_string(kPassphraseMinimumRounds));
    // Asked for last, since the first call may have to run the measurement; a bad salt or a low
    // count is refused without that cost.
    const std::uint32_t ceiling = get_passphrase_round_ceiling();
    if (round_count > static_cast<std::int64_t>(ceiling))
        return vc::refuse(caller, "refused pass-phrase hash: " + std::to_string(round_count) +
                                      " rounds, more than " + std::to_string(ceiling));
    return vc::Status::ok();
}

vc::Status vellumcrest_crypto_manager::make_login_digest(const ObfuscatedString& passphrase,
                                                         const ClearBuffer& salt, std::int64_t round_count,
                                                         ClearBuffer& digest)
{
    // The calls below take lock_ again on the same thread, so it has to be re-entrant.
    CriticalSectionLock hold(&lock_);
    // Must come before the hash, which treats a zero salt or too few rounds as fatal. On refusal
    // digest is left as it was.
    if (vc::Status status = check_passphrase_hash_parameters(salt, round_count,
                                                             "vellumcrest_crypto_manager::make_login_digest");
        !status)
        return status;
    make_fixed_hashed_passphrase(passphrase, salt, static_cast<std::int32_t>(round_count), digest);
    return vc::Status::ok();
}
