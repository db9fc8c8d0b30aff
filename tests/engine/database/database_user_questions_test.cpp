// The questions the engine asks about one stored user, the current local
// user and its private data, key signing, and the misuses that stay fatal.
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"
#include "user_database_support.h"

#include <gtest/gtest.h>

namespace {

using namespace vc::test;

// The single question and answer are given together to the password-reset split below.
const std::vector<ObfuscatedString> kQuestions{ObfuscatedString("First pet?")};
const std::vector<ObfuscatedString> kAnswers{ObfuscatedString("Rex")};

// Enrolment in a test user is the password-reset split of its encryption master key. Bob gets it,
// carol does not, and the question must answer true exactly when that state and the office's wish
// disagree.
TEST(DatabaseUserQuestions, PasswordResetEnrolmentIsRequiredWhenItDiffersFromTheOffice)
{
    UserDatabase db;
    auto enrolled = make_member(db.crypto(), "bob", 10);
    // The split comes before the store, because the database answers from the user it was given; a
    // split made on this object afterwards is not what the test asks about.
    enrolled->master_keys().split_encryption_master_key_for_password_reset(db.crypto(), kQuestions, kAnswers);
    db.store(*enrolled);
    db.store(*make_member(db.crypto(), "carol", 10));
    struct Case
    {
        const char* user;
        bool office_requires;
        bool expected;
    };
    // The four rows cover both users against both office settings. Bob with false expects true,
    // since he is enrolled where the office does not ask for it; bob with true expects false,
    // since nothing has to change.
    const Case kCases[] = {
        {"carol", true, true},
        {"bob", false, true},
        {"bob", true, false},
        {"carol", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.user) + (c.office_requires ? " required" : " not required"));
        EXPECT_EQ(db.database.user_requires_password_reset_enrollment(c.user, c.office_requires), c.expected);
    }
}

TEST(DatabaseUserQuestions, KeyStateOfOneUser)
{
    UserDatabase db;
    db.store(*make_user("nokeys"));
    db.store(*make_member(db.crypto(), "keyed", 10));
    auto recovered = make_member(db.crypto(), "recovered", 10);
    // This flag on key set 0 is the one thing that sets "recovered" apart from "keyed", so it
    // alone must turn the answer of user_has_recovered_key.
    recovered->get_key_set(0).signing_key_lost = true;
    db.store(*recovered);
    auto expired = make_user_with_keys(db.crypto(), "expired", "pass phrase", 1, 0, 1);
    // The key set is aged by 400 days, 34,560,000 seconds, instead of waiting for it to expire. It
    // has to happen before the store.
    expired->get_key_set(0).creation_time -= 400LL * 86400;
    db.store(*expired);

    struct Case
    {
        const char* user;
        bool null_key;
        bool recovered_key;
        bool expired_key;
    };
    // Each row has at most one true answer, so a question that reacts to the wrong state fails on
    // another row. The user without keys must also get a plain false for recovered and expired,
    // not a fatal error.
    const Case kCases[] = {
        {"nokeys", true, false, false},
        {"keyed", false, false, false},
        {"recovered", false, true, false},
        {"expired", false, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(db.database.user_has_null_key(c.user), c.null_key);
        EXPECT_EQ(db.database.user_has_recovered_key(c.user), c.recovered_key);
        EXPECT_EQ(db.database.user_has_expired_key(c.user, -1), c.expired_key);
    }
}

TEST(DatabaseUserQuestions, PassPhraseQuestionsAndNamesTheIndexDoesNotKnow)
{
    UserDatabase db;
    auto owner = make_owner(db.crypto(), 100);
    const ClearBuffer policy("at least 12 characters");
    // The snapshot ties the pass phrase to the policy text in force. The same buffer is passed
    // again further down as the current policy, and that equality is what makes the pass phrase
    // not obsolete.
    owner->set_passphrase_policy_snapshot(db.crypto(), policy);
    owner->set_full_name("Alice Liddell");
    owner->set_private_data_number(42);
    db.store(*owner);

    EXPECT_TRUE(db.database.check_user_passphrase(kUser, db.crypto(), ObfuscatedString(kOwnerPassphrase)));
    EXPECT_FALSE(db.database.check_user_passphrase(kUser, db.crypto(), ObfuscatedString("guess")));
    EXPECT_FALSE(db.database.user_has_obsolete_passphrase(kUser, db.crypto(), policy));
    // The policy text differs from the snapshot taken above, so the pass phrase counts as obsolete
    // although it has not changed.
    EXPECT_TRUE(db.database.user_has_obsolete_passphrase(kUser, db.crypto(), ClearBuffer("at least 16")));
    EXPECT_FALSE(db.database.user_has_expired_passphrase(kUser, -1));
    EXPECT_EQ(db.database.fetch_user_full_name(kUser), "Alice Liddell");
    EXPECT_EQ(db.database.fetch_user_sync_counter(kUser), 42u);
    // An unknown name gives an empty full name and a counter of 0. Callers cannot tell this from a
    // stored user with those values. The pass-phrase and key questions treat the same mistake as
    // fatal, as the death test shows.
    EXPECT_EQ(db.database.fetch_user_full_name("nobody"), "");
    EXPECT_EQ(db.database.fetch_user_sync_counter("nobody"), 0u);
    EXPECT_FALSE(db.database.is_user_account_recovery_threshold_exceeded(kUser));
}

TEST(DatabaseUserQuestions, AccountRecoveryEnrolmentSeesAgentsThatLeft)
{
    UserDatabase db;
    auto owner = make_owner(db.crypto(), 100);
    for (const char* name : {"bob", "carol"})
        db.store(*make_member(db.crypto(), name, 10));
    // Bob and carol had to be stored first, because enrolment is handed the database's users along
    // with the two agent names. The values 1 and 2 here are the ones the later questions repeat.
    ASSERT_TRUE(IsOk(
        owner->enroll_in_account_recovery(db.crypto(), db.database.users(), 1, 2, {"bob", "carol"}, 20)));
    // Enrolment changed the owner object in memory; the database knows of it from this store on.
    db.store(*owner);
    EXPECT_FALSE(db.database.user_requires_account_recovery_enrollment(kUser, true, 1, 2));

    // Carol is disabled through her own record and the owner's is left as it was. The answer still
    // flips to true, so it depends on the present state of the agents and not just on what the
    // owner's enrolment says.
    auto carol = db.database.fetch_user("carol");
    carol->set_enabled(false);
    db.store(*carol);
    EXPECT_TRUE(db.database.user_requires_account_recovery_enrollment(kUser, true, 1, 2));
}

TEST(DatabaseUserQuestions, CurrentUserUnlocksWithItsPassPhraseOnly)
{
    UserDatabase db;
    db.synchronise(*make_owner(db.crypto(), 100));
    {
        LogCapture log;
        // A wrong pass phrase comes back as a refused status, since a person can mistype it; an
        // unknown user name is fatal instead. The attempt must not spoil the correct one that
        // follows.
        EXPECT_TRUE(
            IsRefused(db.database.set_current_local_user(kUser, db.crypto(), ObfuscatedString("guess"))));
    }
    ASSERT_TRUE(
        IsOk(db.database.set_current_local_user(kUser, db.crypto(), ObfuscatedString(kOwnerPassphrase))));
    auto clone = db.database.clone_current_local_user();
    EXPECT_EQ(clone->get_username(), kUser);
    EXPECT_TRUE(clone->has_valid_key(-1));
    // The result is dropped on purpose: the point is that the call returns for a clone that was
    // not itself given the pass phrase.
    clone->get_signing_key(db.crypto());
}

TEST(DatabaseUserQuestions, PrivateDataChangeGoesOutAndComesBack)
{
    UserDatabase db;
    db.synchronise(*make_owner(db.crypto(), 100));
    ASSERT_TRUE(
        IsOk(db.database.set_current_local_user(kUser, db.crypto(), ObfuscatedString(kOwnerPassphrase))));
    EXPECT_FALSE(db.database.get_current_user_private_data(
        db.crypto(), &vellumcrest_engine_serializer::object_builder, vellumcrest_user_activity::kClassTag));

    vellumcrest_user_activity data;
    data.username = kUser;
    data.status_text = "private settings";
    // The request carries the private data alone. Key sets and master keys are absent, so sending
    // it cannot be mistaken for a change of the user's keys.
    auto request = db.database.make_current_user_private_data_change(&data, db.crypto());
    EXPECT_EQ(request->get_username(), kUser);
    EXPECT_FALSE(request->has_key_sets());
    EXPECT_FALSE(request->master_keys().is_set());
    // Not taken until the server sends it back.
    EXPECT_FALSE(db.database.get_current_user_private_data(
        db.crypto(), &vellumcrest_engine_serializer::object_builder, vellumcrest_user_activity::kClassTag));

    {
        // The current user is the owner, so private data arriving under bob's name must be refused
        // and not merged.
        LogCapture log;
        auto other = make_user("bob");
        other->copy_private_data(*make_user("bob"));
        EXPECT_TRUE(IsRefused(db.database.merge_current_user_private_data(*other)));
    }
    // This merge plays the server's answer to the request, and it is the step that makes the new
    // data visible to the getter.
    ASSERT_TRUE(IsOk(db.database.merge_current_user_private_data(*as_sent(*request))));
    const auto back = db.database.get_current_user_private_data(
        db.crypto(), &vellumcrest_engine_serializer::object_builder, vellumcrest_user_activity::kClassTag);
    ASSERT_TRUE(back);
    // The cast is to a reference, so an object of another class throws std::bad_cast and fails the
    // test instead of giving a null pointer.
    EXPECT_EQ(dynamic_cast<vellumcrest_user_activity&>(*back).status_text, "private settings");
    EXPECT_EQ(db.database.fetch_user(kUser)->get_private_data_key_index(), 0);
}

TEST(DatabaseUserQuestions, KeySignatureNamesTheSignedKeySet)
{
    UserDatabase db;
    db.synchronise(*make_owner(db.crypto(), 100));
    ASSERT_TRUE(
        IsOk(db.database.set_current_local_user(kUser, db.crypto(), ObfuscatedString(kOwnerPassphrase))));
    // Bob has more than one key set and is not stored in the database. The signature must pick
    // index 1, not the first set, which the two checks on key_index and get_key_set(1) pin down.
    auto bob = make_user_with_keys(db.crypto(), "bob", "bob pass phrase", 2);
    const auto signature = db.database.sign_user_key_set(db.crypto(), *bob, vellumcrest_user::kKeySignature);
    EXPECT_EQ(signature->username, "bob");
    EXPECT_EQ(signature->key_index, 1);
    const auto* added = bob->get_key_set(1).get_signature(kUser);
    ASSERT_NE(added, nullptr);
    // Signing both adds the signature to bob and returns it, and the two must agree byte for byte.
    // The casts are there because the helper takes a non-const reference.
    EXPECT_EQ(serialized(const_cast<vellumcrest_digital_signature&>(*added)),
              serialized(const_cast<vellumcrest_digital_signature&>(signature->signature)));
}

// In a child process: a fresh database with the owner stored and current.
void with_database(void (*run)(UserDatabase&))
{
    UserDatabase db;
    db.synchronise(*make_owner(db.crypto(), 100));
    // If the set-up fails, the child returns without a fatal error, so the case cannot pass for
    // the wrong reason.
    if (!db.database.set_current_local_user(kUser, db.crypto(), ObfuscatedString(kOwnerPassphrase)))
        return;
    run(db);
}

TEST(DatabaseUserQuestionsDeathTest, NamesAndArgumentsOfTheProgramsOwnThatAreWrongAreFatal)
{
    // The lambdas passed to with_database become plain function pointers, so they cannot capture
    // and each builds the users it needs. The last string of a case names the function expected to
    // report the error.
    static const FatalCase kCases[] = {
        {"checking the pass phrase of an unknown user",
         [] {
             with_database([](UserDatabase& db) {
                 (void)db.database.check_user_passphrase("nobody", db.crypto(), ObfuscatedString("x"));
             });
         },
         "vellumcrest_database::check_user_passphrase"},
        {"the keys of an unknown user",
         [] { with_database([](UserDatabase& db) { (void)db.database.user_has_null_key("nobody"); }); },
         "vellumcrest_database::user_has_null_key"},
        {"an unknown user as the current user",
         [] {
             with_database([](UserDatabase& db) {
                 (void)db.database.set_current_local_user("nobody", db.crypto(), ObfuscatedString("x"));
             });
         },
         "vellumcrest_database::set_current_local_user"},
        {"the pass-phrase age of a user without pass-phrase data",
         [] {
             with_database([](UserDatabase& db) {
                 // This bob was made without pass-phrase data, and the error is raised below the
                 // database, in the hashed pass phrase itself.
                 db.store(*make_user("bob"));
                 (void)db.database.user_has_expired_passphrase("bob", -1);
             });
         },
         "vellumcrest_hashed_passphrase::is_expired"},
        {"a key signature of a kind that does not exist",
         [] {
             with_database([](UserDatabase& db) {
                 // Bob has keys here, so the kind 3 is the argument under test and the error must
                 // come from the signing method.
                 auto bob = make_member(db.crypto(), "bob", 10);
                 (void)db.database.sign_user_key_set(db.crypto(), *bob, 3);
             });
         },
         "vellumcrest_database::sign_user_key_set"},
        {"signing a user without key sets",
         [] {
             with_database([](UserDatabase& db) {
                 auto bob = make_user("bob");
                 (void)db.database.sign_user_key_set(db.crypto(), *bob, 1);
             });
         },
         "vellumcrest_user::get_key_index"},
        {"private data without a current user",
         [] {
             with_database([](UserDatabase& db) {
                 // This undoes what with_database set up: passing null leaves no current user, and
                 // the merge then fails where it looks that user up.
                 db.database.set_current_local_user(nullptr);
                 (void)db.database.merge_current_user_private_data(*make_user(kUser));
             });
         },
         "vellumcrest_database::fetch_current_local_user"},
    };
    expect_fatal_cases(kCases);
}

} // namespace
