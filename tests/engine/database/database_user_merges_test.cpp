// Users, managed data and key signatures from the server merged into the
// local database: what is stored, what the last-known user timestamp
// becomes, and server data that is refused item by item.
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"
#include "user_database_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace vc::test;

// Seconds, the unit of unix_time_seconds, so 30 * kDay is 2,592,000.
constexpr std::int64_t kDay = 86400;

// Expects the user to be stored, as the fetch result is used unchecked. The checks are EXPECT
// because a fatal ASSERT cannot be used in a function that returns a value; after a failed one the
// count still comes back.
std::size_t history_count(UserDatabase& db)
{
    auto stored = db.database.fetch_user(kUser);
    EXPECT_TRUE(IsOk(stored->unlock_master_keys(db.crypto(), ObfuscatedString(kOwnerPassphrase))));
    vellumcrest_user::passphrase_list passphrases;
    // Filled by the call alongside the pass phrases; only the number of pass phrases matters here.
    std::vector<std::uint64_t> times;
    EXPECT_TRUE(IsOk(stored->get_passphrase_history(db.crypto(), passphrases, times)));
    return passphrases.size();
}

// Synchronises the same user twice: round 0 stores it for the first time, round 1 merges it over
// the stored copy. The database makes a new salt each time, yet the age, expiry and history of the
// pass phrase must come through as if nothing had been changed.
TEST(DatabaseUserMerges, SynchronisingTheCurrentUserKeepsItsPassPhraseLifeAndHistory)
{
    UserDatabase db;
    auto owner = make_owner(db.crypto(), 100, 1);
    // A pass phrase set a month ago with a maximum age of one day: expired.
    const std::int64_t set_at = vc::platform::unix_time_seconds() - 30 * kDay;
    // Read back below as expiry days (1), creation time (set_at) and policy snapshot (7).
    owner->hashed_passphrase().set_passphrase(db.crypto(), 1, set_at, 7, ObfuscatedString(kOwnerPassphrase),
                                              owner->passphrase_key().get_key());

    // Starts as the salt of the user being sent, so round 0 shows that the stored copy does not
    // reuse it, and round 1 that it differs from the salt of round 0 too.
    ClearBuffer previous_salt = owner->passphrase_key().get_salt();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        db.synchronise(*owner);
        const auto stored = db.database.fetch_user(kUser);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->hashed_passphrase().get_creation_time(), set_at);
        EXPECT_EQ(stored->hashed_passphrase().get_expiry_days(), 1);
        EXPECT_EQ(stored->hashed_passphrase().get_passphrase_policy_snapshot(), 7u);
        EXPECT_NE(stored->passphrase_key().get_salt(), previous_salt);
        previous_salt = stored->passphrase_key().get_salt();
        // Still one entry after the second round: storing under a new salt must not count as a
        // change of pass phrase.
        EXPECT_EQ(history_count(db), 1u);
        // The age runs from set_at. If the merge reset the creation time, a one-day pass phrase
        // would look new and this would be false.
        EXPECT_TRUE(db.database.user_has_expired_passphrase(kUser, -1));
        // The same pass phrase has to open the user under the new salt.
        EXPECT_TRUE(
            db.database.check_user_passphrase(kUser, db.crypto(), ObfuscatedString(kOwnerPassphrase)));
        EXPECT_EQ(db.database.fetch_last_known_user_timestamp(), 100u);
    }
}

TEST(DatabaseUserMerges, ResentUnchangedCurrentUserIsWrittenAgainAndKeepsTheTimestamp)
{
    UserDatabase db;
    const auto owner = make_owner(db.crypto(), 100);
    db.synchronise(*owner);
    ASSERT_TRUE(
        IsOk(db.database.set_current_local_user(kUser, db.crypto(), ObfuscatedString(kOwnerPassphrase))));
    // The stored form before the resend, compared below to show that a write took place although
    // the sent user is the same.
    const std::string before = db.stored(kUser);

    // Installed after the set-up, so that only the second synchronise can add messages.
    LogCapture log;
    EXPECT_FALSE(db.synchronise(*owner));
    EXPECT_EQ(db.database.fetch_last_known_user_timestamp(), 100u);
    // Written again: re-keyed under a fresh salt.
    EXPECT_NE(db.stored(kUser), before);
    // An equal timestamp gets another user refused with a log line outside notification mode; the
    // current user is exempt from that.
    EXPECT_TRUE(log.messages().empty());
}

TEST(DatabaseUserMerges, TheOutFlagTellsWhetherTheCurrentUsersKeysChanged)
{
    struct Case
    {
        const char* what;
        bool store_first;
        // 0, 1 or 2; each value takes its own path through the set-up below.
        int key_sets_sent;
        bool expected;
    };
    const Case kCases[] = {
        {"first merge, one key set", false, 1, true},
        {"first merge, no key set", false, 0, false},
        {"stored, same key sets", true, 1, false},
        {"stored, a key set added", true, 2, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        UserDatabase db;
        std::unique_ptr<vellumcrest_user> owner;
        if (c.key_sets_sent == 0) {
            // make_owner comes with a key set, so a user without one is put together by hand. It
            // still needs its pass phrase set up, because a current user without a hashed pass
            // phrase is refused.
            owner = make_user(kUser);
            owner->set_security_level(0);
            owner->passphrase_key().make_key(db.crypto(), ObfuscatedString(kOwnerPassphrase));
            ASSERT_TRUE(
                IsOk(owner->change_passphrase(db.crypto(), -1, 0, ObfuscatedString(kOwnerPassphrase))));
            owner->set_timestamp(100);
        } else {
            owner = make_owner(db.crypto(), 100);
        }
        // Has to come before the second key set is made, so that the stored copy has one set and
        // the sent user two.
        if (c.store_first)
            db.synchronise(*owner);
        if (c.key_sets_sent == 2) {
            owner->make_key_set(db.crypto(), -1);
            // Newer than the stored 100.
            owner->set_timestamp(200);
        }
        EXPECT_EQ(db.synchronise(*owner), c.expected);
        // A false flag does not mean that the user was refused: it is stored in all four cases.
        EXPECT_TRUE(db.database.fetch_user(kUser));
    }
}

TEST(DatabaseUserMerges, NotificationModePassesOverUsersNotNewer)
{
    UserDatabase db;
    db.merge(make_member(db.crypto(), "bob", 200));
    ASSERT_EQ(db.database.fetch_last_known_user_timestamp(), 200u);
    const std::string stored = db.stored("bob");

    // Timestamp 200 equals the last known one, and equal counts as not newer.
    auto resent = make_member(db.crypto(), "bob", 200);
    // Makes an unwanted overwrite show up in the stored bytes.
    resent->set_full_name("Bob Changed");
    {
        LogCapture log;
        db.merge(as_sent(*resent), true);
        EXPECT_EQ(db.stored("bob"), stored);
        // Passed over in silence, whereas the same kind of resend outside notification mode is
        // logged.
        EXPECT_TRUE(log.messages().empty());
    }
    // Newer users are taken in notification mode too.
    db.merge(make_member(db.crypto(), "carol", 300), true);
    EXPECT_TRUE(db.database.fetch_user("carol"));
    EXPECT_EQ(db.database.fetch_last_known_user_timestamp(), 300u);
}

TEST(DatabaseUserMerges, ManagedDataIsTakenByTheCurrentUserAndByStoredUsers)
{
    UserDatabase db;
    db.synchronise(*make_owner(db.crypto(), 100));
    ASSERT_TRUE(
        IsOk(db.database.set_current_local_user(kUser, db.crypto(), ObfuscatedString(kOwnerPassphrase))));
    db.merge(make_member(db.crypto(), "bob", 200));

    vellumcrest_database::user_list managed;
    // The current user, a stored user and one the database has not seen; all three end up stored.
    for (const char* name : {kUser, "bob", "newcomer"}) {
        // Carries no key sets. In a merge of whole users that would get a stored user refused,
        // while managed data is expected to leave them out.
        auto update = make_user(name);
        update->set_full_name(std::string("Managed ") + name);
        update->set_timestamp(300);
        update->management_state = vellumcrest_user::kModified;
        managed.push_back(std::move(update));
    }
    db.database.merge_local_user(managed);

    // The current user held by the database must follow the update, not just its stored record.
    EXPECT_EQ(db.database.fetch_current_local_user().get_full_name(), "Managed alice");
    for (const char* name : {kUser, "bob", "newcomer"}) {
        SCOPED_TRACE(name);
        const auto stored = db.database.fetch_user(name);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->get_full_name(), std::string("Managed ") + name);
        EXPECT_EQ(stored->get_timestamp(), 300);
    }
    // Stored users keep their keys; managed data never carries any.
    EXPECT_TRUE(db.database.fetch_user("bob")->has_key_sets());
    EXPECT_TRUE(db.database.fetch_user(kUser)->master_keys().is_set());
    EXPECT_EQ(db.database.fetch_last_known_user_timestamp(), 300u);
}

TEST(DatabaseUserMerges, KeySignatureAnswerWithAWholeUserInTheMiddle)
{
    UserDatabase db;
    db.synchronise(*make_owner(db.crypto(), 100));
    ASSERT_TRUE(
        IsOk(db.database.set_current_local_user(kUser, db.crypto(), ObfuscatedString(kOwnerPassphrase))));
    std::int64_t stamp = 200;
    // The stamp is raised before it is passed, so the three users get 210, 220 and 230.
    for (const char* name : {"carol", "dave", "erin"})
        db.merge(make_member(db.crypto(), name, stamp += 10));

    vellumcrest_database::key_signature_list signatures;
    vellumcrest_database::user_list whole_users;
    std::unique_ptr<vellumcrest_user> dave_sent;
    for (const char* name : {"carol", "dave", "erin"}) {
        auto signed_user = db.database.fetch_user(name);
        signatures.push_back(db.database.sign_user_key_set(db.crypto(), *signed_user, 2));
        // Dave stands for a user who changed on the server: he is sent whole, with his own
        // timestamp 310, and his place in the timestamp list holds 0.
        if (std::string(name) == "dave") {
            signed_user->set_timestamp(310);
            whole_users.push_back(as_sent(*signed_user));
        }
    }
    // Serialised before the merge, so the expected bytes do not depend on what the merge does with
    // the list it is given.
    const std::string dave_expected = serialized(*whole_users.front());
    // Signatures and timestamps run in parallel. Carol takes 300, the 0 for dave means the next
    // entry of whole_users is used, and erin takes 320. The merge must carry on past the whole
    // user for erin's signature to arrive.
    db.database.merge_local_user_key_signatures(signatures, {300, 0, 320}, whole_users);

    const auto carol = db.database.fetch_user("carol");
    const auto erin = db.database.fetch_user("erin");
    EXPECT_EQ(carol->get_timestamp(), 300);
    EXPECT_EQ(erin->get_timestamp(), 320);
    for (const auto* user : {carol.get(), erin.get()}) {
        // Signatures are looked up by the signer's name, here the current user; nullptr means that
        // user has not signed the key set.
        const auto* signature = user->get_key_set(0).get_signature(kUser);
        ASSERT_NE(signature, nullptr);
    }
    EXPECT_EQ(serialized(*db.database.fetch_user("dave")), dave_expected);
    // The highest of 300, 310 and 320.
    EXPECT_EQ(db.database.fetch_last_known_user_timestamp(), 320u);
}

// Server data that may not be stored: each case leaves the named user's
// stored copy and the last-known timestamp (200) as they were and logs why.
TEST(DatabaseUserMerges, RefusedItemsAreSkippedAndLogged)
{
    using Run = std::function<void(UserDatabase&)>;
    struct Case
    {
        const char* what;
        // The user whose stored bytes must not change. Where the refused item names a user who is
        // not stored, bob stands in.
        const char* kept_user;
        Run run;
        std::string logged; // the start of the line
    };
    // Makes a real signature on bob's key set, then overwrites name and index, so that each case
    // is wrong in one chosen point. With "bob" and 0 the signature fits, and the fault lies in the
    // timestamps passed beside it.
    auto signature_on = [](UserDatabase& db, const std::string& name, std::int32_t key_index) {
        auto bob = db.database.fetch_user("bob");
        auto signature = db.database.sign_user_key_set(db.crypto(), *bob, 1);
        signature->username = name;
        signature->key_index = key_index;
        vellumcrest_database::key_signature_list list;
        list.push_back(std::move(signature));
        return list;
    };
    const std::string users = "vellumcrest_database::merge_local_users: ";
    const std::string signatures = "vellumcrest_database::merge_local_user_key_signatures: ";
    const Case kCases[] = {
        {"a user not newer outside notification mode", "bob",
         [](UserDatabase& db) {
             // Sent with his stored timestamp 200, which is the last known one and so not newer.
             auto bob = db.database.fetch_user("bob");
             bob->set_full_name("Changed");
             db.merge(as_sent(*bob));
         },
         users + "user not newer than the last known timestamp: bob"},
        {"an update that drops the key sets", "bob",
         [](UserDatabase& db) {
             auto bob = make_user("bob");
             // Newer than 200, so the missing key sets are the only ground for refusal.
             bob->set_timestamp(300);
             db.merge(std::move(bob));
         },
         users + "invalid key timestamp: bob"},
        {"the current user under another pass phrase", kUser,
         [](UserDatabase& db) {
             auto owner = db.database.fetch_user(kUser);
             owner->set_timestamp(300);
             // The stored user opens with kOwnerPassphrase, not with this one. The expected line
             // stops before the reason that follows it.
             db.synchronise(*owner, "another pass phrase");
         },
         users + "current user not taken: "},
        {"the current user without a hashed pass phrase", kUser,
         [](UserDatabase& db) {
             auto owner = db.database.fetch_user(kUser);
             // Replaced by an empty one. The logged reason starts with the function name again,
             // hence the doubled prefix in the expected text.
             owner->hashed_passphrase() = vellumcrest_hashed_passphrase();
             owner->set_timestamp(300);
             db.synchronise(*owner);
         },
         users +
             "current user not taken: vellumcrest_database::merge_local_users: current user without a hashed "
             "pass phrase"},
        {"a key signature on the current user", kUser,
         [&](UserDatabase& db) {
             vellumcrest_database::user_list none;
             db.database.merge_local_user_key_signatures(signature_on(db, kUser, 0), {300}, none);
         },
         signatures + "invalid user: key signature on the current user"},
        {"a key signature on an unknown user", "bob",
         [&](UserDatabase& db) {
             vellumcrest_database::user_list none;
             // No zoe is stored, so there is no key set for the signature to go on.
             db.database.merge_local_user_key_signatures(signature_on(db, "zoe", 0), {300}, none);
         },
         signatures + "invalid user: zoe"},
        {"a key signature on a key index out of range", "bob",
         [&](UserDatabase& db) {
             vellumcrest_database::user_list none;
             db.database.merge_local_user_key_signatures(signature_on(db, "bob", 5), {300}, none);
         },
         signatures + "invalid key index: bob"},
        {"more zero timestamps than users", "bob",
         [&](UserDatabase& db) {
             vellumcrest_database::user_list none;
             // The 0 asks for a whole user, but the list of whole users is empty.
             db.database.merge_local_user_key_signatures(signature_on(db, "bob", 0), {0}, none);
         },
         signatures + "missing user for a key signature: bob"},
        {"fewer timestamps than signatures", "bob",
         [&](UserDatabase& db) {
             vellumcrest_database::user_list none;
             // One signature and no timestamp at all, which must not be treated like a 0.
             db.database.merge_local_user_key_signatures(signature_on(db, "bob", 0), {}, none);
         },
         signatures + "key signature without a timestamp: bob"},
        {"managed data of another office", "bob",
         [](UserDatabase& db) {
             auto bob = make_user("bob");
             bob->set_officename("elsewhere");
             // Newer than bob's 200, so only the office name speaks against the update.
             bob->set_timestamp(300);
             auto managed = user_list_of(std::move(bob));
             db.database.merge_local_user(managed);
         },
         "vellumcrest_database::merge_local_user: user of another office: bob"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        UserDatabase db;
        db.synchronise(*make_owner(db.crypto(), 100));
        ASSERT_TRUE(
            IsOk(db.database.set_current_local_user(kUser, db.crypto(), ObfuscatedString(kOwnerPassphrase))));
        // Leaves the last known timestamp at 200, the value each case has to preserve.
        db.merge(make_member(db.crypto(), "bob", 200));
        const std::string kept = db.stored(c.kept_user);

        LogCapture log;
        c.run(db);
        EXPECT_EQ(db.stored(c.kept_user), kept);
        // The refused items carry stamps up to 300. Taking such a stamp over would make later
        // users between 200 and 300 look not newer, and they would be left out.
        EXPECT_EQ(db.database.fetch_last_known_user_timestamp(), 200u);
        bool found = false;
        // rfind with position 0 matches only at the start of the message. Other lines may be
        // logged too; one match is enough.
        for (const auto& message : log.messages())
            found = found || message.rfind(c.logged, 0) == 0;
        EXPECT_TRUE(found) << "expected a line starting with: " << c.logged;
    }
}

} // namespace
