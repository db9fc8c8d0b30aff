/*
 * Exercises the records that keep master key splits, their disclosures to coordinators, and the
 * other halves handed out for password reset. No cryptography runs: the buffers named as encrypted
 * hold plain words, so a test can tell by its text which stored share comes back. Each test builds
 * a fresh record, mostly through three_agents, changes it and checks lookups, ordering and counts.
 * The later tests send single splits and halves through the engine serializer, and the last one
 * checks how reset questions and answers are reduced to one text.
 */
#include "engine/crypto/recovery/vellumcrest_master_key_splits.h"
#include "engine/crypto/recovery/vellumcrest_reset_answers.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace master_key_splits_test {

namespace {

// The share text is stored as it stands, so text_of can identify it later. The comparisons with
// text_of rely on ClearBuffer leaving out the terminating zero of the literal.
std::unique_ptr<vellumcrest_master_key_split> make_split(const std::string& agent, std::int32_t key_index,
                                                         const char* share)
{
    auto split = std::make_unique<vellumcrest_master_key_split>();
    split->name = agent;
    split->key_index = key_index;
    split->encrypted_share = ClearBuffer(share);
    return split;
}

// Inserts carol, alice, bob out of order on purpose, so a sorted result must come from
// insert_split and not from this loop. Each share is the agent's own name and each key index is 1.
// The threshold is stored as given, which lets a test pass -1.
vellumcrest_account_recovery_data three_agents(std::int32_t threshold)
{
    vellumcrest_account_recovery_data data;
    data.enrolled = true;
    data.threshold = threshold;
    data.agent_count = 3;
    for (const char* agent : {"carol", "alice", "bob"})
        EXPECT_TRUE(data.insert_split(make_split(agent, 1, agent)));
    return data;
}

std::string text_of(const ClearBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize());
}

// Writes the object and reads it back through the engine's object builder under T's class tag. The
// result is null when the read is refused or gives another type, so callers must check it before
// they dereference it.
template <class T> std::unique_ptr<T> round_trip(T& object)
{
    ClearBuffer bytes;
    serialize_object_to_array(&object, bytes);
    std::unique_ptr<vellumcrest_serialized_object> read;
    EXPECT_TRUE(vc::test::IsOk(try_serialize_object_from_array(bytes.GetSize(), bytes.GetData(),
                                                               &vellumcrest_engine_serializer::object_builder,
                                                               T::kClassTag, read)));
    return std::unique_ptr<T>(dynamic_cast<T*>(read.release()));
}

} // namespace

TEST(AccountRecoveryBookkeeping, AgentsAreKeptInNameOrderAndDuplicatesRefused)
{
    vellumcrest_account_recovery_data data = three_agents(2);
    // The name alone decides what a duplicate is: bob is refused although key index and share
    // differ from the entry already held.
    EXPECT_FALSE(data.insert_split(make_split("bob", 4, "again")));
    EXPECT_TRUE(data.insert_split(make_split("Zed", 2, "zed"))); // upper case sorts first
    std::vector<std::string> agents;
    data.get_agents(agents);
    EXPECT_EQ(agents, (std::vector<std::string>{"Zed", "alice", "bob", "carol"}));
    // Starts at -1 so that the 2 below must have been written by is_agent.
    std::int32_t key_index = -1;
    EXPECT_TRUE(data.is_agent("Zed", key_index));
    EXPECT_EQ(key_index, 2);
    // Lookup is case sensitive, as the ordering is: "Zed" is an agent, "zed" is not.
    EXPECT_FALSE(data.is_agent("zed", key_index));
}

TEST(AccountRecoveryBookkeeping, DisclosuresAreOnePerAgentAndCoordinator)
{
    vellumcrest_account_recovery_data data = three_agents(2);
    data.set_disclosure("alice", "dave", 3, ClearBuffer("first"));
    // A second disclosure for the same agent and coordinator replaces the first: key index 3
    // becomes 5 and the share "second", with no further entry added.
    data.set_disclosure("alice", "dave", 5, ClearBuffer("second"));
    data.set_disclosure("alice", "bob", 1, ClearBuffer("for bob"));
    const vellumcrest_master_key_split* alice = data.find_split("alice");
    ASSERT_EQ(alice->disclosures.size(), 2u);
    // Disclosures are ordered by coordinator name, so bob comes before dave although his was added
    // last.
    EXPECT_EQ(alice->disclosures[0]->name, "bob");
    EXPECT_EQ(alice->disclosures[1]->name, "dave");
    EXPECT_EQ(alice->disclosures[1]->key_index, 5);
    EXPECT_EQ(text_of(alice->disclosures[1]->encrypted_share), "second");

    // A coordinator who is also an agent holds its own share without any
    // disclosure, which is not counted as one.
    std::int32_t key_index = -1;
    // The argument order is the reverse of set_disclosure: coordinator first, then agent. The
    // index reported for carol's own share is that of her split, 1.
    EXPECT_TRUE(data.get_disclosure("carol", "carol", key_index));
    EXPECT_EQ(key_index, 1);
    EXPECT_FALSE(data.has_disclosure("carol"));
    EXPECT_TRUE(data.get_disclosure("dave", "alice", key_index));
    EXPECT_EQ(key_index, 5);
    // bob is an agent who disclosed nothing to dave, and "nobody" is no agent at all. Both give
    // plain false here, whereas set_disclosure ends the process for an unknown agent.
    EXPECT_FALSE(data.get_disclosure("dave", "bob", key_index));
    EXPECT_FALSE(data.get_disclosure("dave", "nobody", key_index));
    EXPECT_TRUE(data.has_disclosure("dave"));

    // Takes out what was disclosed to dave and leaves alice's disclosure to bob in place.
    data.remove_disclosures_by_coordinator("dave");
    EXPECT_FALSE(data.has_disclosure("dave"));
    EXPECT_TRUE(data.has_disclosure("bob"));
    // Now the removal goes by the disclosing agent. bob loses the one disclosure he had, and his
    // own split does not count as a replacement.
    data.remove_disclosures_by_agent("alice");
    EXPECT_FALSE(data.has_disclosure("bob"));
}

TEST(AccountRecoveryBookkeeping, ThresholdCountsDisclosuresPerCoordinator)
{
    vellumcrest_account_recovery_data spread = three_agents(2);
    spread.set_disclosure("alice", "dave", 1, ClearBuffer("a"));
    spread.set_disclosure("bob", "erin", 1, ClearBuffer("b"));
    // Two disclosures exist in total, but dave and erin have one each, so neither reaches the
    // threshold of 2. With carol's, erin has two and the answer turns true.
    EXPECT_FALSE(spread.count_disclosures());
    spread.set_disclosure("carol", "erin", 1, ClearBuffer("c"));
    EXPECT_TRUE(spread.count_disclosures());

    // The coordinator's own split is not a disclosure.
    vellumcrest_account_recovery_data own = three_agents(2);
    // carol now has two shares within reach, her own and alice's, but just one disclosure, which
    // is below 2.
    own.set_disclosure("alice", "carol", 1, ClearBuffer("a"));
    EXPECT_FALSE(own.count_disclosures());

    // One disclosure is numerically more than -1, so a plain comparison would say true. A negative
    // threshold has to be treated apart and never counts as reached.
    vellumcrest_account_recovery_data none = three_agents(-1);
    none.set_disclosure("alice", "dave", 1, ClearBuffer("a"));
    EXPECT_FALSE(none.count_disclosures());
}

TEST(AccountRecoveryBookkeeping, SharesForACoordinatorAreCollectedInAgentOrder)
{
    vellumcrest_account_recovery_data data = three_agents(2);
    // Disclosed in the order carol, alice, to show that the collected order follows the agents'
    // names and not the calls.
    data.set_disclosure("carol", "bob", 1, ClearBuffer("carol for bob"));
    data.set_disclosure("alice", "bob", 1, ClearBuffer("alice for bob"));
    data.set_disclosure("alice", "dave", 1, ClearBuffer("alice for dave"));
    std::vector<ClearBuffer> shares;
    data.collect_shares("bob", shares);
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_EQ(text_of(shares[0]), "alice for bob");
    EXPECT_EQ(text_of(shares[1]), "bob"); // bob's own share
    EXPECT_EQ(text_of(shares[2]), "carol for bob");
    // The same vector is passed again while it still holds bob's three shares. Ending with one
    // share shows that collect_shares replaces the contents and does not append.
    data.collect_shares("dave", shares);
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(text_of(shares[0]), "alice for dave");
}

TEST(AccountRecoveryBookkeepingDeathTest, UnknownAgentsAreProgramErrors)
{
    // EXPECT_EXIT runs its statement in a child process, so the record here is unchanged after the
    // first check and serves for the second.
    vellumcrest_account_recovery_data data = three_agents(2);
    EXPECT_EXIT(data.set_disclosure("nobody", "dave", 1, ClearBuffer("x")), ::testing::ExitedWithCode(255),
                "");
    EXPECT_EXIT(data.remove_disclosures_by_agent("nobody"), ::testing::ExitedWithCode(255), "");
}

TEST(PasswordResetBookkeeping, OneEntryPerCoordinatorInNameOrder)
{
    vellumcrest_password_reset_data data;
    data.set_distributed_other_half("erin", 1, ClearBuffer("old"));
    data.set_distributed_other_half("Bob", 2, ClearBuffer("bob"));
    // Setting erin again updates her entry in place: key index 1 becomes 4 and "old" becomes
    // "new", and the count stays at two.
    data.set_distributed_other_half("erin", 4, ClearBuffer("new"));
    ASSERT_EQ(data.distributed_other_halves.size(), 2u);
    EXPECT_EQ(data.distributed_other_halves[0]->coordinator_name, "Bob");
    std::int32_t key_index = -1;
    EXPECT_TRUE(data.is_coordinator("erin", key_index));
    EXPECT_EQ(key_index, 4);
    EXPECT_EQ(text_of(data.find_distributed_other_half("erin")->encrypted_coordinator_key), "new");
    data.remove_distributed_other_half("Bob");
    EXPECT_FALSE(data.is_coordinator("Bob", key_index));
    // Removing a coordinator who is no longer there is a program error and not a no-op, so callers
    // need to know that the entry exists.
    EXPECT_EXIT(data.remove_distributed_other_half("Bob"), ::testing::ExitedWithCode(255), "");
}

TEST(MasterKeySplitSerialization, SplitsAndOtherHalvesRoundTripAndCopyDeeply)
{
    vellumcrest_account_recovery_data data = three_agents(2);
    data.set_disclosure("alice", "dave", 7, ClearBuffer("to dave"));
    // Index 0 is alice because splits are kept in name order, although three_agents inserted carol
    // first. Her split carries the one disclosure, so the round trip covers nested objects too.
    vellumcrest_master_key_split& alice = *data.splits[0];
    auto read = round_trip(alice);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->name, "alice");
    EXPECT_EQ(read->key_index, 1);
    EXPECT_EQ(text_of(read->encrypted_share), "alice");
    ASSERT_EQ(read->disclosures.size(), 1u);
    EXPECT_EQ(read->disclosures[0]->name, "dave");
    EXPECT_EQ(read->disclosures[0]->key_index, 7);
    EXPECT_EQ(text_of(read->disclosures[0]->encrypted_share), "to dave");

    // The splits are held through pointers, so the copy must duplicate what they point to. If it
    // shared them, removing alice's disclosure from data would empty the copy as well.
    vellumcrest_account_recovery_data copy = data;
    data.remove_disclosures_by_agent("alice");
    EXPECT_TRUE(copy.has_disclosure("dave"));

    vellumcrest_distributed_other_half half;
    half.coordinator_name = "erin";
    half.key_index = 3;
    half.encrypted_coordinator_key = ClearBuffer("key");
    auto half_read = round_trip(half);
    ASSERT_NE(half_read, nullptr);
    EXPECT_EQ(half_read->coordinator_name, "erin");
    EXPECT_EQ(half_read->key_index, 3);
    EXPECT_EQ(text_of(half_read->encrypted_coordinator_key), "key");
}

TEST(MasterKeySplitSerialization, ANullDisclosureFromOutsideIsRefused)
{
    vellumcrest_master_key_split split;
    split.name = "alice";
    // Adds a null pointer. Writing accepts it, and the refusal comes when the bytes are read back.
    split.disclosures.emplace_back();
    ClearBuffer bytes;
    serialize_object_to_array(&split, bytes);
    // Must exist before the read, since the refusal is also expected in the log.
    vc::test::LogCapture capture;
    std::unique_ptr<vellumcrest_serialized_object> read;
    EXPECT_TRUE(
        vc::test::IsRefused(try_serialize_object_from_array(bytes.GetSize(), bytes.GetData(),
                                                            &vellumcrest_engine_serializer::object_builder,
                                                            vellumcrest_master_key_split::kClassTag, read),
                            "vellumcrest_master_key_split::bufferize: missing disclosure"));
    EXPECT_EQ(read, nullptr);
    EXPECT_TRUE(capture.contains("vellumcrest_master_key_split::bufferize: missing disclosure"));
}

TEST(PasswordResetAnswers, OnlyLettersAndDigitsOfQuestionsThenAnswersCount)
{
    const auto text = [](std::vector<const char*> q, std::vector<const char*> a) {
        std::vector<ObfuscatedString> questions, answers;
        for (const char* s : q)
            questions.emplace_back(s);
        for (const char* s : a)
            answers.emplace_back(s);
        ObfuscatedString out;
        MakePasswordResetAnswersText(questions, answers, out);
        ClearString clear;
        out.GetClearString(clear);
        // GetText may give null, from which a std::string must not be built.
        return std::string(clear.GetText() ? clear.GetText() : "");
    };
    // Questions come first, then answers, with no separator: "First pet?" gives "firstpet" and "Le
    // Havre" gives "lehavre".
    const std::string enrolled = text({"First pet?", "City of birth?"}, {"Rex", "Le Havre"});
    EXPECT_EQ(enrolled, "firstpetcityofbirthrexlehavre");
    // Case, spaces and punctuation drop out, so "  rEX!" becomes "rex" and "le-havre" becomes
    // "lehavre", the same text as at enrolment.
    EXPECT_EQ(text({"First pet?", "City of birth?"}, {"  rEX!", "le-havre"}), enrolled);
    // Order is kept. Swapped questions give a text beginning "cityofbirthfirstpet", and swapped
    // answers one ending "lehavrerex", so neither matches.
    EXPECT_NE(text({"City of birth?", "First pet?"}, {"Rex", "Le Havre"}), enrolled);
    EXPECT_NE(text({"First pet?", "City of birth?"}, {"Le Havre", "Rex"}), enrolled);
}

} // namespace master_key_splits_test
