// The version list of a stored object: lookups, rollbacks, the chain a
// version is rebuilt from, download planning and sizes.
#include "stored_object_test_support.h"
#include "support/fatal_cases.h"

#include <gtest/gtest.h>

#include <vector>

using vc::test::make_object;
using action = vellumcrest_audit_action;
using Ids = std::vector<std::uint32_t>;

// A position tells where a new version would go to keep the list ordered by id. In 2, 5, 9 the id
// 3 belongs at 1, between 2 and 5, and the id 10 at 3, the end.
TEST(StoredObjectVersions, FetchVersionFindsAnIdOrGivesItsInsertionPosition)
{
    const auto object = make_object({}, {{.id = 2}, {.id = 5, .offset = 0}, {.id = 9}});
    const struct
    {
        std::uint32_t id;
        int found_index; // -1: absent
        int position;    // where an absent id belongs
    } cases[] = {
        {2, 0, 0},
        {5, 1, 0},
        {9, 2, 0},
        {1, -1, 0},
        {3, -1, 1},
        {6, -1, 2},
        {10, -1, 3},          // above every id: the count
        {0x80000000u, -1, 0}, // compared as a signed number: below every id
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        int position = 99;
        const vellumcrest_object_version* version = object->fetch_version(c.id, &position, true);
        // The position is looked at for absent ids only, so the zeros in the rows of found ids
        // have no meaning.
        if (c.found_index < 0) {
            EXPECT_EQ(version, nullptr);
            EXPECT_EQ(position, c.position);
        } else {
            // Pointers are compared, so the result has to be the object's own element and not a
            // copy.
            EXPECT_EQ(version, object->versions()[static_cast<std::size_t>(c.found_index)].get());
        }
    }
}

// A version counts as rolled back when a rollback to its id or a lower one is newer than its
// creation. The rollback to 2 takes 2 itself and 3, leaves 1 alone, and does not reach 4, which
// was created afterwards. Version 5 has no creation audit to set against the rollback.
TEST(StoredObjectVersions, AVersionIsRolledBackByANewerRollbackToItOrAnEarlierOne)
{
    const auto object = make_object({{action::create},
                                     {action::create_version, "ann", 1},
                                     {action::create_version, "ann", 2},
                                     {action::create_version, "ann", 3},
                                     {action::rollback_version, "bob", 2},
                                     {action::create_version, "ann", 4}});
    EXPECT_FALSE(object->is_version_rolled_back(1));
    EXPECT_TRUE(object->is_version_rolled_back(2));
    EXPECT_TRUE(object->is_version_rolled_back(3));
    EXPECT_FALSE(object->is_version_rolled_back(4));
    EXPECT_TRUE(object->is_version_rolled_back(5)) << "not created since the rollback";
    // Without a rollback the answer is false, even for a version that no audit mentions.
    EXPECT_FALSE(make_object({{action::create}})->is_version_rolled_back(1));
}

TEST(StoredObjectVersions, DeltaParentAndLastVersionInfoComeFromTheNewestVersion)
{
    // With no versions the answer is 0, the same value that a full version carries as its parent.
    EXPECT_EQ(make_object({})->get_test_delta_parent_version_id(), 0u);
    // The gap between ids 1 and 4 keeps the newest id from being mistaken for the count of
    // versions.
    const auto object = make_object(
        {}, {{.id = 1, .offset = 0, .size = 100}, {.id = 4, .parent = 1, .offset = 100, .size = 50}});
    EXPECT_EQ(object->get_test_delta_parent_version_id(), 4u);

    std::uint32_t id = 0;
    double create_time = 0;
    bool complete = false;
    std::int64_t rest = 0;
    // The rest is the 150 bytes of both versions less the number passed in, so 20 gives 130. A
    // negative number is not cut off at zero: -5 gives 155.
    object->get_last_version_info(id, 20, create_time, complete, rest);
    EXPECT_EQ(id, 4u);
    EXPECT_EQ(create_time, 45004.0);
    EXPECT_TRUE(complete);
    EXPECT_EQ(rest, 130);
    object->get_last_version_info(id, -5, create_time, complete, rest);
    EXPECT_EQ(rest, 155);
}

// Parents are followed until a version with parent 0, and the chain is given in the opposite order
// because a delta builds on its parent: 3 leads to 2 and 1 and gives 1, 2, 3. Version 6 names 1
// directly, so 2 to 5 are left out. One version lacking bytes makes the whole chain incomplete: 5
// has all of its own, but 4 has only 4 of 10.
TEST(StoredObjectVersions, TheReconstructionChainRunsFromTheNearestFullVersion)
{
    const auto object =
        make_object({}, {{.id = 1, .offset = 0, .size = 10, .synchronized = 10},
                         {.id = 2, .parent = 1, .offset = 10, .size = 10, .synchronized = 10},
                         {.id = 3, .parent = 2, .offset = 20, .size = 10, .synchronized = 10},
                         {.id = 4, .offset = 30, .size = 10, .synchronized = 4},
                         {.id = 5, .parent = 4, .offset = 40, .size = 10, .synchronized = 10},
                         {.id = 6, .parent = 1, .offset = 50, .size = 10, .synchronized = 10}});
    const struct
    {
        std::uint32_t id;
        Ids chain;
        bool incomplete;
    } cases[] = {
        {1, {1}, false},    {3, {1, 2, 3}, false}, // a delta two deep: three ids, full version first
        {4, {4}, true},     {5, {4, 5}, true},     // the full version lacks bytes
        {6, {1, 6}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Each case needs a new list, because a chain that is not empty on entry is fatal. The
        // flag starts as the opposite of the expected value and start at 7, so outputs left
        // untouched would fail.
        Ids chain;
        bool incomplete = !c.incomplete;
        int start = 7;
        object->get_version_reconstruction_chain(c.id, chain, incomplete, start);
        EXPECT_EQ(chain, c.chain);
        EXPECT_EQ(incomplete, c.incomplete);
        EXPECT_EQ(start, 0);
    }
}

// Version 2 lacks 40 bytes and version 3 lacks 30. A budget of 45 gives 40 to version 2 and the
// remaining 5 to version 3. Offsets count from the start of the version and not of the datastream,
// so version 2 goes on at 10, not at 110.
TEST(StoredObjectVersions, DownloadChunksTakeTheMissingBytesInListOrderWithinTheBudget)
{
    const auto object = make_object({}, {{.id = 1, .offset = 0, .size = 100, .synchronized = 100},
                                         {.id = 2, .offset = 100, .size = 50, .synchronized = 10},
                                         {.id = 3, .offset = 150, .size = 30, .synchronized = 0}});
    const struct
    {
        // A budget of 0 or less still lists the first version that lacks bytes, with a count of 0
        // and never a negative one. A budget used up exactly, as with 40, does not add version 3
        // with a count of 0.
        std::int64_t budget;
        Ids ids;
        std::vector<std::int64_t> offsets;
        std::vector<std::int64_t> counts;
    } cases[] = {
        {0, {2}, {10}, {0}}, // still marks unsynchronized, with a count of 0
        {-5, {2}, {10}, {0}},
        {25, {2}, {10}, {25}},
        {40, {2}, {10}, {40}}, // exactly spent
        {45, {2, 3}, {10, 0}, {40, 5}},
        {1000, {2, 3}, {10, 0}, {40, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        // Unlike the reconstruction chain, these lists may hold old entries on entry; the call has
        // to drop the 99.
        Ids ids = {99};
        std::vector<std::int64_t> offsets = {99};
        std::vector<std::int64_t> counts = {99};
        bool all_synchronized = true;
        object->get_next_download_chunks(c.budget, ids, offsets, counts, all_synchronized);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(counts, c.counts);
        EXPECT_FALSE(all_synchronized);
    }

    const auto synchronized = make_object({}, {{.id = 1, .offset = 0, .size = 100, .synchronized = 100}});
    Ids ids = {99};
    std::vector<std::int64_t> offsets;
    std::vector<std::int64_t> counts;
    bool all_synchronized = false;
    synchronized->get_next_download_chunks(1000, ids, offsets, counts, all_synchronized);
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(all_synchronized);
}

// Another member's upload: the office holds only part of the version and
// its size is not final, so only complete versions are planned and counted
// as still to download; bytes fetched of a version before it completed stay
// and the download continues from them.
TEST(StoredObjectVersions, AVersionStillBeingUploadedIsNeitherPlannedNorCountedAsToDownload)
{
    const struct
    {
        const char* what;
        std::vector<vc::test::VersionSpec> versions;
        Ids ids;
        std::vector<std::int64_t> offsets;
        std::vector<std::int64_t> counts;
        std::int64_t to_download;
        // The share is taken over the size of all versions, the unfinished one included, while
        // to_download leaves that one out. In the second case 40 of 400 bytes are held, which is
        // 0.1, and only the 60 missing from version 1 are to be fetched. In the last, 100 + 120 of
        // 400 is 0.55.
        double held_share;
    } cases[] = {
        {"the only version is still uploading",
         {{.id = 1, .offset = 0, .size = 300, .complete = false}},
         {},
         {},
         {},
         0,
         0.0},
        {"an earlier complete version lacks bytes",
         {{.id = 1, .offset = 0, .size = 100, .synchronized = 40},
          {.id = 2, .offset = 100, .size = 300, .complete = false}},
         {1},
         {40},
         {60},
         60,
         0.1},
        {"the uploader's own bytes are held and nothing is to download",
         {{.id = 1, .offset = 0, .size = 100, .synchronized = 100},
          {.id = 2, .offset = 100, .size = 300, .synchronized = 300, .complete = false}},
         {},
         {},
         {},
         0,
         1.0},
        {"once complete, the version is planned from the bytes already fetched",
         {{.id = 1, .offset = 0, .size = 100, .synchronized = 100},
          {.id = 2, .offset = 100, .size = 300, .synchronized = 120}},
         {2},
         {120},
         {180},
         180,
         0.55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto object = make_object({});
        for (const auto& spec : c.versions)
            object->versions().push_back(vc::test::make_version(spec));
        Ids ids = {99};
        std::vector<std::int64_t> offsets = {99};
        std::vector<std::int64_t> counts = {99};
        bool all_synchronized = c.ids.empty();
        object->get_next_download_chunks(1000, ids, offsets, counts, all_synchronized);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(all_synchronized, c.ids.empty());
        EXPECT_EQ(object->get_unsynchronized_size(), c.to_download);
        EXPECT_DOUBLE_EQ(object->get_transfer_fraction(), c.held_share);
    }
}

TEST(StoredObjectVersions, SizesSumOverTheVersions)
{
    // With no versions the total size is 0, and the fraction has to be 0.0 and not the result of
    // dividing by zero.
    EXPECT_EQ(make_object({})->get_transfer_fraction(), 0.0);
    const auto object = make_object({}, {{.id = 1, .offset = 0, .size = 100, .synchronized = 100},
                                         {.id = 2, .offset = 100, .size = 60, .synchronized = 20},
                                         {.id = 3, .offset = 160, .size = 40, .synchronized = 0}});
    // Versions 2 and 3 lack 40 bytes each, which makes 80, and the 120 bytes held of 200 are 0.6.
    EXPECT_EQ(object->get_total_versions_size(), 200);
    EXPECT_EQ(object->get_unsynchronized_size(), 80);
    EXPECT_DOUBLE_EQ(object->get_transfer_fraction(), 0.6);
    // The reset drops the count of bytes held but keeps the versions and their sizes, so all 200
    // bytes are missing again.
    object->reset_synchronized_sizes();
    EXPECT_EQ(object->get_unsynchronized_size(), 200);
    EXPECT_EQ(object->get_transfer_fraction(), 0.0);
}

TEST(StoredObjectVersionsDeathTest, AskingForAVersionTheObjectLacksOrInTheWrongStateIsFatal)
{
    // Having no versions is fatal for the last version info, while the delta parent query answers
    // 0 for it. That query is fatal when the newest version is incomplete.
    static const vc::test::FatalCase kCases[] = {
        {"fetch without allow missing",
         [] { (void)make_object({}, {{.id = 1}})->fetch_version(2, nullptr, false); },
         "vellumcrest_object::fetch_version"},
        {"chain of an absent version",
         [] {
             Ids chain;
             bool incomplete = false;
             int start = 0;
             make_object({}, {{.id = 1}})->get_version_reconstruction_chain(3, chain, incomplete, start);
         },
         "vellumcrest_object::get_version_reconstruction_chain"},
        {"chain whose parent is missing",
         [] {
             // Version 2 names a parent the object does not hold, so no full version can be
             // reached. The call ends there and does not give back a partial chain.
             Ids chain;
             bool incomplete = false;
             int start = 0;
             make_object({}, {{.id = 2, .parent = 1}})
                 ->get_version_reconstruction_chain(2, chain, incomplete, start);
         },
         "vellumcrest_object::get_version_reconstruction_chain"},
        {"chain into a list that is not empty",
         [] {
             Ids chain = {1};
             bool incomplete = false;
             int start = 0;
             make_object({}, {{.id = 1}})->get_version_reconstruction_chain(1, chain, incomplete, start);
         },
         "vellumcrest_object::get_version_reconstruction_chain"},
        {"last version info without versions",
         [] {
             std::uint32_t id = 0;
             double time = 0;
             bool complete = false;
             std::int64_t rest = 0;
             make_object({})->get_last_version_info(id, 0, time, complete, rest);
         },
         "vellumcrest_object::get_last_version_info"},
        {"delta parent of an incomplete version",
         [] { (void)make_object({}, {{.id = 1, .complete = false}})->get_test_delta_parent_version_id(); },
         "vellumcrest_object::get_test_delta_parent_version_id"},
    };
    vc::test::expect_fatal_cases(kCases);
}
