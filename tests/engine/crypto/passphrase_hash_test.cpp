// The slow pass-phrase hash, its limits on outside parameters, temporary pass
// phrases and the policy snapshot.
#include "key_test_support.h"
#include "support/log_capture.h"
#include "support/log_to_stderr.h"
#include "support/status_assertions.h"
#include "support/test_vectors.h"

#include <climits>
#include <cstring>

using namespace vc::test;

namespace {

// H(P || S), then `rounds` times D = H(D), computed without the manager.
std::vector<std::uint8_t> reference_digest(const std::string& passphrase, const ClearBuffer& salt,
                                           std::uint32_t rounds)
{
    // The bytes are taken by size(), so no terminating null gets into the hash, and an empty pass
    // phrase leaves the salt as the only input.
    std::vector<std::uint8_t> input(passphrase.begin(), passphrase.end());
    input.insert(input.end(), salt.GetData(), salt.GetData() + salt.GetSize());
    std::vector<std::uint8_t> digest = sha512(input);
    // The hash above isn't counted as a round: for 16384 rounds sha512 runs 16385 times in all,
    // each later run over the 64 bytes of the one before.
    for (std::uint32_t i = 0; i < rounds; ++i)
        digest = sha512(digest);
    return digest;
}

} // namespace

TEST(PassphraseHash, FixedModeRunsExactlyTheGivenRoundsOverPassphraseThenSalt)
{
    KeySession session;
    const ClearBuffer salt = filled(32, 0xA7);
    for (const std::string text : {"correct horse", "", "\xC3\xA9t\xC3\xA9"}) {
        const ObfuscatedString passphrase(text.c_str());
        for (const std::int32_t rounds : {16384, 16385}) {
            ClearBuffer digest;
            session.crypto.make_fixed_hashed_passphrase(passphrase, salt, rounds, digest);
            EXPECT_EQ(to_vector(digest), reference_digest(text, salt, static_cast<std::uint32_t>(rounds)))
                << "'" << text << "' " << rounds;
        }
    }
}

// Pinned answers, computed once by an independent SHA-512: any change to the
// hash loop that alters a single stored pass-phrase digest fails here.
TEST(PassphraseHash, FixedModeMatchesPinnedKnownAnswers)
{
    // The literals don't come from reference_digest, so a mistake shared by the sha512 helper and
    // the manager, which the test above can't see, shows here. They hold only for this salt, 32
    // bytes of 0xA7.
    KeySession session;
    const ClearBuffer salt = filled(32, 0xA7);
    struct Case
    {
        const char* passphrase;
        std::int32_t rounds;
        const char* digest;
    } const cases[] = {
        {"correct horse", 16384,
         "ab3b1a60dc0e8064a252bc5d85c1e9baa7cce6ef613bf69dd56bcf863cea184e"
         "522c205f61705e416e1507bafa693be11973592a43f37b73c4fa8b84beede72d"},
        {"", 16385,
         "ac1537a6c8de36d3e348ca7b94f0b8450a2cadd04c903214be3a4ec11104bb74"
         "74fcdab43aa456a1e21898b06a31524a63734d1aa670c0a580d91439b062f407"},
        {"\xC3\xA9t\xC3\xA9", 20000,
         "37f30edd9cc9456b81b5214b47b0968ca8d60c278849f366b5122025b27521cb"
         "3493ab446bf2285c55abe93c6f1e3b2261b08fefe65d32afd88bf4b46263d9a3"},
    };
    for (const Case& c : cases) {
        ClearBuffer digest;
        session.crypto.make_fixed_hashed_passphrase(ObfuscatedString(c.passphrase), salt, c.rounds, digest);
        EXPECT_EQ(to_hex(to_vector(digest)), c.digest) << "'" << c.passphrase << "' " << c.rounds;
    }
}

TEST(PassphraseHash, TimedModeDrawsANewSaltAndRecordsACountThatReplays)
{
    KeySession session;
    const ObfuscatedString passphrase("pass phrase");
    ClearBuffer salt1, salt2, digest1, digest2;
    std::int32_t rounds1 = 0, rounds2 = 0;
    session.crypto.make_hashed_passphrase(passphrase, salt1, rounds1, digest1);
    session.crypto.make_hashed_passphrase(passphrase, salt2, rounds2, digest2);
    EXPECT_EQ(salt1.GetSize(), 32u);
    EXPECT_FALSE(salt1.IsZero());
    EXPECT_NE(salt1, salt2);
    EXPECT_NE(digest1, digest2);
    EXPECT_EQ(digest1.GetSize(), 64u);
    // Only the salt and the count that the first call gave back are passed on. If the count
    // recorded weren't the count run, a stored digest could never be matched again.
    ClearBuffer again;
    session.crypto.make_fixed_hashed_passphrase(passphrase, salt1, rounds1, again);
    EXPECT_EQ(again, digest1);
    // The caller's salt is never written by the fixed mode.
    const ClearBuffer before(salt1);
    session.crypto.do_fixed_hashed_passphrase(passphrase, 500, 16384, salt1, rounds1, again);
    EXPECT_EQ(salt1, before);
}

TEST(PassphraseHash, TimedModeStopsAtTheLaterOfTheMinimumRoundsAndTheMinimumTime)
{
    constexpr std::uint32_t kMinimum = 16384;
    constexpr std::uint32_t kBatch = manager::kPassphraseTimedBatchRounds;
    struct Case
    {
        const char* name;
        // 0xFFFFFF00 lies 256 below the wrap: after five steps of 100 the count reads 244, and 244
        // - 0xFFFFFF00 is 500 in 32 bits, so the hash ends where it does with a start of 0.
        std::uint32_t start;
        std::uint32_t step; // milliseconds that pass between two clock reads
        // Worked from one clock read at the start, one after the minimum rounds and one after each
        // further batch. With steps of 499 the first difference, 499, is under 500 ms, so one more
        // batch runs and the second, 998, ends it.
        std::uint32_t expected_rounds;
    } const cases[] = {
        // Time is up once the minimum rounds are done: exactly the minimum.
        {"slow machine", 0, 500, kMinimum},
        {"much slower machine", 0, 60000, kMinimum},
        // 100 ms per batch: 500 ms are reached after four more batches.
        {"fast machine", 0, 100, kMinimum + 4 * kBatch},
        {"one ms short", 0, 499, kMinimum + kBatch},
        // The tick count wraps during the hash; the difference is taken as a
        // signed 32-bit value, so nothing changes.
        {"tick count wraps", 0xFFFFFF00u, 100, kMinimum + 4 * kBatch},
    };
    for (const Case& c : cases) {
        KeySession session;
        FakeClock::start(c.start, c.step);
        ClearBuffer salt, digest;
        std::int32_t rounds = 0;
        session.crypto.make_hashed_passphrase(ObfuscatedString("x"), salt, rounds, digest);
        EXPECT_EQ(static_cast<std::uint32_t>(rounds), c.expected_rounds) << c.name;
        // The reference runs expected_rounds, not the count returned, so a right count with the
        // wrong work behind it fails too.
        EXPECT_EQ(to_vector(digest), reference_digest("x", salt, c.expected_rounds)) << c.name;
    }
}

TEST(PassphraseHash, OutsideParametersAreRefusedBelowTheFloorAndAboveTheCeiling)
{
    KeySession session;
    manager& crypto = session.crypto;
    // The measured ceiling: at least the floor, and never a count that would
    // run for an hour.
    manager::set_passphrase_round_ceiling(0);
    const std::uint32_t measured = crypto.get_passphrase_round_ceiling();
    EXPECT_GE(measured, 16384u);
    EXPECT_LT(measured, static_cast<std::uint32_t>(INT32_MAX));

    // A fixed ceiling makes the limits below the same on a fast and a slow machine, and keeps the
    // accepted cases quick.
    manager::set_passphrase_round_ceiling(20000);
    const ClearBuffer salt = filled(32, 3);
    struct Case
    {
        const char* name;
        // The bad salts come with 16384 rounds, a count that is accepted, so only the salt can be
        // the reason for the refusal.
        ClearBuffer salt;
        // 64 bits wide, so that a huge count reaches the check whole: 1 << 40 cut to 32 bits would
        // be 0 and be refused for the wrong reason.
        std::int64_t rounds;
        const char* refusal; // null when accepted; else the reason after "refused pass-phrase hash: "
    } const cases[] = {
        {"floor", salt, 16384, nullptr},
        {"ceiling", salt, 20000, nullptr},
        {"one below the floor", salt, 16383, "16383 rounds, fewer than 16384"},
        {"zero", salt, 0, "0 rounds, fewer than 16384"},
        {"negative", salt, -1, "-1 rounds, fewer than 16384"},
        {"one above the ceiling", salt, 20001, "20001 rounds, more than 20000"},
        {"beyond 32 bits", salt, INT64_C(1) << 40, "1099511627776 rounds, more than 20000"},
        {"empty salt", ClearBuffer(), 16384, "empty or zero salt"},
        {"zero salt", filled(32, 0), 16384, "empty or zero salt"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        ClearBuffer digest;
        const vc::Status status = crypto.make_login_digest(ObfuscatedString("p"), c.salt, c.rounds, digest);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(IsOk(status)) << c.name;
            EXPECT_EQ(digest.GetSize(), 64u) << c.name;
            EXPECT_TRUE(log.messages().empty()) << c.name;
            continue;
        }
        const std::string reason =
            std::string("vellumcrest_crypto_manager::make_login_digest: refused pass-phrase hash: ") +
            c.refusal;
        EXPECT_TRUE(IsRefused(status, reason)) << c.name;
        EXPECT_EQ(digest.GetSize(), 0u) << c.name;
        EXPECT_EQ(log.messages(), std::vector<std::string>{reason}) << c.name;
    }
    // The ceiling belongs to the class and outlives the session, so the measured one is put back
    // for later tests. The loop uses only EXPECT checks, so a failing case doesn't skip this line.
    manager::set_passphrase_round_ceiling(0);
}

TEST(PassphraseHash, OwnParametersBelowTheFloorAreAProgramError)
{
    struct Case
    {
        const char* name;
        std::int32_t rounds;
        ClearBuffer salt;
    } const cases[] = {
        {"16383 rounds", 16383, filled(32, 1)},
        {"zero salt", 16384, filled(32, 0)},
        {"empty salt", 16384, ClearBuffer()},
    };
    for (const Case& c : cases) {
        // The statement runs in a child process whose stderr is matched against the function name,
        // so the log must be sent there before the hash is asked for. Values that
        // make_login_digest refuses with a status end the process here.
        EXPECT_EXIT(
            {
                log_to_stderr();
                KeySession session;
                ClearBuffer digest;
                session.crypto.make_fixed_hashed_passphrase(ObfuscatedString("p"), c.salt, c.rounds, digest);
            },
            ::testing::ExitedWithCode(255), "vellumcrest_crypto_manager::do_hashed_passphrase")
            << c.name;
    }
}

TEST(TemporaryPassphrase, TenCharactersOfTheUnambiguousAlphabet)
{
    KeySession session;
    const std::string alphabet = manager::kTemporaryPassphraseAlphabet;
    // With 32 characters the low five bits of a byte pick one, and each character answers to 8 of
    // the 256 byte values. 0x25 & 31 is 5, the sixth character; 0xFF & 31 is 31, the last.
    ASSERT_EQ(alphabet.size(), 32u);
    EXPECT_EQ(alphabet[0x25 & 31], 'f');
    EXPECT_EQ(alphabet[0xFF & 31], '9');
    std::string first;
    for (int i = 0; i < 2; ++i) {
        // Old text in the output must be replaced: appending would give 19 characters, not 10.
        ObfuscatedString passphrase("left over");
        session.crypto.make_temporary_passphrase(passphrase);
        ASSERT_EQ(passphrase.GetLength(), 10);
        std::string text;
        for (std::int32_t j = 0; j < passphrase.GetLength(); ++j)
            text += passphrase.GetAt(j);
        EXPECT_EQ(text.find_first_not_of(alphabet), std::string::npos) << text;
        if (i == 0)
            first = text;
        else
            EXPECT_NE(text, first);
    }
}

TEST(PassphrasePolicySnapshot, XorOfTheLittleEndianWordsOfTheDigest)
{
    KeySession session;
    // The length is given because the policy holds zero bytes; without it the string would end
    // after 0x5A.
    const std::string policy("\x5A\x00\x00\x00\x0C\x00\x00\x00\x01\x00\x01\x01\x00", 13);
    const std::vector<std::uint8_t> digest = sha512(std::vector<std::uint8_t>(policy.begin(), policy.end()));
    std::uint32_t expected = 0;
    // Sixteen words of four bytes, put together by shifts so that the result is the same on a host
    // of either byte order.
    for (std::size_t i = 0; i < digest.size(); i += 4)
        expected ^= static_cast<std::uint32_t>(digest[i]) | static_cast<std::uint32_t>(digest[i + 1]) << 8 |
                    static_cast<std::uint32_t>(digest[i + 2]) << 16 |
                    static_cast<std::uint32_t>(digest[i + 3]) << 24;
    const ClearBuffer bytes = bytes_of(policy);
    EXPECT_EQ(session.crypto.make_passphrase_policy_snapshot(bytes), expected);
    for (std::uint32_t i = 0; i < bytes.GetSize(); ++i) {
        ClearBuffer changed(bytes);
        changed[i] ^= 1;
        EXPECT_NE(session.crypto.make_passphrase_policy_snapshot(changed), expected) << i;
    }
}
