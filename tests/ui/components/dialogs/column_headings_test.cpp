// List columns make room for the headings their widths cut, without
// changing the room they take together.
#include "ui/components/dialogs/column_headings.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace vc::test::column_headings_test {
namespace {

// Widths are made from what the headings need in the font in use.
TEST(ColumnHeadings, CutHeadingsTakeTheRoomOthersSpareAndTheTotalStays)
{
    QTreeWidget list;
    list.setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Security Officer"), QStringLiteral("Size")});
    const QHeaderView& header = *list.header();
    list.header()->setStretchLastSection(false);
    const int officer = ColumnWidthNeeded(header, 1);
    const int size = ColumnWidthNeeded(header, 2) + 10;
    list.setColumnWidth(0, ColumnWidthNeeded(header, 0) + officer + 50);
    list.setColumnWidth(1, officer / 2);
    list.setColumnWidth(2, size);
    const int room = list.columnWidth(0) + list.columnWidth(1) + size;
    FitColumnsToHeadings(*list.header(), room);
    int total = 0;
    for (int column = 0; column < 3; ++column) {
        EXPECT_GE(list.columnWidth(column), ColumnWidthNeeded(header, column)) << column;
        total += list.columnWidth(column);
    }
    EXPECT_EQ(total, room);
    EXPECT_EQ(list.columnWidth(2), size);
}

TEST(ColumnHeadings, RoomLeftRightOfCutColumnsIsSharedInTheirProportions)
{
    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral("Document Name"), QStringLiteral("Work Folder")});
    const QHeaderView& header = *list.header();
    list.header()->setStretchLastSection(false);
    list.setColumnWidth(0, 40);
    list.setColumnWidth(1, 60);
    // The header may keep its columns wider than asked.
    const int first = list.columnWidth(0);
    const int second = list.columnWidth(1);
    ASSERT_LT(first, ColumnWidthNeeded(header, 0));
    // Room enough for both headings in the columns' proportions.
    const int times =
        1 + std::max(ColumnWidthNeeded(header, 0) / first, ColumnWidthNeeded(header, 1) / second);
    FitColumnsToHeadings(*list.header(), times * (first + second));
    EXPECT_EQ(list.columnWidth(0), times * first);
    EXPECT_EQ(list.columnWidth(1), times * second);
}

// A list on a page not shown lays out its viewport only once it shows: the
// room its columns have follows its own width all the same.
TEST(ColumnHeadings, TheRoomOfAListNotShownFollowsItsWidth)
{
    QWidget page;
    auto* list = new QTreeWidget(&page);
    list->setGeometry(0, 0, 200, 100);
    page.show();
    const int shown = ColumnRoom(*list);
    page.hide();
    list->setGeometry(0, 0, 500, 100);
    EXPECT_EQ(ColumnRoom(*list), shown + 300);
}

} // namespace
} // namespace vc::test::column_headings_test
