// Flat splitters: 5-pixel handles and a one-pixel frame; the frozen grid's
// rows are a hairline apart while its columns keep 5 pixels.
#include "ui/components/splitter/flat_splitter.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

TEST(FlatSplitter, FivepixelHandlesAndOnePixelFrame)
{
    CFlatSplitterWnd splitter(Qt::Horizontal);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.resize(205, 100);
    splitter.show();
    QApplication::processEvents();
    EXPECT_EQ(splitter.handleWidth(), 5);
    EXPECT_EQ(splitter.frameWidth(), 1);
    const QRect left = splitter.widget(0)->geometry();
    const QRect right = splitter.widget(1)->geometry();
    EXPECT_EQ(right.left() - left.right() - 1, 5);
    EXPECT_EQ(left.left(), 1);
}

TEST(FrozenSplitter, RowsAHairlineApartColumnsFive)
{
    CFrozenSplitterWnd grid(2, 2);
    auto* list = new QLabel("list");
    grid.SetPane(1, 0, list);
    EXPECT_EQ(grid.Pane(1, 0), list);
    grid.resize(300, 200);
    grid.show();
    QApplication::processEvents();

    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.ColumnCount(), 2);
    EXPECT_EQ(grid.handleWidth(), 1);
    // Gap between the rows, and between the columns of each row.
    EXPECT_EQ(grid.Row(1)->geometry().top() - grid.Row(0)->geometry().bottom() - 1, 1);
    for (int row = 0; row < 2; ++row) {
        const QRect first = grid.Pane(row, 0)->geometry();
        const QRect second = grid.Pane(row, 1)->geometry();
        EXPECT_EQ(second.left() - first.right() - 1, 5) << row;
    }
}

} // namespace
