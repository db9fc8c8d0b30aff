// The stored form of the messages state against known bytes
// (tests/data/vectors/message_state.vec): a new state, and one with two
// saved compose records, a cache of three filters with enable words and the
// search filter current. Each case reads through the front-end object
// builder and, with the cache included again, writes back the very same
// bytes; destroying what was read releases every text it held, zeroed.
//
// With VC_WRITE_VECTORS=1 the file is made again from the states below.
#include "msg_state_fixture.h"
#include "support/secure_release_recorder.h"
#include "support/serializable_test_objects.h"
#include "support/test_vectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vc::test::msg_state_vectors_test {
namespace {

using msg_state_fixture::SavedRecord;

constexpr const char* kVectorFile = "message_state.vec";

// Ties a case of the vector file, by its name, to the code that builds the same state and to the
// texts that state holds.
struct NamedState
{
    std::string name;
    std::function<void(CMsgState&)> fill;
    // One entry for each copy held, so a text used in two records is listed twice. The order is
    // free, since only the sorted lengths are compared.
    std::vector<std::string> texts;
};

void AddFilter(CMsgState& state, std::uint32_t id, ObjectIdList ids)
{
    auto filter = std::make_unique<CMsgState::CachedFilters::CachedFilterInfo>();
    filter->filter_id = id;
    filter->object_ids = std::move(ids);
    state.GetFilterCache().filters.push_back(std::move(filter));
}

// The second state picks values that strain the format: ids and words wider than 32 bits, a filter
// without messages, a zero word, and a record with a reference chain beside one without. Its three
// enable words match its three message ids, as reading requires.
std::vector<NamedState> NamedStates()
{
    return {
        {"new", [](CMsgState&) {}, {}},
        {"two compose records, three cached filters and enable words",
         [](CMsgState& state) {
             state.GetSavedComposeRecords().push_back(SavedRecord(ComposeMsgInfo::kNew, "Plan"));
             state.GetSavedComposeRecords().push_back(SavedRecord(ComposeMsgInfo::kReply, "Re: Totals"));
             state.GetFilterCache().object_stamp = 1'150'000'000'123;
             state.GetFilterCache().private_data_stamp = 77;
             AddFilter(state, 201, {11, 12});
             AddFilter(state, 202, {});
             AddFilter(state, 205, {300000000000});
             state.GetCachedEnableWords().message_ids = {11, 12, 300000000000};
             state.GetCachedEnableWords().enable_words = {0x1, 0xFFFFFFFFFFull, 0};
             state.SetCurrentFilter(205);
             // Without this the cache filled above would be missing from the written bytes.
             state.SetIncludeFilterCache(true);
         },
         {"Plan", "carol", "dave", "Draft text", "Re: Totals", "carol", "dave", "Draft text"}},
    };
}

void WriteStateVectors()
{
    VectorWriter writer("The messages state as stored: `stored` is one envelope holding the state named by\n"
                        "`name`.\n"
                        "Made by msg_state_vectors_test.cpp (VC_WRITE_VECTORS=1).");
    for (const NamedState& named : NamedStates()) {
        CMsgState state;
        named.fill(state);
        writer.begin_case(named.name).bytes("stored", write_front_end_object(state));
    }
    writer.save(vector_file(kVectorFile));
}

TEST(MsgStateVectors, EachCaseReadsAndWritesBackTheSameBytesAndReleasesItsTextsZeroed)
{
    // The file is rewritten before it is read, so in that run the comparison with the file checks
    // the bytes just made.
    if (writing_vectors())
        WriteStateVectors();
    const std::vector<NamedState> named = NamedStates();
    std::size_t seen = 0;
    for (const VectorCase& c : read_vector_cases(kVectorFile, {"name", "stored"})) {
        SCOPED_TRACE(c.label());
        const auto expected = std::find_if(named.begin(), named.end(),
                                           [&](const NamedState& n) { return n.name == c.text("name"); });
        // A case in the file that no state here is named after ends the test. The count at the end
        // covers the other direction, a state without a case in the file.
        ASSERT_NE(expected, named.end());
        ++seen;
        const std::vector<std::uint8_t> stored = c.bytes("stored");
        CMsgState made;
        expected->fill(made);
        // The state built in code must give the file's bytes before reading is tried, so a change
        // in writing shows up apart from a change in reading.
        EXPECT_EQ(to_hex(write_front_end_object(made)), to_hex(stored));

        auto read = read_front_end_object<CMsgState>(stored);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->version, 3u);
        // Reading leaves the flag off, so it is copied from the built state; otherwise the second
        // case would be written back without its cache.
        read->SetIncludeFilterCache(made.IncludesFilterCache());
        EXPECT_EQ(to_hex(write_front_end_object(*read)), to_hex(stored));

        // Set up only now, so that it sees the releases of the state read and nothing earlier.
        // `made` holds equal texts but stays alive until after the check.
        SecureReleaseRecorder recorder;
        read.reset();
        std::vector<std::size_t> released;
        for (const SecureRelease& release : recorder.seen())
            released.push_back(release.length);
        std::vector<std::size_t> lengths;
        for (const std::string& text : expected->texts)
            lengths.push_back(text.size());
        // The order of release is not fixed, so lengths are compared sorted. For the second case
        // both lists must be 4, 4, 4, 5, 5, 10, 10, 10; for the new state both are empty.
        std::sort(released.begin(), released.end());
        std::sort(lengths.begin(), lengths.end());
        EXPECT_EQ(released, lengths);
        EXPECT_TRUE(recorder.all_zeroed());
    }
    EXPECT_EQ(seen, named.size());
}

TEST(MsgStateVectors, ANewStateIsStoredByteForByte)
{
    CMsgState state;
    // Each number takes seven bits per byte, lowest first. In 8b 80 04 these are 0x0B, 0 and 4
    // shifted by 14, together 0x1000B; in c9 01 they are 73 and 128, together 201.
    EXPECT_EQ(to_hex(object_bytes(state)), "8b8004" // class tag 0x1000B
                                           "03"     // class version 3
                                           "00"     // compose count
                                           "00"     // no cache
                                           "c901"); // current filter 201
}

TEST(MsgStateVectors, TheReadStateHoldsEveryField)
{
    CMsgState made;
    // Index 1 is the state with records and cache, so the order of the list above matters here.
    NamedStates()[1].fill(made);
    const auto read = read_front_end_object<CMsgState>(write_front_end_object(made));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->GetSavedComposeRecords().size(), 2u);
    const ComposeMsgInfo& reply = *read->GetSavedComposeRecords()[1];
    EXPECT_EQ(reply.Kind, ComposeMsgInfo::kReply);
    // The saved records of every kind but a new message carry source id 55, and only a reply has a
    // reference chain.
    EXPECT_EQ(reply.SourceMessageId, 55);
    EXPECT_EQ(reply.Subject.view(), "Re: Totals");
    EXPECT_EQ(reply.ReferenceChain, (ObjectIdList{3, 55}));
    EXPECT_EQ(read->GetFilterCache().object_stamp, 1'150'000'000'123u);
    EXPECT_EQ(read->GetFilterCache().private_data_stamp, 77u);
    ASSERT_EQ(read->GetFilterCache().filters.size(), 3u);
    EXPECT_EQ(read->GetFilterCache().filters[2]->filter_id, 205u);
    EXPECT_EQ(read->GetFilterCache().filters[2]->object_ids, ObjectIdList{300000000000});
    EXPECT_EQ(read->GetCachedEnableWords().enable_words,
              (std::vector<std::uint64_t>{0x1, 0xFFFFFFFFFFull, 0}));
    EXPECT_EQ(read->GetCurrentFilter(), 205u);
    // The state written had the flag on, and the cache came through, but the flag itself did not.
    EXPECT_FALSE(read->IncludesFilterCache());
}

} // namespace
} // namespace vc::test::msg_state_vectors_test
