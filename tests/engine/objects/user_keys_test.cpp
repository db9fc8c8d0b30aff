// The user's key sets: new generations, lookups by index and by timestamp,
// the checks run on key sets from outside, and the rules for updates.
#include "support/fatal_cases.h"
#include "support/key_session.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"
#include "support/test_users.h"
#include "user_test_support.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace vc::test;

namespace {

// A user whose key sets are bare records (no keys) with these timestamps:
// enough for everything that only looks at the public fields.
std::unique_ptr<vellumcrest_user> user_with_stamps(std::int64_t user_timestamp,
                                                   std::initializer_list<std::int64_t> key_timestamps)
{
    UserLayout layout;
    layout.timestamp = user_timestamp;
    layout.security_level = 0;
    std::int32_t index = 0;
    for (const std::int64_t stamp : key_timestamps) {
        auto key_set = std::make_unique<vellumcrest_key_set>();
        key_set->is_set = true;
        key_set->user_name = "alice";
        key_set->office_name = "office";
        key_set->key_index = index++;
        key_set->timestamp = stamp;
        // The index has already moved on here, so key set 0 gets "public 1" and key set 1 gets
        // "public 2". The texts must differ for key sets to be told apart by their public key.
        key_set->encryption_public_key = ClearBuffer(("public " + std::to_string(index)).c_str());
        layout.key_sets.push_back(std::move(key_set));
    }
    return read_user(layout);
}

std::int64_t local_time(int year, int month, int day)
{
    std::tm date{};
    // std::tm counts years from 1900 and months from 0, so 2001, 3, 15 is stored as 101, 2, 15.
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    // Noon keeps the calendar day the same even if daylight saving moves the clock by an hour, and
    // the -1 below leaves it to mktime to work out whether it applies.
    date.tm_hour = 12;
    date.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&date));
}

} // namespace

TEST(UserKeys, EachNewKeySetIsSignedByItsOwnerAndTheOlderOnesMoveToTheNewMasterKeys)
{
    KeySession session;
    auto& crypto = session.crypto;
    auto alice = make_user_with_keys(crypto, "alice", "alice pass phrase", 1, 1);
    // A copy is taken now because the next make_key_set replaces the master keys, and the two
    // wrappings are compared afterwards.
    const ClearBuffer first_wrapping = alice->master_keys().get_wrapped_encryption_key();
    alice->make_key_set(crypto, 12);

    ASSERT_EQ(alice->get_key_set_count(), 2);
    EXPECT_EQ(alice->get_key_index(), 1);
    EXPECT_NE(alice->master_keys().get_wrapped_encryption_key(), first_wrapping);
    for (std::int32_t index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        const vellumcrest_key_set& key_set = alice->get_key_set(index);
        EXPECT_EQ(key_set.key_index, index);
        EXPECT_EQ(key_set.user_name, "alice");
        EXPECT_EQ(key_set.office_name, "office");
        // New key sets stay at 0 until the user's own timestamp is set, which is when unstamped
        // sets receive theirs.
        EXPECT_EQ(key_set.timestamp, 0);
        EXPECT_EQ(key_set.get_curve_index(), 1);
        ASSERT_EQ(key_set.signatures.size(), 1u);
        EXPECT_EQ(key_set.signatures[0]->signer_user_name, "alice");
        // Each generation is signed with its own key, so the signature's index follows the key set
        // rather than staying at the first or the newest.
        EXPECT_EQ(key_set.signatures[0]->key_index, index);
        EXPECT_EQ(key_set.signatures[0]->kind, vellumcrest_user::kTransitiveKeySignature);
        // The old generation opens under the master keys that replaced its own.
        EXPECT_TRUE(IsOk(alice->check_key_set_opens(crypto, index)));
    }
    EXPECT_EQ(alice->get_key_set(1).expiry_months, 12);

    // Read back in a new session, the keys open once the master keys do.
    auto read = round_trip<vellumcrest_user>(*alice);
    ASSERT_NE(read, nullptr);
    // The public key data must survive the round trip before it is worth trying to open the keys.
    EXPECT_FALSE(alice->key_sets_differ(*read));
    // Ending the session matters: keys opened while Alice was made could otherwise satisfy the
    // checks below without the pass phrase.
    crypto.close_session();
    crypto.initialize_session();
    vellumcrest_passphrase_key::key_reference key;
    // The order is fixed by how the keys are wrapped: the pass phrase opens the passphrase key,
    // that key opens both master keys, and these open the key sets.
    ASSERT_TRUE(IsOk(read->passphrase_key().get_key(crypto, ObfuscatedString("alice pass phrase"), key)));
    vellumcrest_master_keys::master_key_reference master;
    ASSERT_TRUE(IsOk(read->master_keys().get_signing_master_key(crypto, 1, read->passphrase_key(), master)));
    ASSERT_TRUE(
        IsOk(read->master_keys().get_encryption_master_key(crypto, 1, read->passphrase_key(), master)));
    EXPECT_TRUE(IsOk(read->check_key_set_opens(crypto, 0)));
    EXPECT_TRUE(read->get_private_data_symmetric_key(crypto).is_set());
    EXPECT_TRUE(read->get_encryption_key(crypto, 0).is_set());
}

TEST(UserKeys, KeySetsThatDoNotOpenUnderTheUsersMasterKeysAreRefused)
{
    KeySession session;
    auto& crypto = session.crypto;
    auto alice = make_user_with_keys(crypto, "alice", "alice pass phrase");
    auto bob = make_user_with_keys(crypto, "bob", "bob pass phrase");

    LogCapture log;
    // Alice has one key set, so 1 is the first index out of range. Here a bad index is a refusal
    // the caller can handle, unlike in the accessors that end the process.
    EXPECT_TRUE(IsRefused(alice->check_key_set_opens(crypto, 1),
                          "vellumcrest_user::check_key_set_opens: invalid key index"));
    EXPECT_TRUE(IsRefused(alice->check_key_set_opens(crypto, -1),
                          "vellumcrest_user::check_key_set_opens: invalid key index"));

    // Bob's whole key set is put into a copy of Alice, whose master keys cannot open it. Working
    // on clones keeps Alice usable for the later cases.
    auto spliced = alice->clone();
    spliced->get_key_set(0) = bob->get_key_set(0);
    EXPECT_TRUE(IsRefused(spliced->check_key_set_opens(crypto, 0),
                          "vellumcrest_user::check_key_set_opens: invalid signing key"));
    // A signing key marked as lost is not tried, so the check goes on to the encryption key, which
    // is Bob's too and is refused next.
    spliced->get_key_set(0).signing_key_lost = true;
    EXPECT_TRUE(IsRefused(spliced->check_key_set_opens(crypto, 0),
                          "vellumcrest_user::check_key_set_opens: invalid encryption key"));

    // Carol's key set is made with curve index 1, unlike Alice's. The curve is compared before the
    // keys are tried, so the reason names the curve although Carol's keys would not open either.
    auto other_curve = alice->clone();
    other_curve->get_key_set(0) =
        make_user_with_keys(crypto, "carol", "carol pass phrase", 1, 1)->get_key_set(0);
    EXPECT_TRUE(IsRefused(other_curve->check_key_set_opens(crypto, 0),
                          "vellumcrest_user::check_key_set_opens: invalid curve"));

    auto rewrapped = alice->clone();
    // One wrapped key is exchanged and the signing and encryption keys stay Alice's. Those still
    // open, which lets the check reach the symmetric keys.
    rewrapped->get_key_set(0).local_database_key = bob->get_key_set(0).local_database_key;
    EXPECT_TRUE(IsRefused(rewrapped->check_key_set_opens(crypto, 0),
                          "vellumcrest_user::check_key_set_opens: invalid symmetric key"));
}

TEST(UserKeys, EncryptionKeysByTimestampSkipKeySetsNotYetStamped)
{
    // The positions 1 and 3 are unstamped, one of them after the newest stamped set, so a search
    // that simply took the last key set would be wrong.
    const auto user = user_with_stamps(50, {10, 0, 30, 0});
    struct Case
    {
        std::int64_t timestamp;
        bool found;
        std::int32_t key_index;
    };
    // The newest set stamped at or before the given time is found: 100 and 30 give index 2, 29
    // falls back to index 0, and 9 is too early for both. Time 0 finds nothing, although two sets
    // hold that value, because 0 means not yet stamped.
    const Case cases[] = {{100, true, 2}, {30, true, 2},  {29, true, 0},
                          {10, true, 0},  {9, false, -1}, {0, false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timestamp);
        std::int32_t key_index = -1;
        EXPECT_EQ(user->find_encryption_public_key_by_timestamp(c.timestamp, key_index), c.found);
        // The form used below ends the process when nothing fits, so it is called just for times
        // that have a key set.
        if (!c.found)
            continue;
        EXPECT_EQ(key_index, c.key_index);
        std::int32_t fatal_form_index = -1;
        // The addresses are compared, so both accessors must return the key of the same key set
        // and not merely an equal one.
        EXPECT_EQ(&user->get_encryption_public_key_by_timestamp(c.timestamp, fatal_form_index),
                  &user->get_encryption_public_key(c.key_index));
        EXPECT_EQ(fatal_form_index, c.key_index);
    }
}

TEST(UserKeys, SettingTheTimestampStampsOnlyUnstampedKeySets)
{
    auto user = user_with_stamps(5, {10, 0});
    // Key set 0 keeps its 10 and the unstamped key set 1 takes the user's new 20.
    user->set_timestamp(20);
    EXPECT_EQ(user->get_timestamp(), 20);
    EXPECT_EQ(user->get_key_timestamp(0), 10);
    EXPECT_EQ(user->get_key_timestamp(1), 20);
}

TEST(UserKeys, KeyIndexesFromOutsideAreCheckedBeforeUse)
{
    const auto user = user_with_stamps(0, {1, 2});
    // With two key sets, 2 is one past the end. The other two values are a negative index and the
    // largest 32-bit signed one.
    for (const std::int32_t index : {-1, 2, 0x7FFFFFFF})
        EXPECT_FALSE(user->is_valid_key_index(index)) << index;
    for (const std::int32_t index : {0, 1})
        EXPECT_TRUE(user->is_valid_key_index(index)) << index;
    EXPECT_FALSE(vellumcrest_user().is_valid_key_index(0));
}

TEST(UserKeys, AnUpdateMayOnlyAppendKeySetsStampedBetweenTheTwoUsers)
{
    // The flag named local tells the two situations apart: an update from elsewhere needs stamped
    // new key sets, while a local one must still have them unstamped.
    struct Case
    {
        const char* what;
        std::unique_ptr<vellumcrest_user> stored;
        std::unique_ptr<vellumcrest_user> updated;
        bool local;
        bool invalid;
    };
    // A new key set's stamp must lie from the stored user's time to the updated user's, both ends
    // included, so 100, 150 and 200 pass for 100 to 200 while 99 and 201 do not. It must not
    // precede the stored newest key set either: 110 is within the range but before 120. With no
    // stored key set there is nothing to append to, and the stamps 0 and 7 are accepted. Existing
    // sets may be neither dropped nor changed.
    Case cases[] = {
        {"one key set stamped between", user_with_stamps(100, {100}), user_with_stamps(200, {100, 150}),
         false, false},
        {"stamped at the stored user's time", user_with_stamps(100, {90}), user_with_stamps(200, {90, 100}),
         false, false},
        {"stamped at the updated user's time", user_with_stamps(100, {100}),
         user_with_stamps(200, {100, 200}), false, false},
        {"nothing new", user_with_stamps(100, {100}), user_with_stamps(200, {100}), false, false},
        {"no stored key set", user_with_stamps(100, {}), user_with_stamps(200, {0, 7}), false, false},
        {"not stamped", user_with_stamps(100, {100}), user_with_stamps(200, {100, 0}), false, true},
        {"before the stored user", user_with_stamps(100, {100}), user_with_stamps(200, {100, 99}), false,
         true},
        {"after the updated user", user_with_stamps(100, {100}), user_with_stamps(200, {100, 201}), false,
         true},
        {"before the stored newest key set", user_with_stamps(100, {120}), user_with_stamps(200, {120, 110}),
         false, true},
        {"one of two stamped badly", user_with_stamps(100, {100}), user_with_stamps(200, {100, 150, 300}),
         false, true},
        {"a key set dropped", user_with_stamps(100, {100, 150}), user_with_stamps(200, {100}), false, true},
        {"an existing key set changed", user_with_stamps(100, {100}), user_with_stamps(200, {101, 150}),
         false, true},
        {"local and still unstamped", user_with_stamps(100, {100}), user_with_stamps(100, {100, 0}), true,
         false},
        {"local but stamped", user_with_stamps(100, {100}), user_with_stamps(200, {100, 150}), true, true},
    };
    for (const Case& c : cases) {
        // Both users come from reading a layout, so the pointers are checked before the update is
        // compared through them.
        ASSERT_NE(c.stored, nullptr);
        ASSERT_NE(c.updated, nullptr);
        EXPECT_EQ(c.updated->has_invalid_key_timestamps(*c.stored, c.local), c.invalid) << c.what;
    }
}

TEST(UserKeys, KeySetsDifferInTheirFieldsButNotInTheirSignatures)
{
    const auto user = user_with_stamps(100, {100, 150});
    EXPECT_FALSE(user->key_sets_differ(*user->clone()));
    // A different number of key sets is already a difference, even when the ones in common agree.
    EXPECT_TRUE(user->key_sets_differ(*user_with_stamps(100, {100})));

    auto changed = user->clone();
    changed->get_key_set(1).private_data_key = ClearBuffer("other");
    EXPECT_TRUE(user->key_sets_differ(*changed));
    auto lost = user->clone();
    lost->get_key_set(1).signing_key_lost = true;
    EXPECT_TRUE(user->key_sets_differ(*lost));
    auto signed_again = user->clone();
    // Other users may sign a key set at a later time without changing its keys, so an added
    // signature must not count as a difference.
    auto signature = std::make_unique<vellumcrest_digital_signature>();
    signature->signer_user_name = "bob";
    signed_again->get_key_set(1).add_signature(std::move(signature));
    EXPECT_FALSE(user->key_sets_differ(*signed_again));
}

TEST(UserKeys, AValidKeyIsACurrentKeySetWithItsSigningKeyThatHasNotExpired)
{
    // Without a key set the user has neither a valid key nor an expired one, so the two answers
    // are not opposites.
    EXPECT_FALSE(vellumcrest_user().has_valid_key(-1));
    EXPECT_FALSE(vellumcrest_user().has_expired_key(-1));

    auto user = user_with_stamps(0, {1});
    vellumcrest_key_set& current = user->get_key_set(0);
    // The date is so far back that a lifetime of 12 or 6 months ended long ago, whatever the day
    // of the run. With -1 no lifetime applies, and even this old key is valid.
    current.creation_time = local_time(2001, 3, 15);
    EXPECT_TRUE(user->has_valid_key(-1));
    EXPECT_FALSE(user->has_expired_key(-1));
    EXPECT_FALSE(user->has_valid_key(12)) << "expired under the policy's lifetime";
    EXPECT_TRUE(user->has_expired_key(12));

    // The policy gives no limit here, so the key set's own six months alone make it expire.
    current.expiry_months = 6;
    EXPECT_FALSE(user->has_valid_key(-1)) << "expired under its own lifetime";
    // The lifetime goes back to unlimited first, so that the lost signing key is the one reason
    // left for the key not to be valid. It must not be reported as expired.
    current.expiry_months = -1;
    current.signing_key_lost = true;
    EXPECT_FALSE(user->has_valid_key(-1));
    EXPECT_FALSE(user->has_expired_key(-1));
}

TEST(UserKeysDeathTest, KeyAccessorsOutOfRangeAreFatal)
{
    // Each case builds its own user, and a crypto session where the accessor needs one, so it can
    // run alone. The key sets are bare records without keys, so the index has to be refused before
    // a key is used. The expected text names the accessor called, which tells its own check from a
    // failure elsewhere.
    static const FatalCase kCases[] = {
        {"key set 1 of one", [] { (void)user_with_stamps(0, {1})->get_key_set(1); },
         "vellumcrest_user::get_key_set"},
        {"key set -1", [] { (void)user_with_stamps(0, {1})->get_key_set(-1); },
         "vellumcrest_user::get_key_set"},
        {"timestamp of key set 2", [] { (void)user_with_stamps(0, {1})->get_key_timestamp(2); },
         "vellumcrest_user::get_key_timestamp"},
        {"encryption public key 1", [] { (void)user_with_stamps(0, {1})->get_encryption_public_key(1); },
         "vellumcrest_user::get_encryption_public_key"},
        {"only unstamped key sets",
         [] {
             // Both key sets have stamp 0, so nothing fits even for time 100. The find form
             // reports that as false, while this one is fatal.
             std::int32_t index = 0;
             (void)user_with_stamps(0, {0, 0})->get_encryption_public_key_by_timestamp(100, index);
         },
         "vellumcrest_user::get_encryption_public_key_by_timestamp"},
        {"signing key without key sets",
         [] {
             // A user without key sets has no current one, so asking for its signing key is fatal
             // even though no index is passed.
             KeySession session;
             (void)vellumcrest_user().get_signing_key(session.crypto);
         },
         "vellumcrest_user::get_signing_key"},
        {"private-data key of key set 1",
         [] {
             KeySession session;
             (void)user_with_stamps(0, {1})->get_private_data_symmetric_key(session.crypto, 1);
         },
         "vellumcrest_user::get_private_data_symmetric_key"},
        {"local-database key without key sets",
         [] {
             KeySession session;
             (void)vellumcrest_user().get_local_database_symmetric_key(session.crypto);
         },
         "vellumcrest_user::get_local_database_symmetric_key"},
        {"cached-verification key of key set 3",
         [] {
             // An index well past the end must be refused like the first one past it, which the
             // neighbouring cases use.
             KeySession session;
             (void)user_with_stamps(0, {1})->get_cached_verification_symmetric_key(session.crypto, 3);
         },
         "vellumcrest_user::get_cached_verification_symmetric_key"},
        {"encryption key of key set 1",
         [] {
             KeySession session;
             (void)user_with_stamps(0, {1})->get_encryption_key(session.crypto, 1);
         },
         "vellumcrest_user::get_encryption_key"},
    };
    expect_fatal_cases(kCases);
}
