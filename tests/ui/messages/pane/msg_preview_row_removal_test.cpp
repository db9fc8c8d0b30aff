// The preview follows the selection when the selected message's row leaves
// the list: alone, or in a batch with other rows, the pane asks for the
// preview again, so that it does not go on showing a message that is gone.
#include "msg_pane_fixture.h"

#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <functional>

namespace msg_preview_row_removal_test {

using vc::test::MsgPaneFixture;
using vc::test::SampleMessage;

TEST(MsgPreviewRowRemoval, TheSelectedMessagesRowLeavingAsksForThePreviewAgain)
{
    const struct
    {
        const char* what;
        std::function<void(MessagePaneView&)> remove;
    } cases[] = {
        {"its row alone", [](MessagePaneView& view) { view.DeleteRow(8); }},
        {"its row in a batch",
         [](MessagePaneView& view) {
             view.DeleteRows({8, 9});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MsgPaneFixture f;
        f.pane.show();
        f.Fill({SampleMessage(7, "a"), SampleMessage(8, "b"), SampleMessage(9, "c")});
        f.Settle();
        f.Ctrl().selectionModel()->select(f.Ctrl().model()->index(f.List().FindRowOf(8), 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        f.Settle();
        ASSERT_EQ(f.host.previews, 1);
        c.remove(f.pane);
        f.Settle();
        EXPECT_EQ(f.pane.SelectedCount(), 0);
        EXPECT_EQ(f.host.previews, 2) << "the preview was not asked again after the shown message's row went";
    }
}

} // namespace msg_preview_row_removal_test
