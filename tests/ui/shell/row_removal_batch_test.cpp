// Rows a controller removes while it walks many objects leave the list
// together, and never after a row written again.
#include "ui/shell/ports/row_removal_batch.h"

#include <gtest/gtest.h>

#include <vector>

namespace vc::shell {
namespace {

// Records each removal call as one batch, so a test can see which rows went together and in what
// order. A single-row removal is kept as a batch of one; the other members are inert.
class BatchRecordingList : public ListPaneView
{
public:
    void EmptyList() override {}
    void DeleteRow(std::int64_t id) override { batches.push_back({id}); }
    void DeleteRows(const Ids& ids) override { batches.push_back(ids); }
    int RowCount() const override { return 0; }
    void Redisplay() override {}
    void EnsureObjectVisible(std::int64_t /*id*/) override {}
    void GetSelectedObjectIDs(Ids& ids) const override { ids.clear(); }
    int SelectedCount() const override { return 0; }

    std::vector<Ids> batches;
};

TEST(RowRemovalBatch, RowsGoTogetherOnceAndBeforeARowOfThemIsWrittenAgain)
{
    using Ids = ListPaneView::Ids;
    BatchRecordingList list;
    {
        RowRemovalBatch batch(list);
        // Row 5 is removed twice but waits once, at its first place, which gives {5, 3} below.
        batch.Remove(5);
        batch.Remove(3);
        batch.Remove(5);
        batch.BeforeWrite(4);
        EXPECT_TRUE(list.batches.empty()) << "a row not waiting to go is written among the others";
        batch.BeforeWrite(3);
        EXPECT_EQ(list.batches, (std::vector<Ids>{{5, 3}})) << "the waiting rows go before row 3 comes back";
        // Row 3 has already gone, so neither this call nor the flush may send another batch, not
        // even an empty one.
        batch.BeforeWrite(3);
        batch.Flush();
        EXPECT_EQ(list.batches.size(), 1u) << "nothing waits";
        // Row 3 may wait again after it was sent. The end of the block destroys the batch, which
        // sends {3, 8}.
        batch.Remove(3);
        batch.Remove(8);
    }
    EXPECT_EQ(list.batches, (std::vector<Ids>{{5, 3}, {3, 8}})) << "the rest go when the batch ends";
}

TEST(RowRemovalBatch, RowsGoToTheViewShownWhenTheyLeave)
{
    // A walk that waits on the user may outlast the pane it began with.
    using Ids = ListPaneView::Ids;
    BatchRecordingList first;
    BatchRecordingList second;
    BatchRecordingList* shown = &first;
    {
        // The batch is given a function instead of a list and asks it when the rows leave. Row 4
        // was removed while the first list was shown, yet goes to the second.
        RowRemovalBatch batch([&shown]() -> ListPaneView& { return *shown; });
        batch.Remove(4);
        shown = &second;
        batch.Remove(9);
    }
    EXPECT_TRUE(first.batches.empty());
    EXPECT_EQ(second.batches, (std::vector<Ids>{{4, 9}}));
}

} // namespace
} // namespace vc::shell
