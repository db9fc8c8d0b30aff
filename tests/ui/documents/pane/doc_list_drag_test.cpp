// Dragging documents from the list onto a folder of a real filter tree: the
// move goes to the controller; Escape, a release elsewhere or no selection
// move nothing, and the tree is left without a highlight.
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "doc_pane_fixture.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace doc_list_drag_test {

using vc::test::SampleRow;

// Drives drags of document rows by calling the list's BeginDrag, DragMoveTo and DropAt with screen
// points instead of real mouse input. The fixture joins a pane and a filter tree through the
// pane's host, so that a point over a folder can be resolved and a drop arrives in host.moves as
// the ids and the folder's path. Rows have to be selected before BeginDrag. However a drag ends,
// the tests expect the drag state, the tree's highlight and the override cursor to be gone.
struct DragFixture
{
    DragFixture()
    {
        tree.view.AddPath(70, false, {QStringLiteral("Reports")});
        tree.view.AddPath(71, false, {QStringLiteral("Archive")});
        tree.view.move(0, 0);
        tree.view.show();
        // The list reaches the tree through its host; without this pointer no point could resolve
        // to a folder.
        pane.host.tree = &tree.view;
        pane.pane.move(400, 0);
        pane.pane.show();
        pane.Fill({SampleRow(7, QStringLiteral("a.txt")), SampleRow(8, QStringLiteral("b.txt")),
                   SampleRow(9, QStringLiteral("c.txt"))});
    }

    QPoint Reports() const { return tree.ScreenPointOf(tree.Folder({QStringLiteral("Reports")})); }
    QPoint OverList() { return pane.Ctrl().viewport()->mapToGlobal(QPoint(20, 5)); }

    // Declared before the pane and so destroyed after it, because the pane's host keeps a pointer
    // to this tree's view.
    vc::test::FilterTreeFixture tree;
    vc::test::DocPaneFixture pane;
};

TEST(DocListDrag, TwoRowsDroppedOnAFolderAreMoved)
{
    DragFixture f;
    f.pane.pane.SelectRows({7, 9});
    ASSERT_TRUE(f.pane.List().BeginDrag());
    ASSERT_NE(f.pane.List().DragImage(), nullptr);
    // Ids 7 and 9 are rows 0 and 2. The image spans from the first to the last selected row, so
    // the unselected row 1 counts too: three row heights.
    EXPECT_EQ(f.pane.List().DragImage()->pixmap().height(),
              3 * f.pane.Ctrl().visualRect(f.pane.Ctrl().model()->index(0, 0)).height())
        << "rows 7 to 9 of the page, united";
    EXPECT_FALSE(f.pane.List().BeginDrag()) << "one drag at a time";

    f.pane.List().DragMoveTo(f.OverList());
    EXPECT_EQ(f.pane.List().DragCursor(), Qt::ForbiddenCursor);
    f.pane.List().DragMoveTo(f.Reports());
    EXPECT_EQ(f.pane.List().DragCursor(), Qt::ArrowCursor);
    EXPECT_EQ(f.tree.view.DropHighlight(), f.tree.Folder({QStringLiteral("Reports")}));

    f.pane.List().DropAt(f.Reports());
    ASSERT_EQ(f.pane.host.moves.size(), 1u);
    EXPECT_EQ(f.pane.host.moves[0].first, (std::vector<std::int64_t>{7, 9}));
    EXPECT_EQ(f.pane.host.moves[0].second, QStringList{QStringLiteral("Reports")});
    EXPECT_FALSE(f.pane.List().IsDragging());
    EXPECT_EQ(f.pane.List().DragImage(), nullptr);
    EXPECT_EQ(f.tree.view.DropHighlight(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(DocListDrag, NothingMovesWithoutAFolderDrop)
{
    enum class Ending { Escape, ReleaseOverList, LostFocus };
    for (const Ending ending : {Ending::Escape, Ending::ReleaseOverList, Ending::LostFocus}) {
        DragFixture f;
        f.pane.pane.SelectRows({8});
        ASSERT_EQ(f.pane.pane.SelectedCount(), 1);
        ASSERT_FALSE(f.pane.List().BuildDragImage().isNull()) << f.pane.Ctrl().viewport()->height();
        ASSERT_TRUE(f.pane.List().BeginDrag());
        // Each ending starts from a hover over a folder, so that there is a highlight to clear.
        f.pane.List().DragMoveTo(f.Reports());
        switch (ending) {
        case Ending::Escape:
            // A key other than Escape must neither end the drag nor reach the list.
            QTest::keyClick(&f.pane.Ctrl(), Qt::Key_Down);
            EXPECT_TRUE(f.pane.List().IsDragging()) << "other keys are swallowed";
            QTest::keyClick(&f.pane.Ctrl(), Qt::Key_Escape);
            break;
        case Ending::ReleaseOverList:
            f.pane.List().DropAt(f.OverList());
            break;
        case Ending::LostFocus: {
            // The event is sent straight to the list, so the case does not depend on the window
            // system moving the focus.
            QFocusEvent out(QEvent::FocusOut);
            QApplication::sendEvent(&f.pane.Ctrl(), &out);
            break;
        }
        }
        EXPECT_FALSE(f.pane.List().IsDragging()) << static_cast<int>(ending);
        EXPECT_TRUE(f.pane.host.moves.empty()) << static_cast<int>(ending);
        EXPECT_EQ(f.tree.view.DropHighlight(), nullptr) << static_cast<int>(ending);
        // A timer left running after the drag could still act on the folder that was hovered.
        EXPECT_FALSE(f.tree.view.IsExpandTimerActive());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST(DocListDrag, NoSelectionNoDrag)
{
    DragFixture f;
    EXPECT_FALSE(f.pane.List().BeginDrag());
    EXPECT_TRUE(f.pane.List().BuildDragImage().isNull());
}

TEST(DocListDrag, ADropOnAnotherClientGoesToTheHandOver)
{
    DragFixture f;
    // With this set, the host takes the point for another client's window: the cursor allows the
    // drop, and the point goes to window_drops unchanged instead of becoming a move.
    f.pane.host.client_window = true;
    f.pane.pane.SelectRows({8});
    ASSERT_TRUE(f.pane.List().BeginDrag());
    const QPoint elsewhere(2000, 2000);
    f.pane.List().DragMoveTo(elsewhere);
    EXPECT_EQ(f.pane.List().DragCursor(), Qt::ArrowCursor);
    f.pane.List().DropAt(elsewhere);
    EXPECT_EQ(f.pane.host.window_drops, std::vector<QPoint>{elsewhere});
    EXPECT_TRUE(f.pane.host.moves.empty());
}

} // namespace doc_list_drag_test
