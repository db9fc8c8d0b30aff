// The hashed pass phrase a user record carries.
#include "engine/crypto/keys/vellumcrest_hashed_passphrase.h"
#include "engine/crypto/keys/vellumcrest_passphrase_key.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "key_test_support.h"
#include "support/log_capture.h"
#include "support/log_to_stderr.h"

#include <climits>
#include <ctime>

using namespace vc::test;

namespace {

constexpr std::int64_t kDay = 86400;

// A set record whose creation time is local noon of some day.
struct SetRecord
{
    // Declared first, so it is built before the key and the record and destroyed after them.
    KeySession session;
    vellumcrest_passphrase_key key;
    vellumcrest_hashed_passphrase record;
    std::int64_t midnight = 0;
    explicit SetRecord(std::int32_t maximum_age = 30)
    {
        // Zeroed fields leave the hour at 0, so this is local midnight of 3 March 2026 (months
        // count from 0).
        std::tm day{};
        day.tm_year = 2026 - 1900;
        day.tm_mon = 2;
        day.tm_mday = 3;
        day.tm_isdst = -1;
        midnight = static_cast<std::int64_t>(std::mktime(&day));
        key.make_key(session.crypto, ObfuscatedString("pass"));
        // Created at noon, so a test can tell whether expiry counts from midnight or from the
        // creation time itself.
        record.set_passphrase(session.crypto, maximum_age, midnight + 12 * 3600, 0x1234,
                              ObfuscatedString("pass"), key.get_key());
    }
};

// Writes the layout of a hashed pass phrase with chosen values, as a hostile
// server could.
struct Forged : vellumcrest_serialized_object
{
    // Copies everything but the maximum age, which starts at -1. A test then changes just the
    // fields it wants to forge.
    explicit Forged(const vellumcrest_hashed_passphrase& from)
        : time(from.get_creation_time()), authenticator(from.get_authenticator()), digest(from.get_digest()),
          rounds(from.get_round_count()), salt(from.get_salt())
    {}
    // The tag of the real class makes the reader build a vellumcrest_hashed_passphrase from these
    // bytes, which the dynamic_cast in the tests relies on.
    std::uint32_t get_class_tag() const override { return vellumcrest_hashed_passphrase::kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    // The order of these calls is the stored layout, so it has to follow the real record's: a
    // swapped or missing field would shift all that come after it.
    void bufferize(vellumcrest_serializer& s) override
    {
        bool set = true;
        std::int32_t age = maximum_age;
        std::uint32_t snapshot = 0;
        s.bufferize(set);
        s.bufferize_raw64(time);
        s.bufferize(age);
        s.bufferize(snapshot);
        s.bufferize(authenticator);
        s.bufferize(digest);
        s.bufferize(rounds);
        s.bufferize(salt);
    }
    std::int64_t time;
    std::int32_t maximum_age = -1;
    ClearBuffer authenticator, digest;
    std::int32_t rounds;
    ClearBuffer salt;
};

} // namespace

TEST(HashedPassphrase, ValidatesOnlyItsOwnPassphrase)
{
    SetRecord r;
    EXPECT_TRUE(r.record.is_set());
    EXPECT_EQ(r.record.get_digest().GetSize(), 64u);
    EXPECT_EQ(r.record.get_salt().GetSize(), 32u);
    EXPECT_EQ(r.record.get_round_count(), 16384);
    EXPECT_EQ(r.record.get_authenticator().GetSize(), 64u);
    EXPECT_TRUE(r.record.validate(r.session.crypto, ObfuscatedString("pass")));
    EXPECT_FALSE(r.record.validate(r.session.crypto, ObfuscatedString("Pass")));
    EXPECT_FALSE(r.record.validate(r.session.crypto, ObfuscatedString("")));
}

TEST(HashedPassphrase, ChangingTheSnapshotRenewsOnlyTheAuthenticator)
{
    SetRecord r;
    // Copied before the change, so every field can be compared with its former value.
    const vellumcrest_hashed_passphrase before(r.record);
    r.record.change_passphrase_policy_snapshot(r.session.crypto, 0x5678, r.key.get_key());
    EXPECT_EQ(r.record.get_passphrase_policy_snapshot(), 0x5678u);
    EXPECT_NE(r.record.get_authenticator(), before.get_authenticator());
    EXPECT_EQ(r.record.get_digest(), before.get_digest());
    EXPECT_EQ(r.record.get_salt(), before.get_salt());
    EXPECT_EQ(r.record.get_round_count(), before.get_round_count());
    EXPECT_EQ(r.record.get_creation_time(), before.get_creation_time());
    // Back to the first snapshot gives the first authenticator: it covers only
    // the time, the age and the snapshot.
    r.record.change_passphrase_policy_snapshot(r.session.crypto, 0x1234, r.key.get_key());
    EXPECT_EQ(r.record.get_authenticator(), before.get_authenticator());
}

TEST(HashedPassphrase, ExpiryCountsWholeDaysFromTheLocalMidnightOfTheCreationDay)
{
    // The smaller of the two ages counts, and -1 sets no limit. With 30 stored and a policy of 10,
    // the record is still valid at midnight + 864000 seconds and expired one second later. Age 0
    // expires one second past midnight, even though the record was only created at noon.
    struct Case
    {
        const char* name;
        std::int32_t stored_age;
        std::int32_t policy_age;
        std::int64_t now_after_midnight;
        bool expired;
    } const cases[] = {
        {"stored 30, policy 10: at the limit", 30, 10, 10 * kDay, false},
        {"stored 30, policy 10: one second later", 30, 10, 10 * kDay + 1, true},
        {"stored 10, policy 30", 10, 30, 10 * kDay + 1, true},
        {"stored 10, no policy", 10, -1, 10 * kDay + 1, true},
        {"no limit stored, policy 5", -1, 5, 5 * kDay + 1, true},
        {"no limit at all", -1, -1, 10000 * kDay, false},
        {"age 0: past midnight of the creation day", 0, -1, 1, true},
        {"age 0: at midnight", 0, -1, 0, false},
    };
    for (const Case& c : cases) {
        SetRecord r(c.stored_age);
        EXPECT_EQ(r.record.is_expired(c.policy_age, r.midnight + c.now_after_midnight), c.expired) << c.name;
        // The policy's age limits the check only; the record still reports the age it was stored
        // with.
        EXPECT_EQ(r.record.get_expiry_days(), c.stored_age) << c.name;
    }
}

TEST(HashedPassphrase, ExpiryOfARecordCreatedAtTheEdgesOfTimeIsDecidedWithoutOverflow)
{
    SetRecord r;
    struct Case
    {
        std::int64_t creation_time;
        std::int32_t maximum_age;
        bool expired;
    };
    // 30 days are 2592000 seconds, which can't be added to INT64_MAX, nor taken from INT64_MIN for
    // an age of -30. The answer must still follow from the creation time: far in the future is not
    // expired, far in the past is.
    const Case cases[] = {
        {INT64_MAX, 30, false}, {INT64_MAX - kDay, 30, false}, {INT64_MIN, 30, true},
        {INT64_MIN, -30, true}, {INT64_MAX, -30, false},
    };
    for (const Case& c : cases) {
        Forged forged(r.record);
        forged.time = c.creation_time;
        forged.maximum_age = c.maximum_age;
        ClearBuffer bytes;
        serialize_object_to_array(&forged, bytes);
        std::unique_ptr<vellumcrest_serialized_object> object;
        serialize_object_from_array(bytes.GetSize(), bytes.GetData(), object);
        auto* stored = dynamic_cast<vellumcrest_hashed_passphrase*>(object.get());
        ASSERT_NE(stored, nullptr);
        // With -1 as the policy's age, the forged age alone decides.
        EXPECT_EQ(stored->is_expired(-1, r.midnight), c.expired) << c.creation_time << " " << c.maximum_age;
    }
}

TEST(HashedPassphrase, ObsoleteWhenAnyPolicyByteChanges)
{
    SetRecord r;
    // The length of 13 is given because the bytes contain zeros; without it the string would end
    // after the first byte.
    const ClearBuffer policy = bytes_of(std::string("\x5A\0\0\0\x0C\0\0\0\x01\0\x01\x01\0", 13));
    // SetRecord stored the snapshot 0x1234, so the one of this policy has to replace it before the
    // first check.
    r.record.change_passphrase_policy_snapshot(
        r.session.crypto, r.session.crypto.make_passphrase_policy_snapshot(policy), r.key.get_key());
    EXPECT_FALSE(r.record.is_obsolete(r.session.crypto, policy));
    ClearBuffer changed(policy);
    // Index 12 is the last of the 13 bytes, so a change at the very end must count too.
    changed[12] = 1;
    EXPECT_TRUE(r.record.is_obsolete(r.session.crypto, changed));
}

TEST(HashedPassphrase, RoundTripsAndRefusesTamperedStoredParametersWithoutHashing)
{
    SetRecord r;
    ClearBuffer bytes;
    serialize_object_to_array(&r.record, bytes);
    std::unique_ptr<vellumcrest_serialized_object> read;
    serialize_object_from_array(bytes.GetSize(), bytes.GetData(), read);
    auto* copy = dynamic_cast<vellumcrest_hashed_passphrase*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->validate(r.session.crypto, ObfuscatedString("pass")));
    EXPECT_EQ(copy->get_authenticator(), r.record.get_authenticator());
    EXPECT_EQ(copy->get_creation_time(), r.record.get_creation_time());
    ClearBuffer again;
    serialize_object_to_array(copy, again);
    // Equal bytes after reading and writing again show that no stored field is lost or altered on
    // the way.
    EXPECT_EQ(again, bytes);

    // A record from the server whose round count or salt was changed (to hang
    // the client, or to weaken the check) is refused: not run, not fatal.
    manager::set_passphrase_round_ceiling(1000000);
    struct Case
    {
        const char* name;
        std::int32_t rounds;
        ClearBuffer salt;
    } const cases[] = {
        {"below the floor", 16383, r.record.get_salt()},
        {"above the ceiling", 1000001, r.record.get_salt()},
        {"largest count", INT32_MAX, r.record.get_salt()},
        {"default count", -1, r.record.get_salt()},
        {"zero salt", 16384, filled(32, 0)},
        {"no salt", 16384, ClearBuffer()},
    };
    // 16383 and 1000001 lie just outside the accepted range of round counts. The salt cases keep
    // 16384 rounds, so only the salt can be the reason for refusal.
    for (const Case& c : cases) {
        Forged forged(r.record);
        forged.rounds = c.rounds;
        forged.salt = c.salt;
        ClearBuffer forged_bytes;
        serialize_object_to_array(&forged, forged_bytes);
        std::unique_ptr<vellumcrest_serialized_object> object;
        serialize_object_from_array(forged_bytes.GetSize(), forged_bytes.GetData(), object);
        auto* stored = dynamic_cast<vellumcrest_hashed_passphrase*>(object.get());
        ASSERT_NE(stored, nullptr) << c.name;
        // The forged count gets through reading unchanged, so the refusal has to come from
        // validate.
        ASSERT_EQ(stored->get_round_count(), c.rounds) << c.name;
        // Created after the record is read and anew for each case, so the count below covers the
        // messages of validate alone.
        LogCapture log;
        // The pass phrase is the right one, so only the forged parameters can make this false.
        EXPECT_FALSE(stored->validate(r.session.crypto, ObfuscatedString("pass"))) << c.name;
        EXPECT_EQ(log.messages().size(), 1u) << c.name;
    }
    // The ceiling was set through a static call and would outlast this test, so it is put to 0 for
    // the tests that follow.
    manager::set_passphrase_round_ceiling(0);
}

TEST(HashedPassphrase, QueriesOfAnUnsetRecordAreProgramErrors)
{
    // The block runs in a child process, so its exit with code 255 doesn't end the test run. The
    // expected text is matched against the child's stderr, which is why the log is sent there
    // first.
    EXPECT_EXIT(
        {
            log_to_stderr();
            vellumcrest_hashed_passphrase record;
            record.is_expired(-1);
        },
        ::testing::ExitedWithCode(255), "vellumcrest_hashed_passphrase::is_expired");
}
