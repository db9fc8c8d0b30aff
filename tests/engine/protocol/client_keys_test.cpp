// Pass phrases, key sets, password reset and account recovery through the
// engine facade, in offline sessions over a database written with the
// database functions: the session pass phrase (compared exactly, kept when a
// record gets a new one), random permutations, the two runs that bring a
// user's coordinators and disclosures in line with the office's officers,
// and a recovery refused with its reason.
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "support/fatal_cases.h"
#include "support/key_session.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace client_keys_test {

namespace {

using namespace vc::test;

// Each test runs the client against real stored records rather than mocks. The fixture makes users
// with the crypto manager in session_, writes them to a database in a temporary directory, opens
// client_ on it as alice and, in all but the first test, starts an offline session. Most tests
// then work on a clone of alice's record, so key and enrolment changes stay in that clone. Changes
// to other users go through store(), because the client looks them up in its own database and not
// in users_. Outputs are often preset to the opposite of the expected result, so a call that
// writes nothing fails the check.
constexpr const char* kOffice = "acme";
constexpr const char* kOwner = "alice";
constexpr const char* kPassphrase = "alice pass phrase";
constexpr const char* kSectionOfficer = "oscar";
constexpr const char* kExpiredOfficer = "erin";
constexpr const char* kAgent = "agnes";
// 2000-01-01: a key set created then has expired under any lifetime.
constexpr std::int64_t kLongAgo = 946684800;

// The facade with its database reachable, so that tests can change stored
// users during a session as a merge from the server would.
class KeysClient : public vellumcrest_client
{
public:
    using vellumcrest_client::database;
};

std::vector<ObfuscatedString> texts(std::initializer_list<const char*> items)
{
    // Order is kept, which matters to the callers: questions and answers are passed as two lists
    // and paired by position.
    std::vector<ObfuscatedString> out;
    for (const char* item : items)
        out.emplace_back(item);
    return out;
}

class ClientKeys : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Runs after every test, also one that opened the client without starting a session or
        // that failed half way, so the session is stopped only if there is one.
        if (client_.is_offline())
            client_.stop_offline();
    }

    // The owner in section "sales"; with others also that section's officer,
    // an office-level officer whose only key set has expired, and an agent.
    void write_office(bool with_others)
    {
        // The keys come from session_.crypto and not from the client, which does not have its
        // database yet. The later open() signs in with this same pass phrase.
        auto owner = make_user_with_keys(session_.crypto, kOwner, kPassphrase);
        owner->set_section_path({"sales"});
        // Throwing ends the whole test, whereas a gtest ASSERT here would only return from this
        // helper and let the caller carry on.
        if (!owner->change_passphrase(session_.crypto, -1, 0, ObfuscatedString(kPassphrase)))
            throw std::runtime_error("pass phrase not set");
        // The four users get distinct timestamps, 10 to 13. A later version of erin's record takes
        // 20, above all of them.
        owner->set_timestamp(10);
        // users_ takes ownership, so a test can later change the same object and store it again;
        // the local pointer is null from here on.
        users_[kOwner] = std::move(owner);
        if (with_others) {
            auto officer = make_user_with_keys(session_.crypto, kSectionOfficer, "oscar pass phrase");
            officer->set_section_path({"sales"});
            officer->set_security_officer(true);
            officer->set_timestamp(11);
            users_[kSectionOfficer] = std::move(officer);

            auto expired = make_user_with_keys(session_.crypto, kExpiredOfficer, "erin pass phrase", 1, 0, 1);
            // Only the creation time is moved back, after the key set was made. This has to happen
            // before write_user() below, or the stored record would still carry a fresh key set.
            expired->get_key_set(0).creation_time = kLongAgo;
            expired->set_security_officer(true);
            expired->set_timestamp(12);
            users_[kExpiredOfficer] = std::move(expired);

            auto agent = make_user_with_keys(session_.crypto, kAgent, "agnes pass phrase");
            agent->set_timestamp(13);
            users_[kAgent] = std::move(agent);
        }
        // Path, office and owner name are the same ones that open() hands to the client, so that
        // it finds this database. It is closed at the end because the client then opens it for
        // itself.
        vellumcrest_database database;
        if (!database.create_database(temp_.path().string(), 1, kOffice, kOwner))
            throw std::runtime_error("create failed");
        // All users go in under one transaction, so the client later finds either the whole office
        // or none of it.
        database.begin_transaction();
        for (auto& [name, user] : users_)
            database.write_user(*user);
        database.commit_transaction();
        database.close();
    }

    bool open()
    {
        // Callbacks and hash clock are set before client_.open(), since that call already receives
        // the pass phrase.
        client_.set_callbacks(front::callbacks(&target_));
        // Pass-phrase hashes stop at their minimum rounds, as in the test session.
        client_.get_crypto_manager().set_passphrase_hash_clock(&FakeClock::tick);
        // The tests go on to start_offline() only, so no office has to listen on the loopback
        // address and port given here.
        return client_.open(0, "", 0, "", "", "127.0.0.1", 1, 30, temp_.path().string(), false, kOwner,
                            kOffice, ObfuscatedString(kPassphrase));
    }

    // Brings the fixture to a running session in the order the client needs: stored users, open
    // database, offline start. With with_others false, alice is the only user in the office. It
    // returns void because gtest's ASSERT macros require that.
    void start(bool with_others = true)
    {
        write_office(with_others);
        ASSERT_TRUE(open());
        ASSERT_TRUE(client_.start_offline());
    }

    // The signed-in user's record, its master keys open in the client's session.
    std::unique_ptr<vellumcrest_user> owner_record() { return client_.database().clone_current_local_user(); }

    // Stores a changed user as a merge from the server would.
    void store(vellumcrest_user& user)
    {
        // Writes through the client's own database object, so the next facade call sees the
        // change. Changing the object in users_ alone would have no effect on the client.
        client_.database().begin_transaction();
        client_.database().write_user(user);
        client_.database().commit_transaction();
    }

    void enrol_in_password_reset(vellumcrest_user& user)
    {
        // Three questions with their answers, matched by position: "first street" goes with "elm".
        // The enrolment is made in the record passed in, which the tests do not store.
        ASSERT_TRUE(client_.split_user_encryption_master_key_for_password_reset(
            user, texts({"first pet", "first street", "first teacher"}), texts({"rex", "elm", "moore"})));
        ASSERT_TRUE(user.is_enrolled_in_password_reset());
    }

    static bool is_coordinator(const vellumcrest_user& user, const char* name)
    {
        // The lookup also reports a key index, which the tests do not need; only its yes or no is
        // used.
        std::int32_t key_index = -1;
        return user.master_keys().is_password_reset_coordinator(name, key_index);
    }

    // Members are destroyed in reverse order, so client_ goes first, while the callback target,
    // the users, the directory with its database and the test crypto are all still there. Keep it
    // declared last.
    KeySession session_;
    TempDir temp_;
    front::RecordingTarget target_;
    std::map<std::string, std::unique_ptr<vellumcrest_user>> users_;
    KeysClient client_;
};

TEST_F(ClientKeys, NothingIsDoneBeforeTheSessionIsReady)
{
    // The database is opened but start_offline() is left out, which is the state in which every
    // call below must refuse.
    write_office(false);
    ASSERT_TRUE(open());
    auto user = make_user(kOwner);

    // Starts true so that a refused call which cleared it would be noticed. The same holds for the
    // other presets in this test: the text, the one-element permutation {7} and the byte 9.
    bool flag = true;
    EXPECT_FALSE(client_.check_current_user_passphrase(ObfuscatedString(kPassphrase), flag));
    EXPECT_TRUE(flag);
    ObfuscatedString text("untouched");
    EXPECT_FALSE(client_.get_current_user_passphrase(text));
    EXPECT_FALSE(client_.make_temporary_passphrase(text));
    EXPECT_EQ(text.Compare("untouched"), 0);
    std::vector<std::int32_t> permutation{7};
    EXPECT_FALSE(client_.make_pseudorandom_permutation(3, permutation));
    EXPECT_EQ(permutation, std::vector<std::int32_t>{7});
    std::uint8_t byte = 9;
    EXPECT_FALSE(client_.generate_random(1, true, &byte));
    EXPECT_EQ(byte, 9);
    EXPECT_FALSE(client_.set_security_level());
    EXPECT_FALSE(client_.redistribute_password_reset_data(*user, flag));
    EXPECT_FALSE(client_.remove_disclosed_account_recovery_splits(*user, flag));
    EXPECT_TRUE(flag); // cleared only once the session is ready
    EXPECT_FALSE(client_.set_user_passphrase(*user, -1, ClearBuffer("policy"), ObfuscatedString("new")));
    // The refused set_user_passphrase() must not have left the new pass phrase in the record.
    EXPECT_FALSE(user->get_protected_passphrase(text));
    vellumcrest_account_recovery_outcome outcome;
    const vc::Status recovered = client_.recover_user_encryption_master_key_by_account_recovery(
        *user, ObfuscatedString("new"), outcome);
    // Calls that return a Status give their reason as well, starting with the qualified method
    // name; the text is compared in full.
    EXPECT_EQ(
        recovered.reason(),
        "vellumcrest_client::recover_user_encryption_master_key_by_account_recovery: the session is not "
        "ready");
    EXPECT_EQ(
        client_.recover_user_encryption_master_key_by_password_reset(*user, {}, {}, ObfuscatedString("new"))
            .reason(),
        "vellumcrest_client::recover_user_encryption_master_key_by_password_reset: the session is not "
        "ready");
}

TEST_F(ClientKeys, TheSessionPassPhraseMustMatchExactly)
{
    start(false);
    struct Case
    {
        const char* given;
        bool equal;
    };
    // The wrong entries differ in letter case, by a missing last character, by a trailing space,
    // by being empty, and by a last character changed from e to f. A comparison that ignores case,
    // trims or stops at the shorter length would accept one of them.
    const Case cases[] = {
        {kPassphrase, true},          {"Alice pass phrase", false},  {"ALICE PASS PHRASE", false},
        {"alice pass phras", false},  {"alice pass phrase ", false}, {"", false},
        {"alice pass phrasf", false},
    };
    for (const Case& c : cases) {
        // The return value says that the check could be made, and the verdict comes back in equal.
        // Starting from the opposite of the expected verdict shows that the call really writes it.
        bool equal = !c.equal;
        ASSERT_TRUE(client_.check_current_user_passphrase(ObfuscatedString(c.given), equal)) << c.given;
        EXPECT_EQ(equal, c.equal) << c.given;
    }
    ObfuscatedString current;
    ASSERT_TRUE(client_.get_current_user_passphrase(current));
    EXPECT_EQ(current.Compare(kPassphrase), 0);
}

TEST_F(ClientKeys, PermutationsHoldEveryIndexOnce)
{
    start(false);
    for (const std::int32_t count : {0, 1, 2, 17}) {
        // The two old entries must be replaced and not appended to: for count 0 the result has to
        // be empty.
        std::vector<std::int32_t> permutation{99, 98};
        ASSERT_TRUE(client_.make_pseudorandom_permutation(count, permutation)) << count;
        // Sorting removes the random order, so a valid result becomes 0 to count - 1. For count 2,
        // both {0, 1} and {1, 0} sort to {0, 1}, while a repeated or missing index does not match.
        std::vector<std::int32_t> sorted = permutation;
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::int32_t> expected(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i)
            expected[static_cast<std::size_t>(i)] = i;
        EXPECT_EQ(sorted, expected) << count;
    }
    // With the flag a single byte is never zero.
    for (int i = 0; i < 300; ++i) {
        // A uniform byte is zero once in 256 draws on average, so without the flag's effect 300
        // draws would show a zero in about 69% of runs.
        std::uint8_t byte = 0xFF;
        ASSERT_TRUE(client_.generate_random(1, true, &byte));
        ASSERT_NE(byte, 0);
    }
    ObfuscatedString temporary;
    ASSERT_TRUE(client_.make_temporary_passphrase(temporary));
    EXPECT_FALSE(temporary.IsEmpty());
}

TEST_F(ClientKeys, ANewPassPhraseTravelsInTheRecordAndTheSessionKeepsItsOwn)
{
    start(false);
    // A clone of the signed-in user's record: the new pass phrase goes into this copy, and the
    // session's own must stay as it was.
    auto owner = owner_record();
    const ObfuscatedString fresh("a brand new pass phrase");
    ASSERT_TRUE(client_.set_user_passphrase(*owner, 90, ClearBuffer("policy bytes"), fresh));

    ObfuscatedString current;
    ASSERT_TRUE(client_.get_current_user_passphrase(current));
    EXPECT_EQ(current.Compare(kPassphrase), 0);
    bool equal = false;
    ASSERT_TRUE(client_.check_current_user_passphrase(fresh, equal));
    EXPECT_FALSE(equal);

    // The record carries the new pass phrase once, and its keys open with it.
    ObfuscatedString carried;
    // Reading the carried pass phrase also removes it from the record, which is why the second
    // call below must fail.
    ASSERT_TRUE(owner->get_protected_passphrase(carried));
    EXPECT_EQ(carried.Compare(fresh), 0);
    EXPECT_FALSE(owner->get_protected_passphrase(carried));
    EXPECT_EQ(owner->hashed_passphrase().get_expiry_days(), 90);
    EXPECT_TRUE(owner->unlock_master_keys(client_.get_crypto_manager(), fresh));

    // The old pass phrase joined the record's history.
    std::vector<ObfuscatedString> history;
    // Times run parallel to the history, one for each entry. The newest entry comes last, and it
    // is the new pass phrase itself, not the one it replaced.
    std::vector<std::uint64_t> times;
    ASSERT_TRUE(client_.get_user_passphrase_history(*owner, history, times));
    ASSERT_EQ(history.size(), times.size());
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().Compare(fresh), 0);
}

TEST_F(ClientKeys, PasswordResetAnswersAreCheckedAgainstTheEnrolment)
{
    start(false);
    auto owner = owner_record();
    enrol_in_password_reset(*owner);
    std::vector<ObfuscatedString> questions;
    std::vector<ObfuscatedString> answers;
    ASSERT_TRUE(client_.get_password_reset_questions_and_answers(*owner, questions, answers));
    ASSERT_EQ(questions.size(), 3u);
    // Answers come back in the order of enrolment, so index 1 belongs to the second question.
    EXPECT_EQ(answers[1].Compare("elm"), 0);

    struct Case
    {
        std::vector<ObfuscatedString> answers;
        bool correct;
    };
    // One wrong answer out of three, "oak" for "elm", is enough to make the whole set incorrect.
    // As with the pass phrase check, the call itself still succeeds and only correct turns false.
    const Case cases[] = {{texts({"rex", "elm", "moore"}), true}, {texts({"rex", "oak", "moore"}), false}};
    for (const Case& c : cases) {
        bool correct = !c.correct;
        ASSERT_TRUE(
            client_.check_password_reset_questions_and_answers(*owner, questions, c.answers, correct));
        EXPECT_EQ(correct, c.correct);
    }
    ASSERT_TRUE(client_.clear_password_reset_data(*owner));
    EXPECT_FALSE(owner->is_enrolled_in_password_reset());
}

TEST_F(ClientKeys, AOneUserOfficeHasNobodyToBringInLine)
{
    start(false);
    // No office data stored: the office has no security level yet.
    EXPECT_TRUE(client_.set_security_level());
    auto owner = owner_record();
    enrol_in_password_reset(*owner);
    // Starts true, so that false afterwards shows the call wrote it. Alice is the only user, so
    // there is no officer to become a coordinator, and that counts as success without a change.
    bool changed = true;
    ASSERT_TRUE(client_.redistribute_password_reset_data(*owner, changed));
    EXPECT_FALSE(changed);
    // Without a security level there is no curve to take a fingerprint with.
    std::string hex = "untouched";
    std::string words = "untouched";
    EXPECT_FALSE(client_.get_key_set_fingerprint(owner->get_key_set(owner->get_key_index()), hex, words));
    EXPECT_EQ(hex, "untouched");
    EXPECT_EQ(words, "untouched");
    vellumcrest_object_unique_id unique_id;
    // Compared with its own state before the call, so the test does not depend on whether a new id
    // starts out null.
    const bool was_null = unique_id.is_null();
    EXPECT_FALSE(client_.make_object_unique_id(unique_id, {"text"}));
    EXPECT_EQ(unique_id.is_null(), was_null);
}

TEST_F(ClientKeys, AnExpiredOfficerBecomesCoordinatorOnlyWithAFreshKeySet)
{
    start();
    auto owner = owner_record();
    enrol_in_password_reset(*owner);

    bool changed = false;
    // The first run takes in oscar, whose key set is current, and passes over erin, an officer
    // too, because her key set has expired.
    ASSERT_TRUE(client_.redistribute_password_reset_data(*owner, changed));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(is_coordinator(*owner, kSectionOfficer));
    EXPECT_FALSE(is_coordinator(*owner, kExpiredOfficer));
    EXPECT_FALSE(is_coordinator(*owner, kAgent)); // not an officer

    // Nothing left to do while the officer's key has expired.
    ASSERT_TRUE(client_.redistribute_password_reset_data(*owner, changed));
    EXPECT_FALSE(changed);

    // A reference to the object in users_, not a copy. The new key set reaches the client only
    // through store().
    vellumcrest_user& expired = *users_[kExpiredOfficer];
    expired.make_key_set(session_.crypto, -1);
    expired.set_timestamp(20);
    store(expired);
    ASSERT_TRUE(client_.redistribute_password_reset_data(*owner, changed));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(is_coordinator(*owner, kExpiredOfficer));
    // Adding erin must not push out the coordinator who was already there.
    EXPECT_TRUE(is_coordinator(*owner, kSectionOfficer));
}

TEST_F(ClientKeys, AnOfficerWhoLostTheRoleLosesItsHalfAndItsDisclosures)
{
    start();
    auto owner = owner_record();
    enrol_in_password_reset(*owner);
    bool changed = false;
    ASSERT_TRUE(client_.redistribute_password_reset_data(*owner, changed));
    ASSERT_TRUE(is_coordinator(*owner, kSectionOfficer));

    // The agent discloses its split to the officer.
    ASSERT_TRUE(client_.enroll_in_account_recovery(*owner, 1, 1, {kAgent}, 100));
    ASSERT_TRUE(owner->is_enrolled_in_account_recovery());
    // Done with session_.crypto, which made agnes's keys, and not with the client, where alice is
    // signed in. The users come from the client's database, where oscar still is an officer.
    ASSERT_TRUE(owner->disclose_account_recovery_splits(
        *users_[kAgent], session_.crypto, client_.database().users(), {kSectionOfficer}, 100, -1));
    ASSERT_TRUE(owner->master_keys().has_disclosed_account_recovery_split(kSectionOfficer));

    // While the officer holds the role its disclosures stay.
    ASSERT_TRUE(client_.remove_disclosed_account_recovery_splits(*owner, changed));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(owner->master_keys().has_disclosed_account_recovery_split(kSectionOfficer));

    // Only the role is taken away; oscar's user record and keys remain. So what the two runs
    // remove below depends on the role, not on a missing user.
    vellumcrest_user& officer = *users_[kSectionOfficer];
    officer.set_security_officer(false);
    store(officer);

    ASSERT_TRUE(client_.redistribute_password_reset_data(*owner, changed));
    EXPECT_TRUE(changed);
    EXPECT_FALSE(is_coordinator(*owner, kSectionOfficer));

    // Coordinator halves and disclosures are cleaned by separate runs: the one above dealt with
    // the password reset, and the disclosure to oscar goes only with this one.
    ASSERT_TRUE(client_.remove_disclosed_account_recovery_splits(*owner, changed));
    EXPECT_TRUE(changed);
    EXPECT_FALSE(owner->master_keys().has_disclosed_account_recovery_split(kSectionOfficer));
    // changed comes in true from the run before, so false here shows both that nothing was left to
    // remove and that the flag is written in that case too.
    ASSERT_TRUE(client_.remove_disclosed_account_recovery_splits(*owner, changed));
    EXPECT_FALSE(changed);
}

TEST_F(ClientKeys, ARecoveryTheMaterialDoesNotRebuildIsRefusedAndChangesNothing)
{
    start();
    auto owner = owner_record();
    // With a threshold of 1, the single disclosure set below is enough in number, though its
    // content cannot be used.
    ASSERT_TRUE(client_.enroll_in_account_recovery(*owner, 1, 1, {kAgent}, 100));
    // A disclosure for the signed-in coordinator that no key opens, as a
    // damaged record from the office would carry.
    owner->master_keys().account_recovery.set_disclosure(kAgent, kOwner, 0, ClearBuffer("not a share"));
    // Noted before the attempt, since a pass phrase set during a recovery would bring a creation
    // time of its own. Together with signing_key_lost below it shows that the refused recovery
    // left the record alone.
    const std::int64_t set_at = owner->hashed_passphrase().get_creation_time();

    vellumcrest_account_recovery_outcome outcome;
    const vc::Status status = client_.recover_user_encryption_master_key_by_account_recovery(
        *owner, ObfuscatedString("temporary"), outcome);
    EXPECT_FALSE(status);
    EXPECT_FALSE(status.reason().empty());
    EXPECT_EQ(owner->hashed_passphrase().get_creation_time(), set_at);
    EXPECT_FALSE(owner->get_key_set(owner->get_key_index()).signing_key_lost);
}

// The lambdas in the table of fatal cases capture nothing, so they reach the fixture's client and
// the test's user through these pointers. Neither pointer owns its object.
KeysClient* g_client = nullptr;
vellumcrest_user* g_user = nullptr;

TEST_F(ClientKeys, BrokenPreconditionsAreFatal)
{
    start();
    // A fresh clone, enrolled in neither password reset nor account recovery. Two of the cases
    // depend on that, so do not enrol this user before the table is run.
    auto owner = owner_record();
    g_client = &client_;
    g_user = owner.get();
    // Each entry holds a description, the call that must be fatal and the name of the facade
    // method concerned. The pointers are read when a lambda runs, so they must be set before
    // expect_fatal_cases().
    static const FatalCase cases[] = {
        {"an empty new pass phrase",
         [] { g_client->set_user_passphrase(*g_user, -1, ClearBuffer("policy"), ObfuscatedString("")); },
         "vellumcrest_client::set_user_passphrase"},
        {"recovery under an empty pass phrase",
         [] {
             vellumcrest_account_recovery_outcome outcome;
             // The cast drops the returned Status on purpose: the call is expected to be fatal, so
             // there is no result to check.
             static_cast<void>(g_client->recover_user_encryption_master_key_by_account_recovery(
                 *g_user, ObfuscatedString(""), outcome));
         },
         "vellumcrest_client::recover_user_encryption_master_key_by_account_recovery"},
        {"questions of a user not enrolled",
         [] {
             std::vector<ObfuscatedString> questions;
             std::vector<ObfuscatedString> answers;
             g_client->get_password_reset_questions_and_answers(*g_user, questions, answers);
         },
         "vellumcrest_client::get_password_reset_questions_and_answers"},
        {"a threshold above the agent count",
         [] { g_client->enroll_in_account_recovery(*g_user, 2, 1, {kAgent}, 100); },
         "vellumcrest_client::enroll_in_account_recovery"},
        {"names that do not match the agent count",
         [] { g_client->enroll_in_account_recovery(*g_user, 1, 2, {kAgent}, 100); },
         "vellumcrest_client::enroll_in_account_recovery"},
        {"disclosures of a user not enrolled in account recovery",
         [] {
             bool changed = false;
             g_client->remove_disclosed_account_recovery_splits(*g_user, changed);
         },
         "vellumcrest_client::remove_disclosed_account_recovery_splits"},
    };
    expect_fatal_cases(cases);
    // Both objects end with this test, so the pointers are cleared rather than left dangling.
    g_client = nullptr;
    g_user = nullptr;
}

} // namespace

} // namespace client_keys_test
