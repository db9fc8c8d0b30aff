// A download that ended moves its walk on: a finished or aborted head is
// passed over, the follow-ups travel with the next download, and the last
// download of a walk keeps them for its own handler.
#include "transfers_fixture.h"

#include <gtest/gtest.h>

namespace vc::test::download_ended_test {
namespace {

using transfers_fixture::TransfersFixture;

TEST(DownloadEnded, TheWalkMovesOnAndTheFollowUpsTravelWithTheNextDownload)
{
    struct Case
    {
        const char* name;
        bool aborted;
        std::vector<std::int64_t> walk;
        // Still unsynchronised after the request ended.
        bool head_still_missing;
        bool next_queued;
    };
    const Case cases[] = {
        {"finished, another document left", false, {81, 82}, false, true},
        {"aborted, another document left", true, {81, 82}, true, true},
        {"the last one finished", false, {81}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransfersFixture f;
        ASSERT_TRUE(f.Begin());
        f.Document(81).unsynchronized = c.head_still_missing;
        f.Document(82).name = "Budget.odt";
        f.Document(82).unsynchronized = true;
        const std::int64_t walk = f.doc.GetStateObject().AddDownloadIterator(c.walk);

        Action ended;
        ended.SetDownloadVersions(0, 1, 81, true);
        ended.SetDownloadIteratorID(walk);
        ended.SetDownloadTotal(static_cast<std::int32_t>(c.walk.size()));
        ended.follow_ups.push_back(std::make_unique<Action>());
        ended.follow_ups.back()->SetUploadVersion(3, 1, 81, 2, false, nullptr, QString(), false, false, false,
                                                  false);
        const bool moved =
            c.aborted ? f.doc.ServerResponseDownloadAbort(ended) : f.doc.ServerResponseDownloadDequeue(ended);
        EXPECT_EQ(moved, c.next_queued);
        EXPECT_EQ(ended.follow_ups.empty(), c.next_queued);
        if (c.next_queued) {
            ASSERT_EQ(f.Queue().Count(), 1u);
            const Action& next = f.Queue().At(0);
            EXPECT_EQ(next.object_ids, std::vector<std::int64_t>{82});
            EXPECT_EQ(next.start_text, "Beginning document download (2 of 2): Budget.odt...");
            ASSERT_EQ(next.follow_ups.size(), 1u);
            EXPECT_EQ(next.follow_ups[0]->type, 19);
        } else {
            EXPECT_TRUE(f.Queue().IsEmpty());
            EXPECT_EQ(f.doc.GetStateObject().GetDownloadIteratorCount(), 0);
        }
    }
}

} // namespace
} // namespace vc::test::download_ended_test
