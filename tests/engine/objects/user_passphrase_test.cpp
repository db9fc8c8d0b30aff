// The user's pass phrase: opening the master keys, changing the pass phrase,
// applying it again to the record the server sends back, the policy snapshot
// and the history of earlier pass phrases.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "platform/vc_clock.h"
#include "support/key_session.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"
#include "support/test_users.h"
#include "user_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace vc::test;

constexpr const char* kFirst = "first pass phrase";
constexpr const char* kSecond = "second pass phrase";

// Reads the history through get_passphrase_history and returns it as plain strings, so that the
// tests can compare it with a literal list. The helper returns a value, so it uses EXPECT:
// GoogleTest's ASSERT macros work only in functions that return void. A failed read is therefore
// reported and the helper carries on with whatever the two lists hold.
std::vector<std::string> history_of(vellumcrest_crypto_manager& crypto, const vellumcrest_user& user,
                                    std::vector<std::uint64_t>* times = nullptr)
{
    vellumcrest_user::passphrase_list passphrases;
    std::vector<std::uint64_t> read_times;
    EXPECT_TRUE(IsOk(user.get_passphrase_history(crypto, passphrases, read_times)));
    std::vector<std::string> texts;
    for (const auto& passphrase : passphrases) {
        // The clear text lives for one round of the loop, and emplace_back makes the std::string
        // copy that outlives it.
        ClearString text;
        passphrase.GetClearString(text);
        texts.emplace_back(text.GetText());
    }
    EXPECT_EQ(read_times.size(), texts.size());
    if (times)
        *times = read_times;
    return texts;
}

// Changes first to second and back to first. Each change must append one entry, replace the hashed
// pass phrase with its creation time, expiry days and policy snapshot, and move the lock on the
// master keys to the new pass phrase.
TEST(UserPassphrase, ChangesExtendTheHistoryAndOnlyTheNewPassPhraseUnlocks)
{
    KeySession session;
    auto& crypto = session.crypto;
    auto user = make_user_with_keys(crypto, "alice", kFirst);
    // The pass phrase the user was made with is not in the history. That is why the first change
    // below leaves one entry, the second pass phrase, and not two.
    EXPECT_TRUE(history_of(crypto, *user).empty());

    // Taken before the change as a lower bound. The clock counts whole seconds and the change may
    // fall in the same one, so the checks use "not earlier" and not "later".
    const std::int64_t before = vc::platform::unix_time_seconds();
    ASSERT_TRUE(IsOk(user->change_passphrase(crypto, 30, 5, ObfuscatedString(kSecond))));
    std::vector<std::uint64_t> times;
    EXPECT_EQ(history_of(crypto, *user, &times), std::vector<std::string>{kSecond});
    // Stops the test here if the count is wrong, because times[0] is read next.
    ASSERT_EQ(times.size(), 1u);
    EXPECT_GE(static_cast<std::int64_t>(times[0]), before);
    EXPECT_GE(user->hashed_passphrase().get_creation_time(), before);
    EXPECT_EQ(user->hashed_passphrase().get_expiry_days(), 30);
    EXPECT_EQ(user->hashed_passphrase().get_passphrase_policy_snapshot(), 5u);
    EXPECT_TRUE(user->hashed_passphrase().validate(crypto, ObfuscatedString(kSecond)));

    // Going back to an earlier pass phrase is accepted at this level. The history runs from oldest
    // to newest, so it now reads second, first.
    ASSERT_TRUE(IsOk(user->change_passphrase(crypto, 30, 5, ObfuscatedString(kFirst))));
    EXPECT_EQ(history_of(crypto, *user), (std::vector<std::string>{kSecond, kFirst}));

    // The stored form opens with the newest pass phrase only.
    for (const char* passphrase : {kSecond, "not a pass phrase"}) {
        // A new copy is read from the stored bytes in each round, so one attempt cannot influence
        // the next. The second pass phrase is still in the history but must no longer open
        // anything.
        auto stored = round_trip<vellumcrest_user>(*user);
        ASSERT_TRUE(stored);
        LogCapture log;
        EXPECT_TRUE(IsRefused(stored->unlock_master_keys(crypto, ObfuscatedString(passphrase))));
    }
    auto stored = round_trip<vellumcrest_user>(*user);
    ASSERT_TRUE(IsOk(stored->unlock_master_keys(crypto, ObfuscatedString(kFirst))));
    EXPECT_TRUE(stored->has_valid_key(-1));
    // The key itself is not compared; the call has to complete on a copy whose master keys were
    // opened with the pass phrase alone.
    stored->get_signing_key(crypto);
}

// The user object is the one its keys were made on. The bytes before and after the refused attempt
// must match, and the right pass phrase must still work on the same object afterwards.
TEST(UserPassphrase, AWrongPassPhraseIsRefusedEvenWithKeysCachedInTheSession)
{
    KeySession session;
    auto& crypto = session.crypto;
    auto user = make_user_with_keys(crypto, "alice", kFirst);
    LogCapture log;
    const auto before = write_bytes(*user);
    EXPECT_TRUE(IsRefused(user->unlock_master_keys(crypto, ObfuscatedString(kSecond))));
    EXPECT_EQ(write_bytes(*user), before);
    EXPECT_TRUE(IsOk(user->unlock_master_keys(crypto, ObfuscatedString(kFirst))));
}

TEST(UserPassphrase, ReapplyingKeepsTheLifeOfThePassPhraseAndAddsNoCopies)
{
    KeySession session;
    auto& crypto = session.crypto;
    auto user = make_user_with_keys(crypto, "alice", kFirst);
    ASSERT_TRUE(IsOk(user->change_passphrase(crypto, 1, 9, ObfuscatedString(kFirst))));
    // Ten days back, 10 * 86400 = 864000 seconds, against a life of one day: the pass phrase ran
    // out nine days ago.
    const std::int64_t long_ago = vc::platform::unix_time_seconds() - 10 * 86400;
    // Sets the hashed pass phrase directly, because change_passphrase takes no creation time. The
    // history keeps the single entry from the change above.
    user->hashed_passphrase().set_passphrase(crypto, 1, long_ago, 9, ObfuscatedString(kFirst),
                                             user->passphrase_key().get_key());
    // The checks in the loop that the pass phrase is still expired mean something only if it is
    // expired beforehand.
    ASSERT_TRUE(user->hashed_passphrase().is_expired(-1));

    // The second round reapplies over a record that was already reapplied. Each round must draw a
    // new salt, yet keep the old creation time, the one-day life, snapshot 9 and the single
    // history entry.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const ClearBuffer salt = user->passphrase_key().get_salt();
        ASSERT_TRUE(IsOk(user->reapply_passphrase(crypto, ObfuscatedString(kFirst))));
        EXPECT_NE(user->passphrase_key().get_salt(), salt);
        EXPECT_EQ(user->hashed_passphrase().get_creation_time(), long_ago);
        EXPECT_EQ(user->hashed_passphrase().get_expiry_days(), 1);
        EXPECT_EQ(user->hashed_passphrase().get_passphrase_policy_snapshot(), 9u);
        EXPECT_TRUE(user->hashed_passphrase().is_expired(-1));
        EXPECT_EQ(history_of(crypto, *user), std::vector<std::string>{kFirst});
    }
    // A pass phrase that is not the newest entry is added.
    ASSERT_TRUE(IsOk(user->reapply_passphrase(crypto, ObfuscatedString(kSecond))));
    EXPECT_EQ(history_of(crypto, *user), (std::vector<std::string>{kFirst, kSecond}));
    auto stored = round_trip<vellumcrest_user>(*user);
    EXPECT_TRUE(IsOk(stored->unlock_master_keys(crypto, ObfuscatedString(kSecond))));
}

TEST(UserPassphrase, HistoryThatDoesNotAddUpIsRefusedAndTheRecordKept)
{
    KeySession session;
    auto& crypto = session.crypto;
    auto user = make_user_with_keys(crypto, "alice", kFirst);
    ASSERT_TRUE(IsOk(user->change_passphrase(crypto, -1, 0, ObfuscatedString(kFirst))));
    // One change left one entry and one time; this makes it two times against one entry.
    user->passphrase_history_times().push_back(1);
    // Taken after the damage, so the last check shows that the refused change neither repaired the
    // mismatch nor altered the rest of the record.
    const auto before = write_bytes(*user);
    LogCapture log;
    vellumcrest_user::passphrase_list passphrases;
    std::vector<std::uint64_t> times;
    EXPECT_TRUE(IsRefused(user->get_passphrase_history(crypto, passphrases, times)));
    EXPECT_TRUE(
        IsRefused(user->change_passphrase(crypto, -1, 0, ObfuscatedString(kSecond)),
                  "vellumcrest_user::change_passphrase: pass-phrase history and times differ in count"));
    EXPECT_EQ(write_bytes(*user), before);
}

TEST(UserPassphrase, PolicySnapshotFollowsThePolicyBytes)
{
    KeySession session;
    auto& crypto = session.crypto;
    auto user = make_user_with_keys(crypto, "alice", kFirst);
    // Starts with snapshot 0, which set_passphrase_policy_snapshot then replaces with one computed
    // from the policy bytes.
    ASSERT_TRUE(IsOk(user->change_passphrase(crypto, -1, 0, ObfuscatedString(kFirst))));
    const ClearBuffer policy("minimum length 12");
    user->set_passphrase_policy_snapshot(crypto, policy);
    EXPECT_FALSE(user->hashed_passphrase().is_obsolete(crypto, policy));
    EXPECT_TRUE(user->hashed_passphrase().is_obsolete(crypto, ClearBuffer("minimum length 16")));
    EXPECT_EQ(user->hashed_passphrase().get_passphrase_policy_snapshot(),
              crypto.make_passphrase_policy_snapshot(policy));
}

// The first take succeeds and empties the slot, so a take before setting and a second take both
// return false. No keys are needed for this.
TEST(UserPassphrase, ProtectedPassPhraseIsTakenOnce)
{
    auto user = make_user("alice");
    ObfuscatedString out;
    EXPECT_FALSE(user->get_protected_passphrase(out));
    user->set_protected_passphrase(ObfuscatedString(kFirst));
    ASSERT_TRUE(user->get_protected_passphrase(out));
    EXPECT_EQ(out.Compare(kFirst), 0);
    EXPECT_FALSE(user->get_protected_passphrase(out));
}

} // namespace
