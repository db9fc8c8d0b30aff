/*
 * Builds splitters that paint their own border, and a grid made by stacking horizontal splitters
 * in a vertical one. The frame style and line width reserve the margin that paintEvent draws in
 * without calling the base painting. The grid first fills each cell with an empty placeholder, so
 * a pane goes in by swapping the widget at its index.
 */
#include "ui/components/splitter/flat_splitter.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <QPainter>

CFlatSplitterWnd::CFlatSplitterWnd(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{
    setHandleWidth(kHandleWidth);
    setChildrenCollapsible(false);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

void CFlatSplitterWnd::paintEvent(QPaintEvent* /*event*/)
{
    // The outer border as one 3-D rectangle: shadow top-left, highlight bottom-right.
    QPainter painter(this);
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(outer.topLeft(), outer.topRight());
    painter.drawLine(outer.topLeft(), outer.bottomLeft());
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(outer.bottomLeft(), outer.bottomRight());
    painter.drawLine(outer.topRight(), outer.bottomRight());
}

CFrozenSplitterWnd::CFrozenSplitterWnd(int rows, int columns, QWidget* parent)
    : CFlatSplitterWnd(Qt::Vertical, parent), columns_(columns)
{
    if (rows < 1 || columns < 1)
        VC_FATAL_TEXT("CFrozenSplitterWnd::CFrozenSplitterWnd",
                      "a grid needs at least one row and one column");
    // Replaces the 5 pixels set by the base constructor, for the gaps between rows only.
    setHandleWidth(kRowHandleWidth);
    for (int row = 0; row < rows; ++row) {
        auto* row_splitter = new CFlatSplitterWnd(Qt::Horizontal, this);
        row_splitter->setFrameStyle(QFrame::NoFrame);
        for (int column = 0; column < columns; ++column)
            row_splitter->addWidget(new QWidget(row_splitter));
        addWidget(row_splitter);
        rows_.push_back(row_splitter);
    }
}

CFlatSplitterWnd* CFrozenSplitterWnd::Row(int row) const
{
    // A negative row becomes a huge index here, so at() throws std::out_of_range for it too.
    return rows_.at(static_cast<std::size_t>(row));
}

void CFrozenSplitterWnd::SetPane(int row, int column, QWidget* pane)
{
    if (column < 0 || column >= columns_)
        VC_FATAL_TEXT("CFrozenSplitterWnd::SetPane", "no such column");
    // The old pane comes back without a parent, so it has to be deleted here; the result is null
    // when the new pane already sits in that row.
    QWidget* old = Row(row)->replaceWidget(column, pane);
    delete old;
}

QWidget* CFrozenSplitterWnd::Pane(int row, int column) const
{
    return Row(row)->widget(column);
}
