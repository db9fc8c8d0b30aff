// Row geometry, scrolling by program, right clicks, fitted columns and the
// scrolling during a drag, on a shown list.
#include "list_fixture.h"

#include "support/ui/wait_until.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using vc::test::ListFixture;

namespace list_scrolling_test {
namespace {

// Gives the list a real size and an active window before geometry or the mouse is tested. The
// ASSERT leaves only this helper, so the calling test runs on even if the wait fails.
void Show(ListFixture& fixture)
{
    fixture.owner.resize(320, 240);
    fixture.owner.show();
    fixture.owner.activateWindow();
    ASSERT_TRUE(vc::test::WaitUntil([&] { return QApplication::activeWindow() == &fixture.owner; }));
    QApplication::processEvents();
}

// Gives a point in the viewport's coordinates, ready for mouse events sent there. The item must
// not lie above the top item, since GetItemRect gives no rectangle for such a row.
QPoint LabelPoint(SECListCtrl* list, int item)
{
    QRect label;
    list->GetItemRect(item, 0, label, LVIR_LABEL);
    return label.center();
}

TEST(ListGeometry, RowWalksFollowTheTopItemAndTheInnerHeight)
{
    ListFixture fixture(40);
    Show(fixture);
    SECListCtrl* list = fixture.list;
    const int h = list->GetRowHeight(0);
    const int inner = list->viewport()->height();
    // Counts the rows that fit entirely, while started also counts one cut off at the bottom. With
    // an inner height of 205 and rows of 20, whole is 10 and started is (205 + 19) / 20 = 11. Both
    // rely on rows of equal height.
    const int whole = inner / h;
    const int started = (inner + h - 1) / h;
    // The rows' area lies under the 20-pixel header.
    EXPECT_EQ(list->viewport()->geometry().top() - list->header()->geometry().top(), 20);

    list->SetTopIndex(5);
    EXPECT_EQ(list->GetTopIndex(), 5);
    EXPECT_EQ(list->GetCountPerPage(), whole);
    EXPECT_EQ(list->GetLastVisibleIndex(), 5 + whole - 1);
    // This counts from item 0 to the last row begun, not just the rows on screen: with 11 rows
    // begun below top item 5 it is 16.
    EXPECT_EQ(list->GetVisibleCount(), 5 + started);
    // Five rows lie above the top item, but the answer is cut to one page.
    EXPECT_EQ(list->GetCountAbove(), std::min(5, whole));
    EXPECT_EQ(list->GetLastPageTop(), 40 - whole);
    // The answer is 3 although item 5 is at the top, so the scroll position is not added; item 8
    // is the one drawn at that height.
    EXPECT_EQ(list->GetRowAtY(3 * h + 1), 3);
    // Both end rows are included, so 2 to 4 is three rows. Swapping the ends keeps the size and
    // turns the sign.
    EXPECT_EQ(list->GetRowsHeight(2, 4, true), 3 * h);
    EXPECT_EQ(list->GetRowsHeight(4, 2, true), -3 * h);
    QRect rect;
    EXPECT_FALSE(list->GetItemRect(4, 0, rect, LVIR_BOUNDS)) << "above the top item";
    ASSERT_TRUE(list->GetItemRect(6, 0, rect, LVIR_BOUNDS));
    // Rectangles are measured from the top item: item 6 is the second row on screen, so it starts
    // one row height down.
    EXPECT_EQ(rect.top(), h);
    EXPECT_EQ(rect.right(), list->viewport()->rect().right()) << "one column spans the rows' area";
    ASSERT_TRUE(list->GetItemRect(6, 0, rect, LVIR_LABEL));
    EXPECT_EQ(rect.left(), 6);
}

TEST(ListGeometry, ContentWidthIsTheColumnsOrTheWidestLabel)
{
    ListFixture fixture(3);
    Show(fixture);
    SECListCtrl* list = fixture.list;
    EXPECT_EQ(list->GetContentWidth(), list->viewport()->width()) << "report view: at least the inner width";
    const std::string long_label(120, 'w');
    list->SetItemText(1, 0, long_label);
    QRect label;
    list->GetRowHeight(1);
    list->GetItemRect(1, 0, label, LVIR_LABEL);
    // The label must reach past the inner width, or the next check would merely see the minimum
    // width again.
    ASSERT_GT(label.right() + 1 + 5, list->viewport()->width());
    // QRect::right() is the last pixel inside, so 1 is added to get the edge, then a margin of 5.
    // A label at 6 that is 900 wide has right 905 and gives 911.
    EXPECT_EQ(list->GetContentWidth(), label.right() + 1 + 5);
    QApplication::processEvents();
    // A negative amount moves towards the right end, and an oversized one stops where the content
    // ends.
    list->ScrollHorizontally(-100000);
    EXPECT_EQ(list->horizontalScrollBar()->value(), list->GetContentWidth() - list->viewport()->width())
        << "one column scrolls as far as its widest label";
    list->ScrollHorizontally(100000);
    list->AddColumn("Size", LVCFMT_LEFT, 70, 1);
    // With a second column the widest label no longer counts; the width is the sum of the columns.
    EXPECT_EQ(list->GetContentWidth(), list->GetColumnWidth(0) + 70);
}

TEST(ListScrolling, ProgramScrollsAreClampedAndRangesChecked)
{
    ListFixture fixture(40);
    Show(fixture);
    SECListCtrl* list = fixture.list;
    const int whole = list->GetCountPerPage();
    list->ScrollRows(-3);
    EXPECT_EQ(list->GetTopIndex(), 0);
    list->ScrollRows(1000);
    EXPECT_EQ(list->GetTopIndex(), list->GetLastPageTop());
    list->SetTopIndex(0);
    // The list scrolls no further than needed: coming from above, item 30 ends up as the last
    // whole row, and going back up, item 2 becomes the top one.
    list->EnsureVisible(30);
    EXPECT_EQ(list->GetLastVisibleIndex(), 30);
    list->EnsureVisible(2);
    EXPECT_EQ(list->GetTopIndex(), 2);

    struct Case
    {
        int first;
        int last;
        bool answer;
    };
    // A negative start, an end past the 40 items and a reversed range are refused. Only for 20 to
    // 22 are both ends then checked to be on screen.
    for (const Case c : {Case{-1, 2, false}, Case{3, 41, false}, Case{5, 3, false}, Case{20, 22, true}}) {
        EXPECT_EQ(list->EnsureRangeVisible(c.first, c.last), c.answer) << c.first << ".." << c.last;
        if (c.answer) {
            EXPECT_LE(list->GetTopIndex(), c.first);
            EXPECT_GE(list->GetLastVisibleIndex(), c.last);
        }
    }
    // The range of three rows must fit on a page, or both of its ends could not be visible
    // together.
    EXPECT_GT(whole, 3);

    // A column of 400 pixels is wider than the 320-pixel window, which gives the horizontal scroll
    // bar a range.
    list->AddColumn("Size", LVCFMT_LEFT, 400, 1);
    QApplication::processEvents();
    list->ScrollHorizontally(50);
    EXPECT_EQ(list->horizontalScrollBar()->value(), 0) << "nothing left of the content";
    list->ScrollHorizontally(-100000);
    EXPECT_EQ(list->horizontalScrollBar()->value(), list->GetContentWidth() - list->viewport()->width());
}

TEST(ListMouse, RightPressSelectsOrOnlyMovesTheFocusAndReleaseReports)
{
    ListFixture fixture(4);
    Show(fixture);
    QWidget* rows = fixture.list->viewport();
    fixture.Select({0, 1}, 0);
    // Item 1 is already selected, so the press keeps both selected items and moves just the focus.
    // Item 3 further down is not, so clicking it replaces the selection.
    QTest::mousePress(rows, Qt::RightButton, {}, LabelPoint(fixture.list, 1));
    EXPECT_EQ(fixture.list->GetSelectedItems(), (std::vector<int>{0, 1}));
    EXPECT_EQ(fixture.list->GetFocusItem(), 1);
    QTest::mouseRelease(rows, Qt::RightButton, {}, LabelPoint(fixture.list, 1));
    // The owner hears of the click once press and release are both done.
    EXPECT_EQ(fixture.owner.Count(NM_RCLICK), 1);
    EXPECT_EQ(fixture.list->GetSelectedItems(), (std::vector<int>{0, 1}));

    QTest::mouseClick(rows, Qt::RightButton, {}, LabelPoint(fixture.list, 3));
    EXPECT_EQ(fixture.list->GetSelectedItems(), std::vector<int>{3});
}

TEST(ListColumns, FittedColumnsGiveWayToADraggedDivider)
{
    ListFixture fixture(3);
    fixture.list->AddColumn("Size", LVCFMT_LEFT, 80, 1);
    fixture.list->AddColumn("Date", LVCFMT_LEFT, 60, 2);
    fixture.list->ModifyListStyleEx(0, LVXS_FITCOLUMNS, false);
    Show(fixture);
    SECListCtrl* list = fixture.list;
    const int inner = list->viewport()->width();
    // The other two columns take 80 + 60 = 140, and the label column gets the rest.
    EXPECT_EQ(list->GetColumnWidth(0), inner - 140) << "the label column fills the width";

    QWidget* bar = list->header()->viewport();
    // The last pixel of the second column, where its divider is grabbed: with a label column of
    // 160 this is 160 + 80 - 1 = 239.
    const int divider = list->GetColumnWidth(0) + 80 - 1;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(divider, 10));
    // The event names the left button as still held, which is how a move during a drag looks.
    QMouseEvent move(QEvent::MouseMove, QPointF(divider + 40, 10),
                     bar->mapToGlobal(QPointF(divider + 40, 10)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(divider + 40, 10));
    EXPECT_EQ(list->GetColumnWidth(1), 120);
    // The 40 pixels gained by the second column come out of the third, 60 - 40 = 20, so the two
    // still add up to 140.
    EXPECT_EQ(list->GetColumnWidth(2), 20) << "the next column gave way";
    EXPECT_LE(list->GetColumnWidth(0) + 140, inner);
}

TEST(ListMouse, ARightClickCancelsADividerDrag)
{
    ListFixture fixture(3);
    fixture.list->AddColumn("Size", LVCFMT_LEFT, 80, 1);
    Show(fixture);
    QWidget* bar = fixture.list->header()->viewport();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(99, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 10), bar->mapToGlobal(QPointF(150, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    // The width follows the mouse during the drag: from 99 to 150 is 51 pixels, and 100 + 51 =
    // 151.
    EXPECT_EQ(fixture.list->GetColumnWidth(0), 151);
    QTest::mousePress(bar, Qt::RightButton, {}, QPoint(150, 10));
    // The drag is already over, so this release must not bring the dragged width back.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(fixture.list->GetColumnWidth(0), 100);
}

TEST(ListMouse, ADragNearTheTopScrollsOneRowAndClearsTheDropHighlight)
{
    ListFixture fixture(40);
    Show(fixture);
    SECListCtrl* list = fixture.list;
    list->SetTopIndex(5);
    QWidget* rows = list->viewport();
    // Item 8 is the fourth row on screen with item 5 at the top, well inside the visible part.
    const QPoint press = LabelPoint(list, 8);
    QTest::mousePress(rows, Qt::LeftButton, {}, press);
    QMouseEvent move(QEvent::MouseMove, QPointF(press + QPoint(0, 10)), rows->mapToGlobal(QPointF(press)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &move);
    // The press and the move of 10 pixels must really have started a drag before the scrolling is
    // tried.
    ASSERT_TRUE(list->IsDragging());
    list->SetDropHilite(7);
    // A point 2 pixels below the upper edge scrolls up by one row, from 5 to 4, and takes away the
    // highlight set just before. The same distance from the lower edge scrolls back to 5.
    list->OnAutoScroll(QPoint(10, 2));
    EXPECT_EQ(list->GetTopIndex(), 4);
    EXPECT_EQ(list->GetDropHilite(), -1);
    list->OnAutoScroll(QPoint(10, rows->height() - 2));
    EXPECT_EQ(list->GetTopIndex(), 5);
    list->OnAutoScroll(QPoint(10, rows->height() / 2 - 5));
    EXPECT_EQ(list->GetTopIndex(), 5) << "the middle does not scroll";
}

} // namespace

} // namespace list_scrolling_test
