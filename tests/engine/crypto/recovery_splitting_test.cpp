/*
 * Exercises two ways of getting back the session's encryption master key: a password reset, which
 * needs both a coordinator's half and the user's answers, and an account recovery, in which a
 * threshold of agents' shares is enough. The tests enrol, pass halves or shares on to a
 * coordinator, recover, and compare the secret with the one they started from. They then feed in
 * wrong keys, damaged or copied bytes and shares of an earlier enrolment, and expect refusals with
 * a set reason, or a recovery that names the agents at fault. Impossible counts passed by the
 * program itself must end the process instead.
 */
#include "engine/crypto/recovery/vellumcrest_master_key_splits.h"
#include "key_set_test_support.h"
#include "support/log_capture.h"
#include "support/log_to_stderr.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace vc::test;

namespace {

// Questions and answers belong together by position: Rex answers the first question, Le Havre the
// second.
const std::vector<ObfuscatedString> kQuestions = strings({"First pet?", "City of birth?"});
const std::vector<ObfuscatedString> kAnswers = strings({"Rex", "Le Havre"});

// A key pair of the curve that only lives in the session.
struct KeyPair
{
    ClearBuffer public_value;
    asymmetric_ref key;
};

KeyPair key_pair(manager& crypto, std::int32_t curve)
{
    KeyPair pair;
    ClearBuffer block;
    crypto.make_asymmetric_key(curve, bytes_of("agent pass phrase"), pair.public_value, block, pair.key);
    return pair;
}

// A library result as the refusals name it.
std::string result_text(ZResult result)
{
    // The tests compare a refusal's whole text, so this must match the manager's form: a result of
    // 7 gives (7).
    return "(" + std::to_string(result) + ")";
}

// Every way of choosing m of the n indices.
void subsets(int n, int m, int start, std::vector<int>& current, std::vector<std::vector<int>>& out)
{
    if (static_cast<int>(current.size()) == m) {
        out.push_back(current);
        return;
    }
    // Each deeper level starts one past the index just taken, so every set comes out once, in
    // rising order: for n = 3 and m = 2 the result is {0,1}, {0,2}, {1,2}. A start too late to
    // fill the set just ends without output.
    for (int i = start; i < n; ++i) {
        current.push_back(i);
        subsets(n, m, i + 1, current, out);
        // current is shared by all levels, so the index must come off again before the next is
        // tried.
        current.pop_back();
    }
}

} // namespace

TEST(PasswordReset, BothHalvesRecoverTheMasterKeyAndNeitherAloneDoes)
{
    KeySetSession s;
    vellumcrest_password_reset_data data;
    data.enrol(s.crypto, s.encryption_master, s.signing_master, kQuestions, kAnswers);
    EXPECT_TRUE(data.enrolled);
    const KeyPair coordinator = key_pair(s.crypto, 0);
    ClearBuffer encrypted_coordinator_key;
    // Turns the stored coordinator key into one that this coordinator can open. The encryption
    // master key is an input, so this step has to happen while that key can still be had, not when
    // it's already lost.
    ASSERT_TRUE(IsOk(s.crypto.distribute_other_half_for_password_reset(
        coordinator.public_value, s.encryption_master, data.wrapped_coordinator_key,
        encrypted_coordinator_key)));
    // The coordinator reads the questions.
    std::vector<ObfuscatedString> questions;
    // The key that was distributed opens the questions as well, so the coordinator can put them to
    // the user without being given the answers.
    ASSERT_TRUE(IsOk(s.crypto.decrypt_password_reset_questions(
        encrypted_coordinator_key, coordinator.key, data.coordinator_questions_package, questions)));
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].Compare("City of birth?"), 0);

    // Answers typed again with other case and punctuation open the user half.
    master_ref recovered;
    // Recovery takes both sides at once: the coordinator's encrypted key and private key for one
    // half, questions and answers for the other. Spaces don't count either: LE-HAVRE with a
    // trailing space still matches Le Havre.
    ASSERT_TRUE(IsOk(s.crypto.recover_master_key_by_password_reset(encrypted_coordinator_key, coordinator.key,
                                                                   kQuestions, strings({"rex.", "LE-HAVRE "}),
                                                                   data, recovered)));
    EXPECT_EQ(secret_of(recovered), secret_of(s.encryption_master));

    // The other half alone: the coordinator's key with wrong answers.
    LogCapture capture;
    master_ref refused;
    const char* const kWrongAnswers =
        "vellumcrest_crypto_manager::recover_master_key_by_password_reset: user half does not open";
    EXPECT_TRUE(IsRefused(
        s.crypto.recover_master_key_by_password_reset(encrypted_coordinator_key, coordinator.key, kQuestions,
                                                      strings({"Rex", "Paris"}), data, refused),
        kWrongAnswers));
    EXPECT_TRUE(capture.contains(kWrongAnswers));
    // The user half alone: the right answers without the coordinator's key.
    const KeyPair stranger = key_pair(s.crypto, 0);
    // The coordinator's side is named although the answers are right: without the key that opens
    // it they lead nowhere. refused stays unset after both attempts.
    EXPECT_TRUE(
        IsRefused(s.crypto.recover_master_key_by_password_reset(encrypted_coordinator_key, stranger.key,
                                                                kQuestions, kAnswers, data, refused),
                  "vellumcrest_crypto_manager::recover_master_key_by_password_reset: encrypted key does "
                  "not open " +
                      result_text(Z_ERROR_AUTHENTICATION)));
    EXPECT_FALSE(refused.is_set());
}

TEST(PasswordReset, AnswersCheckAndTheUsersOwnCopy)
{
    KeySetSession s;
    vellumcrest_password_reset_data data;
    data.enrol(s.crypto, s.encryption_master, s.signing_master, kQuestions, kAnswers);
    struct Case
    {
        std::vector<ObfuscatedString> questions, answers;
        bool right;
    };
    // Case, spaces and punctuation may differ, but digits count: Le Havre2 isn't Le Havre.
    // Questions are checked too, so the right answers under swapped questions fail.
    const Case cases[] = {
        {kQuestions, strings({" REX", "le havre!"}), true},
        {kQuestions, strings({"Le Havre", "Rex"}), false},            // another order
        {strings({"City of birth?", "First pet?"}), kAnswers, false}, // other questions
        {kQuestions, strings({"Rex", "Le Havre2"}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(data.check_answers(s.crypto, c.questions, c.answers), c.right);

    std::vector<ObfuscatedString> questions, answers;
    // With both master keys the answers come back as they were typed at enrolment, capitals and
    // space included, not in the form used for matching.
    ASSERT_TRUE(IsOk(
        data.get_questions_and_answers(s.crypto, s.encryption_master, s.signing_master, questions, answers)));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].Compare("Le Havre"), 0);
    EXPECT_EQ(questions[0].Compare("First pet?"), 0);
}

TEST(PasswordReset, CoordinatorEntriesAndCurves)
{
    KeySetSession s;
    vellumcrest_password_reset_data data;
    data.enrol(s.crypto, s.encryption_master, s.signing_master, kQuestions, kAnswers);
    vellumcrest_key_set& carol = s.key_set("carol", 1, 12);
    ASSERT_TRUE(IsOk(data.distribute(s.crypto, s.encryption_master, carol)));
    carol.key_index = 2; // a newer key set of the same coordinator
    ASSERT_TRUE(IsOk(data.distribute(s.crypto, s.encryption_master, carol)));
    // The second distribution replaces carol's entry and updates its key index; adding one instead
    // would leave two halves for one coordinator.
    ASSERT_EQ(data.distributed_other_halves.size(), 1u);
    std::int32_t key_index = -1;
    EXPECT_TRUE(data.is_coordinator("carol", key_index));
    EXPECT_EQ(key_index, 2);

    std::vector<ObfuscatedString> questions;
    ASSERT_TRUE(IsOk(data.get_distributed_questions(
        s.crypto, "carol", carol.get_encryption_key(s.crypto, s.encryption_master), questions)));
    EXPECT_EQ(questions.size(), 2u);

    // A coordinator whose keys are of another curve could never complete a
    // reset: refused, nothing added.
    const KeyPair other_curve = key_pair(s.crypto, 1);
    // A copy of carol with another name and a public value of curve 1, so that the curve is the
    // only thing to refuse.
    vellumcrest_key_set dave(carol);
    dave.user_name = "dave";
    dave.encryption_public_key = other_curve.public_value;
    LogCapture capture;
    const char* const kOtherCurve = "vellumcrest_crypto_manager::distribute_other_half_for_password_reset: "
                                    "coordinator key of another curve";
    EXPECT_TRUE(IsRefused(data.distribute(s.crypto, s.encryption_master, dave), kOtherCurve));
    EXPECT_TRUE(capture.contains(kOtherCurve));
    EXPECT_FALSE(data.is_coordinator("dave", key_index));
    // An empty key set from outside is refused the same way.
    EXPECT_TRUE(
        IsRefused(data.distribute(s.crypto, s.encryption_master, vellumcrest_key_set()),
                  "vellumcrest_master_keys::distribute_other_half_for_password_reset: key set not set"));

    // A new enrolment drops every entry.
    data.enrol(s.crypto, s.encryption_master, s.signing_master, kQuestions, kAnswers);
    EXPECT_TRUE(data.distributed_other_halves.empty());
}

TEST(AccountRecovery, EveryThresholdSubsetOfDisclosedSharesRecoversTheMasterKey)
{
    KeySetSession s;
    const KeyPair coordinator = key_pair(s.crypto, 0);
    struct Case
    {
        int threshold, agents;
    };
    for (const Case c : {Case{1, 1}, Case{2, 3}, Case{3, 4}}) {
        SCOPED_TRACE(std::to_string(c.threshold) + " of " + std::to_string(c.agents));
        std::vector<KeyPair> agents;
        std::vector<ClearBuffer> public_keys;
        for (int i = 0; i < c.agents; ++i) {
            agents.push_back(key_pair(s.crypto, 0));
            public_keys.push_back(agents.back().public_value);
        }
        std::vector<ClearBuffer> shares;
        ClearBuffer copy;
        // Share i is encrypted for public_keys[i]. The shares rebuild a recovery key, not the
        // master key itself; copy is the master key under that recovery key and is needed in every
        // recovery.
        ASSERT_TRUE(IsOk(s.crypto.split_master_key_for_account_recovery(
            s.encryption_master, c.threshold, c.agents, public_keys, shares, copy)));
        ASSERT_EQ(shares.size(), static_cast<std::size_t>(c.agents));
        // Each agent opens its own share and encrypts it anew for the coordinator, so that
        // afterwards one private key, the coordinator's, opens them all.
        std::vector<ClearBuffer> disclosed(c.agents);
        for (int i = 0; i < c.agents; ++i)
            ASSERT_TRUE(IsOk(s.crypto.disclose_master_key_split_for_account_recovery(
                agents[i].key, coordinator.public_value, shares[i], disclosed[i])));

        std::vector<std::vector<int>> chosen;
        std::vector<int> current;
        subsets(c.agents, c.threshold, 0, current, chosen);
        for (const std::vector<int>& subset : chosen) {
            std::vector<asymmetric_ref> keys;
            std::vector<ClearBuffer> picked;
            for (int i : subset) {
                keys.push_back(coordinator.key);
                picked.push_back(disclosed[i]);
            }
            master_ref recovered;
            ASSERT_TRUE(IsOk(s.crypto.recover_master_key_by_account_recovery(c.threshold, c.agents, keys,
                                                                             picked, copy, recovered)));
            EXPECT_EQ(secret_of(recovered), secret_of(s.encryption_master));
        }
        // With a threshold of 1 there's no smaller number of shares to try, and a single share is
        // enough by itself.
        if (c.threshold < 2)
            continue;
        LogCapture capture;
        master_ref refused;
        const std::string not_rebuilt =
            "vellumcrest_crypto_manager::recover_master_key_by_account_recovery: shares do not recover the "
            "recovery key " +
            result_text(Z_ERROR_SHARES);
        // Fewer than threshold shares, even when the caller claims a lower threshold.
        std::vector<asymmetric_ref> fewer_keys(c.threshold - 1, coordinator.key);
        std::vector<ClearBuffer> fewer(disclosed.begin(), disclosed.begin() + (c.threshold - 1));
        EXPECT_TRUE(IsRefused(s.crypto.recover_master_key_by_account_recovery(
                                  c.threshold - 1, c.agents, fewer_keys, fewer, copy, refused),
                              not_rebuilt));
        // One share given twice.
        std::vector<asymmetric_ref> keys(c.threshold, coordinator.key);
        // As many shares as the threshold asks for, but all the same: the count is right and
        // they're still worth one.
        std::vector<ClearBuffer> duplicated(c.threshold, disclosed[0]);
        EXPECT_TRUE(IsRefused(s.crypto.recover_master_key_by_account_recovery(c.threshold, c.agents, keys,
                                                                              duplicated, copy, refused),
                              not_rebuilt));
        EXPECT_FALSE(refused.is_set());
    }
}

TEST(AccountRecovery, SharesThatDoNotOpenAreRefusedNotFatal)
{
    KeySetSession s;
    const KeyPair agent = key_pair(s.crypto, 0);
    const KeyPair coordinator = key_pair(s.crypto, 0);
    std::vector<ClearBuffer> shares;
    ClearBuffer copy;
    ASSERT_TRUE(IsOk(s.crypto.split_master_key_for_account_recovery(s.encryption_master, 1, 1,
                                                                    {agent.public_value}, shares, copy)));
    LogCapture capture;
    ClearBuffer out;
    const std::string disclose =
        "vellumcrest_crypto_manager::disclose_master_key_split_for_account_recovery: ";
    // Opened with someone else's key, damaged, or empty.
    ClearBuffer damaged(shares[0]);
    damaged[damaged.GetSize() - 1] ^= 1;
    EXPECT_TRUE(IsRefused(s.crypto.disclose_master_key_split_for_account_recovery(
                              coordinator.key, coordinator.public_value, shares[0], out),
                          disclose + "encrypted key does not open " + result_text(Z_ERROR_AUTHENTICATION)));
    EXPECT_TRUE(IsRefused(s.crypto.disclose_master_key_split_for_account_recovery(
                              agent.key, coordinator.public_value, damaged, out),
                          disclose + "encrypted key does not open " + result_text(Z_ERROR_AUTHENTICATION)));
    // No bytes at all are refused as a bad argument, as there's nothing to authenticate, so the
    // result differs from the two above.
    EXPECT_TRUE(IsRefused(s.crypto.disclose_master_key_split_for_account_recovery(
                              agent.key, coordinator.public_value, ClearBuffer(), out),
                          disclose + "encrypted key does not open " + result_text(Z_ERROR_BAD_ARGUMENT)));
    // A coordinator public value that is no point of the curve.
    ClearBuffer off_curve(coordinator.public_value);
    // The length and the first byte stay as they were and only a byte inside the value changes, so
    // it takes a check of the point itself to refuse it.
    off_curve[10] ^= 0xFF;
    EXPECT_TRUE(IsRefused(
        s.crypto.disclose_master_key_split_for_account_recovery(agent.key, off_curve, shares[0], out),
        disclose + "invalid public key " + result_text(Z_ERROR_INVALID_PUBLIC_VALUE)));
    // A recovery copy that does not open.
    ClearBuffer disclosed;
    // A good disclosure, so that key and share are right and the damaged copy is all that can fail
    // below.
    ASSERT_TRUE(IsOk(s.crypto.disclose_master_key_split_for_account_recovery(
        agent.key, coordinator.public_value, shares[0], disclosed)));
    ClearBuffer bad_copy(copy);
    bad_copy[bad_copy.GetSize() - 1] ^= 1;
    master_ref refused;
    EXPECT_TRUE(
        IsRefused(s.crypto.recover_master_key_by_account_recovery(1, 1, {coordinator.key}, {disclosed},
                                                                  bad_copy, refused),
                  "vellumcrest_crypto_manager::recover_master_key_by_account_recovery: master key copy "
                  "does not open"));
}

TEST(AccountRecovery, EnrolmentRecordsAgentsAndRecoversFromDisclosures)
{
    KeySetSession s;
    vellumcrest_key_set& alice = s.key_set("alice", 1, 12);
    vellumcrest_key_set& bob = s.key_set("bob", 4, 12);
    vellumcrest_key_set& carol = s.key_set("carol", 2, 12);
    vellumcrest_account_recovery_data data;
    ASSERT_TRUE(IsOk(data.enrol(s.crypto, s.encryption_master, 2, 3, {carol, alice, bob})));
    std::vector<std::string> agents;
    data.get_agents(agents);
    EXPECT_EQ(agents, (std::vector<std::string>{"alice", "bob", "carol"}));
    std::int32_t key_index = -1;
    EXPECT_TRUE(data.is_agent("bob", key_index));
    EXPECT_EQ(key_index, 4);

    // carol coordinates: her own share and alice's disclosure make two.
    EXPECT_FALSE(data.count_disclosures());
    // alice opens her share with her own key and encrypts it for carol. Disclosures are looked up
    // by coordinator, which is why the next check asks for carol and not alice.
    ASSERT_TRUE(IsOk(
        data.disclose(s.crypto, "alice", alice.get_encryption_key(s.crypto, s.encryption_master), carol)));
    EXPECT_TRUE(data.has_disclosure("carol"));
    const vellumcrest_key_set::asymmetric_key& carol_key =
        carol.get_encryption_key(s.crypto, s.encryption_master);
    master_ref recovered;
    vellumcrest_account_recovery_outcome outcome;
    // Two keys for two shares, and both are carol's: her own share was encrypted for her at
    // enrolment, and alice's was encrypted for her just now.
    ASSERT_TRUE(IsOk(data.recover(s.crypto, "carol", {carol_key, carol_key}, recovered, outcome)));
    EXPECT_TRUE(outcome.failed_agents.empty());
    EXPECT_EQ(secret_of(recovered), secret_of(s.encryption_master));

    // The record travels and recovers the same way after reading.
    vellumcrest_account_recovery_data copy(data);
    master_ref again;
    ASSERT_TRUE(IsOk(copy.recover(s.crypto, "carol", {carol_key, carol_key}, again, outcome)));

    // An agent of another curve: refused, the enrolment stays as it was.
    vellumcrest_key_set dave(bob);
    dave.user_name = "dave";
    dave.encryption_public_key = key_pair(s.crypto, 1).public_value;
    LogCapture capture;
    const char* const kOtherCurve =
        "vellumcrest_crypto_manager::split_master_key_for_account_recovery: agent key of another curve";
    // alice is acceptable in both calls and still nothing is enrolled: one bad key set refuses the
    // whole list. The agent count of 3 and carol's disclosure, checked below, must come through
    // both refusals.
    EXPECT_TRUE(IsRefused(data.enrol(s.crypto, s.encryption_master, 1, 2, {alice, dave}), kOtherCurve));
    EXPECT_TRUE(capture.contains(kOtherCurve));
    EXPECT_TRUE(IsRefused(
        data.enrol(s.crypto, s.encryption_master, 1, 2, {alice, vellumcrest_key_set()}),
        "vellumcrest_master_keys::split_encryption_master_key_for_account_recovery: key set not set"));
    EXPECT_EQ(data.agent_count, 3);
    EXPECT_TRUE(data.has_disclosure("carol"));

    // A new enrolment drops every earlier disclosure.
    ASSERT_TRUE(IsOk(data.enrol(s.crypto, s.encryption_master, 1, 1, {alice})));
    EXPECT_FALSE(data.has_disclosure("carol"));
    EXPECT_EQ(data.splits.size(), 1u);
}

namespace {

// What an agent's client puts in the disclosure for the coordinator: its own
// share, or, modified, something else.
enum class Sends {
    Own,
    // No entry for the coordinator at all; recover is then given no key for this agent either.
    Nothing,
    // An entry with no bytes, which counts as sent and fails to open.
    Empty,
    Garbage,
    CarolsCopy, // the bytes of carol's disclosure, read from the record
    DavesCopy,
    Stale, // its own share of an earlier enrolment, re-encrypted for erin
};

struct HostileAgentsCase
{
    const char* name;
    int threshold;
    std::vector<std::pair<std::string, Sends>> agents;
    bool recovered;
    // When two send the same bytes both are named, the honest one too, since nothing tells the
    // copy from the original. Being named doesn't mean that the share went unused: it still counts
    // once.
    std::vector<std::string> failed;
    // Looked for as part of the explanation and of a logged line, so a case may give only the
    // start of the text.
    std::string explained;
};

} // namespace

TEST(AccountRecovery, HonestSharesRecoverWhateverHostileAgentsSendAndTheyAreNamed)
{
    using A = std::pair<std::string, Sends>;
    // Each case comes down to the number of different, valid shares against the threshold. In the
    // first, alice and carol make one and dave another, which is 2 of the 2 needed. In the 3 of 5
    // with a copy, bob and dave make one, carol and frank one each, which is 3; alice's stale
    // share adds nothing.
    const HostileAgentsCase cases[] = {
        {"a copy of carol's share",
         2,
         {A{"alice", Sends::CarolsCopy}, A{"carol", Sends::Own}, A{"dave", Sends::Own}},
         true,
         {"alice", "carol"},
         "alice and carol sent the same share; it counts once, as only one of them can have sent it."},
        {"garbage",
         2,
         {A{"alice", Sends::Garbage}, A{"carol", Sends::Own}, A{"dave", Sends::Own}},
         true,
         {"alice"},
         "The share of alice does not open."},
        {"an empty disclosure",
         2,
         {A{"alice", Sends::Empty}, A{"carol", Sends::Own}, A{"dave", Sends::Own}},
         true,
         {"alice"},
         "The share of alice does not open."},
        {"a share of an earlier enrolment",
         2,
         {A{"alice", Sends::Stale}, A{"carol", Sends::Own}, A{"dave", Sends::Own}},
         true,
         {"alice"},
         "The share of alice does not combine with the others."},
        // Copies count once: one honest share is not two.
        {"a copy and one honest share",
         2,
         {A{"alice", Sends::CarolsCopy}, A{"carol", Sends::Own}, A{"dave", Sends::Nothing}},
         false,
         {"alice", "carol"},
         "alice and carol sent the same share"},
        {"garbage and one honest share",
         2,
         {A{"alice", Sends::Garbage}, A{"carol", Sends::Own}, A{"dave", Sends::Nothing}},
         false,
         {"alice"},
         "The share of alice does not open."},
        {"3 of 5, a stale share and a copy",
         3,
         {A{"alice", Sends::Stale}, A{"bob", Sends::DavesCopy}, A{"carol", Sends::Own}, A{"dave", Sends::Own},
          A{"frank", Sends::Own}},
         true,
         {"alice", "bob", "dave"},
         "bob and dave sent the same share; it counts once, as only one of them can have sent it. The share "
         "of alice does not combine with the others."},
        {"3 of 5, garbage and a stale share",
         3,
         {A{"alice", Sends::Garbage}, A{"bob", Sends::Stale}, A{"carol", Sends::Own}, A{"dave", Sends::Own},
          A{"frank", Sends::Own}},
         true,
         {"alice", "bob"},
         "The share of alice does not open. The share of bob does not combine with the others."},
    };
    KeySetSession s;
    // Holds pointers to the session's own key sets, so those must stay where they are while later
    // names are added.
    std::map<std::string, vellumcrest_key_set*> people;
    for (const char* name : {"alice", "bob", "carol", "dave", "frank", "erin"})
        people[name] = &s.key_set(name, 1, 12);
    // erin isn't an agent in any case, so each share has to reach her as a disclosure.
    vellumcrest_key_set& erin = *people["erin"];
    const vellumcrest_key_set::asymmetric_key& erin_key =
        erin.get_encryption_key(s.crypto, s.encryption_master);
    const auto agent_key = [&](const std::string& name) -> const vellumcrest_key_set::asymmetric_key& {
        return people[name]->get_encryption_key(s.crypto, s.encryption_master);
    };

    for (const HostileAgentsCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<vellumcrest_key_set> agents;
        for (const auto& [name, sends] : c.agents)
            agents.push_back(*people[name]);
        const auto count = static_cast<std::int32_t>(agents.size());
        // The same people and threshold, but a split of its own: a share from here opens for erin
        // and still doesn't fit those of data.
        vellumcrest_account_recovery_data earlier;
        ASSERT_TRUE(IsOk(earlier.enrol(s.crypto, s.encryption_master, c.threshold, count, agents)));
        vellumcrest_account_recovery_data data;
        ASSERT_TRUE(IsOk(data.enrol(s.crypto, s.encryption_master, c.threshold, count, agents)));
        for (const auto& [name, sends] : c.agents) {
            // Agents who end up sending something else disclose properly first as well, so every
            // true disclosure is in the record before the loop below starts to copy and replace
            // them.
            if (sends != Sends::Nothing)
                ASSERT_TRUE(IsOk(data.disclose(s.crypto, name, agent_key(name), erin)));
            if (sends == Sends::Stale)
                ASSERT_TRUE(IsOk(earlier.disclose(s.crypto, name, agent_key(name), erin)));
        }
        std::vector<asymmetric_ref> keys;
        for (const auto& [name, sends] : c.agents) {
            // Returns the bytes by value, so what is copied doesn't hang on an entry that
            // set_disclosure may be about to change.
            const auto disclosed = [&](vellumcrest_account_recovery_data& from, const char* agent) {
                return from.find_split(agent)->find_disclosure("erin")->encrypted_share;
            };
            switch (sends) {
            case Sends::Own:
                break;
            case Sends::Nothing:
                // Goes on with the next agent, past the push_back after the switch: keys gets one
                // entry for each disclosure that exists.
                continue;
            case Sends::Empty:
                data.set_disclosure(name, "erin", 1, ClearBuffer());
                break;
            case Sends::Garbage:
                data.set_disclosure(name, "erin", 1, ClearBuffer("not a share at all"));
                break;
            case Sends::CarolsCopy:
                // carol and dave send their own share wherever they are copied, so their entry
                // still holds the true bytes whichever agent comes first.
                data.set_disclosure(name, "erin", 1, disclosed(data, "carol"));
                break;
            case Sends::DavesCopy:
                data.set_disclosure(name, "erin", 1, disclosed(data, "dave"));
                break;
            case Sends::Stale:
                data.set_disclosure(name, "erin", 1, disclosed(earlier, name.c_str()));
                break;
            }
            keys.push_back(erin_key);
        }

        LogCapture capture;
        master_ref recovered;
        vellumcrest_account_recovery_outcome outcome;
        // outcome is filled on success and on failure: hostile agents are named even when the
        // honest shares were enough.
        const vc::Status status = data.recover(s.crypto, "erin", keys, recovered, outcome);
        EXPECT_EQ(static_cast<bool>(status), c.recovered) << status.reason();
        if (status)
            EXPECT_EQ(secret_of(recovered), secret_of(s.encryption_master));
        EXPECT_EQ(outcome.failed_agents, c.failed);
        const std::string explained = outcome.explanation([](const std::string& name) { return name; });
        EXPECT_NE(explained.find(c.explained), std::string::npos) << explained;
        const std::vector<std::string> logged = capture.messages();
        EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
            return line.find(c.explained) != std::string::npos;
        }));
    }
}

// One agent whose name sorts first sends a stale share, all others their own:
// the sets that leave that share out must come early enough to be tried.
TEST(AccountRecovery, OneStaleShareSortingFirstDoesNotBlockManyHonestAgents)
{
    struct Case
    {
        int agents;
        int threshold;
    };
    // C(n-1, t-1) sets hold the first agent's share: 1001, 1140, 1716, 1035.
    const Case cases[] = {{15, 5}, {21, 4}, {14, 7}, {47, 3}};
    KeySetSession s;
    vellumcrest_key_set& erin = s.key_set("erin", 1, 12);
    const auto& erin_key = erin.get_encryption_key(s.crypto, s.encryption_master);
    std::vector<vellumcrest_key_set*> people;
    std::vector<std::string> names;
    for (int i = 0; i < 47; ++i) {
        char name[8];
        // Two digits with a leading zero keep name order and number order the same; without it a2
        // would sort after a10.
        std::snprintf(name, sizeof name, "a%02d", i);
        names.emplace_back(name);
        people.push_back(&s.key_set(name, 1, 12));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threshold) + " of " + std::to_string(c.agents));
        std::vector<vellumcrest_key_set> agents;
        for (int i = 0; i < c.agents; ++i)
            agents.push_back(*people[i]);
        vellumcrest_account_recovery_data earlier;
        ASSERT_TRUE(IsOk(earlier.enrol(s.crypto, s.encryption_master, c.threshold, c.agents, agents)));
        vellumcrest_account_recovery_data data;
        ASSERT_TRUE(IsOk(data.enrol(s.crypto, s.encryption_master, c.threshold, c.agents, agents)));
        std::vector<asymmetric_ref> keys;
        for (int i = 0; i < c.agents; ++i) {
            const auto& key = people[i]->get_encryption_key(s.crypto, s.encryption_master);
            ASSERT_TRUE(IsOk(data.disclose(s.crypto, names[i], key, erin)));
            keys.push_back(erin_key);
        }
        // a00's modified client sends its share of an earlier enrolment.
        ASSERT_TRUE(IsOk(earlier.disclose(
            s.crypto, names[0], people[0]->get_encryption_key(s.crypto, s.encryption_master), erin)));
        data.set_disclosure(names[0], "erin", 1,
                            earlier.find_split(names[0])->find_disclosure("erin")->encrypted_share);
        LogCapture capture;
        master_ref recovered;
        vellumcrest_account_recovery_outcome outcome;
        const vc::Status status = data.recover(s.crypto, "erin", keys, recovered, outcome);
        ASSERT_TRUE(IsOk(status)) << status.reason();
        EXPECT_EQ(secret_of(recovered), secret_of(s.encryption_master));
        // Only a00: no honest agent may be blamed for having been in a set that failed.
        EXPECT_EQ(outcome.failed_agents, std::vector<std::string>{"a00"});
    }
}

TEST(AccountRecoveryDeathTest, BoundsAreProgramErrors)
{
    KeySetSession s;
    const KeyPair agent = key_pair(s.crypto, 0);
    struct Case
    {
        std::int32_t threshold, agents;
        // Separate from agents so that the last case can give one key for two agents. The others
        // break a bound with matching keys: a threshold of 0, a threshold of 2 for one agent, and
        // 256 agents.
        std::size_t keys;
    };
    for (const Case c : {Case{0, 1, 1}, Case{2, 1, 1}, Case{1, 256, 256}, Case{1, 2, 1}}) {
        SCOPED_TRACE(std::to_string(c.threshold) + " of " + std::to_string(c.agents));
        const std::vector<ClearBuffer> public_keys(c.keys, agent.public_value);
        // These numbers come from the program and not from stored data, so they end the process,
        // where an agent key of another curve gives a status. The child's stderr is matched
        // against the function name.
        EXPECT_EXIT(
            {
                log_to_stderr();
                std::vector<ClearBuffer> shares;
                ClearBuffer copy;
                (void)s.crypto.split_master_key_for_account_recovery(s.encryption_master, c.threshold,
                                                                     c.agents, public_keys, shares, copy);
            },
            ::testing::ExitedWithCode(255), "split_master_key_for_account_recovery");
    }
}
