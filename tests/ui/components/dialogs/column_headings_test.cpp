// List columns make room for the headings their widths cut, without
// changing the room they take together.
#include "ui/components/dialogs/column_headings.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace vc::test::column_headings_test {
namespace {

TEST(ColumnHeadings, CutHeadingsTakeTheRoomOthersSpareAndTheTotalStays)
{
    QTreeWidget list;
    list.resize(400, 200);
    list.setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Security Officer"), QStringLiteral("Size")});
    list.header()->setStretchLastSection(false);
    list.setColumnWidth(0, 250);
    list.setColumnWidth(1, 40);
    list.setColumnWidth(2, 60);
    FitColumnsToHeadings(*list.header(), 350);
    int total = 0;
    for (int column = 0; column < 3; ++column) {
        EXPECT_GE(list.columnWidth(column), HeadingWidth(*list.header(), column)) << column;
        total += list.columnWidth(column);
    }
    EXPECT_EQ(total, 350);
    EXPECT_EQ(list.columnWidth(2), 60);
}

TEST(ColumnHeadings, RoomLeftRightOfCutColumnsIsSharedInTheirProportions)
{
    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral("Document Name"), QStringLiteral("Work Folder")});
    list.header()->setStretchLastSection(false);
    list.setColumnWidth(0, 40);
    list.setColumnWidth(1, 60);
    FitColumnsToHeadings(*list.header(), 500);
    EXPECT_EQ(list.columnWidth(0), 200);
    EXPECT_EQ(list.columnWidth(1), 300);
}

} // namespace
} // namespace vc::test::column_headings_test
