/*
 * Works out column widths that show the headings whole and applies them. ColumnWidthsForHeadings
 * only computes, so a list with its own record of widths can use the result itself, while the
 * window-wide FitColumnsToHeadings applies it to each list not marked otherwise. The two marks are
 * dynamic properties on the header and last as long as it does.
 */
#include "ui/components/dialogs/column_headings.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <map>
#include <vector>

namespace {

const char* const kChosenWidthsProperty = "columnWidthsChosen";
const char* const kOwnFittingProperty = "fitsItsOwnHeadings";

struct Column
{
    int logical;
    int size;
    int needs;
};

// In the other modes the header works out the section's size itself, so a width set from here
// would not hold.
bool SizedByUs(const QHeaderView& header, int logical_index)
{
    const QHeaderView::ResizeMode mode = header.sectionResizeMode(logical_index);
    return mode == QHeaderView::Interactive || mode == QHeaderView::Fixed;
}

} // namespace

// Works on copies of the sizes in visual order, in three steps: share out unused room, take from
// roomy columns, then raise whatever is still too narrow.
std::map<int, int> ColumnWidthsForHeadings(const QHeaderView& header, int room)
{
    std::vector<Column> columns;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        // Leaving out empty sections also keeps the sum of sizes above 0 for the division below.
        if (!header.isSectionHidden(logical) && header.sectionSize(logical) > 0)
            columns.push_back({logical, header.sectionSize(logical), ColumnWidthNeeded(header, logical)});
    }
    const bool stretched_last = header.stretchLastSection() && !columns.empty();
    int lacking = 0;
    int used = 0;
    for (const Column& column : columns) {
        lacking += std::max(0, column.needs - column.size);
        used += column.size;
    }
    // This also covers a header with no visible columns, so from here on there is at least one.
    if (lacking == 0)
        return {};
    // Room left unused right of the columns is shared out first, in the
    // columns' proportions (widths shared out of a list not laid out yet).
    const int unused = room - used;
    if (unused > 0 && !stretched_last) {
        int given = 0;
        for (Column& column : columns) {
            // Division rounds down and the last column takes the rest: sizes 100 and 50 in a room
            // of 200 gain 33 and 16, and the last pixel makes them 133 and 67.
            const int more = column.size * unused / used;
            column.size += more;
            given += more;
        }
        columns.back().size += unused - given;
        lacking = 0;
        for (const Column& column : columns)
            lacking += std::max(0, column.needs - column.size);
    }
    std::vector<Column*> roomiest;
    for (Column& column : columns) {
        // Columns that size themselves cannot give room away.
        if (column.size > column.needs && SizedByUs(header, column.logical))
            roomiest.push_back(&column);
    }
    std::sort(roomiest.begin(), roomiest.end(),
              [](const Column* a, const Column* b) { return a->size - a->needs > b->size - b->needs; });
    // With sizes 120, 90, 40, needs 60, 60, 80 and no unused room, 40 is lacking; the first column
    // gives it all and drops to 80, and the third is raised to 80 below, so the total stays 250.
    for (Column* column : roomiest) {
        const int given = std::min(lacking, column->size - column->needs);
        column->size -= given;
        lacking -= given;
    }
    std::map<int, int> widths;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        Column& column = columns[index];
        // Done even when the givers could not cover everything; the total then exceeds the room.
        if (column.needs > column.size)
            column.size = column.needs;
        const bool last = index + 1 == columns.size();
        // A stretched last column is left out, since the header gives it what remains.
        if (SizedByUs(header, column.logical) && !(last && stretched_last))
            widths.emplace(column.logical, column.size);
    }
    return widths;
}

void FitColumnsToHeadings(QHeaderView& header, int room)
{
    for (const auto& [logical, width] : ColumnWidthsForHeadings(header, room))
        header.resizeSection(logical, width);
}

int ColumnWidthNeeded(const QHeaderView& header, int logical_index)
{
    return std::max(HeadingWidth(header, logical_index), header.minimumSectionSize());
}

int HeadingWidth(const QHeaderView& header, int logical_index)
{
    // Without a model or a text the heading needs nothing, and ColumnWidthNeeded falls back to the
    // header's minimum.
    const QAbstractItemModel* model = header.model();
    if (model == nullptr)
        return 0;
    const QString text = model->headerData(logical_index, header.orientation(), Qt::DisplayRole).toString();
    if (text.isEmpty())
        return 0;
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    int width = header.fontMetrics().horizontalAdvance(text) + 2 * margin;
    // Only the column that now carries the sort mark is given room for it, so sorting by another
    // column changes the needs.
    if (header.isSortIndicatorShown() && header.sortIndicatorSection() == logical_index)
        width += header.style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &header) + margin;
    return width;
}

int ColumnRoom(const QTreeView& list)
{
    // From the list's own width: its viewport learns a new width only once
    // it is laid out, which a list on a page not shown waits for.
    const int bar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    return list.contentsRect().width() - 2 * bar;
}

void FitColumnsToHeadings(QWidget& window)
{
    for (QTreeView* list : window.findChildren<QTreeView*>()) {
        // The search also finds lists inside child dialogs, which are windows of their own; the
        // window check leaves those out.
        if (list->window() == &window && !list->header()->isHidden() &&
            !HasChosenColumnWidths(*list->header()) && !FitsItsOwnHeadings(*list->header()))
            FitColumnsToHeadings(*list->header(), ColumnRoom(*list));
    }
}

void KeepChosenColumnWidths(QHeaderView& header)
{
    header.setProperty(kChosenWidthsProperty, true);
}

bool HasChosenColumnWidths(const QHeaderView& header)
{
    return header.property(kChosenWidthsProperty).toBool();
}

void LeaveHeadingsToTheList(QHeaderView& header)
{
    header.setProperty(kOwnFittingProperty, true);
}

bool FitsItsOwnHeadings(const QHeaderView& header)
{
    return header.property(kOwnFittingProperty).toBool();
}
