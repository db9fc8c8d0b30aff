// Measuring rows and cells, the row geometry that scrolling and hit testing
// rely on, and the redrawing hooks. The view lays rows out from the heights
// measured here (through the list's item delegate), one row per scroll step.
#include "ui/components/treelist/sec_list_base.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>
#include <climits>

namespace {

// Gaps around a cell's text: in from the left, in from the right, down from the top.
constexpr int kLayoutTextLeft = 6;
constexpr int kLayoutTextRight = 5;
constexpr int kLayoutTextTop = 2;
// The icon's offset from both the left and the top of the cell; the label then starts
// kLabelAfterIcon past the icon's right edge.
constexpr int kIconOrigin = 2;
constexpr int kLabelAfterIcon = 5;
constexpr int kRowBottomGap = 2;
constexpr int kContentWidthGap = 5;

// The text as one line: up to its first line break.
QString FirstLine(const QString& text)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

} // namespace

// Finds where sub item 0 is displayed, which need not be position 0. Without such a column the
// answer is 0.
int SECListBaseC::LabelColumn() const
{
    for (int i = 0; i < GetColumnCount(); ++i)
        if (model_->Column(i).iSubItem == 0)
            return i;
    return 0;
}

// Measures only a dirty row and stores the results in its records: icon and text rectangles
// relative to the cell's top left corner, and the height of the tallest cell. Code that reads
// those rectangles has to measure the row first.
void SECListBaseC::MeasureRow(int item) const
{
    SECListRowRec& row = model_->Row(item);
    if (!row.dirty)
        return;
    auto* self = const_cast<SECListBaseC*>(this);
    const QFontMetrics metrics(GetLabelFont());
    // The height already stored is the floor, so measuring again can raise it but not lower it. A
    // stored -1, set by InvalidateLayout while labels wrap, lets the row shrink.
    int height = std::max(row.height, 0);
    const ListImageList* images = GetImageList(LVSIL_SMALL);
    // A list without column records is still measured as one column showing sub item 0.
    const int columns = std::max(1, GetColumnCount());
    for (int column = 0; column < columns; ++column) {
        const int sub_item = GetColumnCount() == 0 ? 0 : model_->Column(column).iSubItem;
        const QString text = QString::fromStdString(self->GetItemString(item, sub_item));
        const int width = header()->sectionSize(column);
        QRect text_rect;
        if (IsLabelWrapping()) {
            text_rect = metrics.boundingRect(
                QRect(0, 0, std::max(1, width - kLayoutTextLeft - kLayoutTextRight), INT_MAX / 2),
                Qt::TextWordWrap | Qt::TextExpandTabs, text);
            // The bounding rectangle may begin off the origin. A sub item without a cell record is
            // not moved again below, yet its bottom still counts towards the row height.
            text_rect.moveTo(0, 0);
        } else {
            text_rect = QRect(0, 0, metrics.horizontalAdvance(FirstLine(text)), metrics.height());
        }
        QRect icon;
        if (sub_item == 0 && images != nullptr && row.image >= 0 &&
            row.image < static_cast<int>(images->images.size()))
            icon = QRect(QPoint(kIconOrigin, kIconOrigin), images->image_size);
        // The label is centred on the icon but never rises above the top gap. With a 16 by 16
        // icon, the label starts at x = 18 + 5 = 23; text 13 high goes to y = 2 + 3 / 2 = 3, and
        // text 20 high stays at 2.
        if (sub_item == 0) {
            if (icon.isEmpty())
                text_rect.moveTo(kLayoutTextLeft, kLayoutTextTop);
            else
                text_rect.moveTo(
                    icon.right() + 1 + kLabelAfterIcon,
                    std::max(kLayoutTextTop, icon.top() + (icon.height() - text_rect.height()) / 2));
            row.icon_rect = icon;
            row.label_rect = text_rect;
        } else if (SECListCellRec* cell = row.SubItem(sub_item)) {
            text_rect.moveTo(kLayoutTextLeft, kLayoutTextTop);
            cell->text_rect = text_rect;
        }
        // QRect::bottom() is the last row of pixels inside, hence the + 1. Text 16 high at y = 2
        // has bottom() 17, so the cell needs 18 + 2 = 20.
        const int bottom = std::max(icon.isEmpty() ? 0 : icon.bottom() + 1, text_rect.bottom() + 1);
        height = std::max(height, bottom + kRowBottomGap);
    }
    // An empty row is one line tall, so that it can be seen and clicked.
    row.height = std::max(height, metrics.height() + kLayoutTextTop + kRowBottomGap);
    row.dirty = false;
}

// Measures on demand, so the loops below that add up heights work with current values even after a
// change. An invalid item counts as 0.
int SECListBaseC::GetRowHeight(int item) const
{
    if (!IsValidItem(item))
        return 0;
    MeasureRow(item);
    return model_->Row(item).height;
}

void SECListBaseC::GetInnerRect(QRect& rect) const
{
    rect = viewport()->rect();
}

// Gives a rectangle in viewport coordinates. Rows above the top are refused, and on every false
// return the rectangle is left null. An invalid column is treated as column 0.
bool SECListBaseC::GetItemRect(int item, int column, QRect& rect, int code) const
{
    rect = QRect();
    if (!IsValidItem(item) || item < top_index_)
        return false;
    const int model_column = IsValidColumn(column) ? column : 0;
    const int top = model_->RowTops().Sum(top_index_, item);
    const SECListRowRec& row = model_->Row(item);
    // GetRowHeight measures a dirty row here, before the label, icon and text rectangles are read
    // from the record below.
    const QRect cell(header()->sectionViewportPosition(model_column), top,
                     header()->sectionSize(model_column), GetRowHeight(item));
    const int sub_item = GetColumnCount() == 0 ? 0 : model_->Column(model_column).iSubItem;
    if (code == LVIR_BOUNDS) {
        rect = cell;
        // With at most one column the row's bounds reach at least to the right edge of the
        // viewport.
        if (GetColumnCount() <= 1)
            rect.setRight(std::max(rect.right(), viewport()->rect().right()));
        return true;
    }
    if (sub_item != 0) {
        if (code != LVIR_LABEL)
            return false;
        const SECListCellRec* cell_record = row.SubItem(sub_item);
        if (cell_record == nullptr)
            return false;
        rect = cell_record->text_rect.translated(cell.topLeft());
        // Centring replaces the left gap stored by MeasureRow. In a cell at x = 100 and 80 wide,
        // text 30 wide moves to 100 + 25 = 125.
        if (model_->Column(model_column).fmt == 3)
            rect.moveLeft(cell.left() + (cell.width() - rect.width()) / 2);
        return true;
    }
    if (code == LVIR_LABEL) {
        rect = row.label_rect.translated(cell.topLeft());
        return true;
    }
    if (code == LVIR_ICON) {
        rect = row.icon_rect.translated(cell.topLeft());
        return true;
    }
    return false;
}

// Counts whole rows that fit in the viewport from the top row down, filling up from above when the
// list ends early. With 100 pixels, ten rows of 20 and row 8 on top, rows 8 and 9 take 40 and rows
// 7, 6 and 5 the rest, which gives 5.
int SECListBaseC::GetCountPerPage() const
{
    const int inner = viewport()->height();
    int used = 0;
    int count = 0;
    int i = top_index_;
    for (; i < GetItemCount(); ++i) {
        const int height = GetRowHeight(i);
        if (used + height > inner)
            return count;
        used += height;
        ++count;
    }
    // The list ends above the bottom: rows above the top would still fit.
    for (i = top_index_ - 1; i >= 0; --i) {
        const int height = GetRowHeight(i);
        if (used + height > inner)
            break;
        used += height;
        ++count;
    }
    return count;
}

// Counts the rows directly above the top that fit whole into one viewport height; the row that
// overflows it is left out.
int SECListBaseC::GetCountAbove() const
{
    const int inner = viewport()->height();
    int used = 0;
    int count = 0;
    for (int i = top_index_ - 1; i >= 0; --i) {
        used += GetRowHeight(i);
        if (used > inner)
            break;
        ++count;
    }
    return count;
}

int SECListBaseC::GetLastVisibleIndex() const
{
    const int inner = viewport()->height();
    int used = 0;
    int last = top_index_ - 1;
    for (int i = top_index_; i < GetItemCount(); ++i) {
        used += GetRowHeight(i);
        if (used > inner)
            break;
        last = i;
    }
    // A top row taller than the viewport still counts as the last visible one. An empty list with
    // top 0 gives -1.
    return std::max(last, std::min(top_index_, GetItemCount() - 1));
}

// Returns the index just past the last row that shows at least partly, not the number of rows on
// show. With 100 pixels, rows of 30 and row 5 on top, rows 5 to 8 show and the result is 9,
// provided the list is that long.
int SECListBaseC::GetVisibleCount() const
{
    const int inner = viewport()->height();
    int top = 0;
    int i = top_index_;
    for (; i < GetItemCount() && top < inner; ++i)
        top += GetRowHeight(i);
    return i;
}

int SECListBaseC::GetLastPageTop() const
{
    const int inner = viewport()->height();
    int used = 0;
    int i = GetItemCount() - 1;
    for (; i >= 0; --i) {
        used += GetRowHeight(i);
        if (used > inner)
            break;
    }
    // The loop stops at the row that no longer fits, so the page starts one below it: ten rows of
    // 30 in 100 pixels give 7. The limit covers a last row taller than the viewport, and an empty
    // list gives 0.
    return std::min(i + 1, std::max(GetItemCount() - 1, 0));
}

// Here y counts from the top of row 0, not from the top of the viewport. A y on a border belongs
// to the lower row: with rows of 20, y = 20 is row 1. Past the end the result is the item count.
int SECListBaseC::GetRowAtY(int y) const
{
    int used = 0;
    int row = 0;
    for (; row < GetItemCount(); ++row) {
        used += GetRowHeight(row);
        if (used > y)
            break;
    }
    return row;
}

// The sum is negative when to lies before from. Without include_end the higher of the two rows is
// left out: with rows of 20, 2 to 5 gives 60 and 5 to 2 gives -60.
int SECListBaseC::GetRowsHeight(int from, int to, bool include_end) const
{
    const int sign = to < from ? -1 : 1;
    const int low = std::max(std::min(from, to), 0);
    int high = std::min(std::max(from, to), GetItemCount() - 1);
    // An end already cut to the last row has nothing more to leave out: in a list of ten rows, 8
    // to 10 still counts rows 8 and 9.
    if (!include_end && high == std::max(from, to))
        --high;
    return sign * model_->RowTops().Sum(low, high + 1);
}

std::int64_t SECListBaseC::GetRowsVisitedByGeometry() const
{
    return model_->RowTops().RowsVisited();
}

// The record and the shared row tops are marked together, since positions are summed from the tops
// while the height comes from the record.
void SECListBaseC::MarkRowForMeasuring(int item) const
{
    if (SECListRowRec* row = GetRow(item)) {
        row->dirty = true;
        model_->RowTops().MarkChanged(item);
    }
}

int SECListBaseC::GetContentWidth() const
{
    if (GetColumnCount() >= 2) {
        int width = 0;
        for (int i = 0; i < GetColumnCount(); ++i)
            width += std::max(0, model_->Column(i).cx);
        return width;
    }
    // While labels wrap, only the rows on show are looked at; otherwise the rows from the top to
    // the end of the list are, each measured if dirty.
    const int last = IsLabelWrapping() ? GetVisibleCount() : GetItemCount();
    int width = 0;
    for (int i = top_index_; i < last; ++i)
        width = std::max(width, GetLabelExtent(i) + kContentWidthGap);
    if ((list_style_ & LVS_TYPEMASK) == LVS_REPORT)
        width = std::max(width, viewport()->width());
    return width;
}

int SECListBaseC::GetLabelExtent(int item) const
{
    MeasureRow(item);
    return model_->Row(item).label_rect.right() + 1;
}

void SECListBaseC::GetContentSize(int& width, int& item_count) const
{
    width = GetContentWidth();
    item_count = GetItemCount();
}

void SECListBaseC::FitLabelColumn()
{
    if (GetColumnCount() == 0)
        return;
    const int label = LabelColumn();
    int others = 0;
    for (int i = 0; i < GetColumnCount(); ++i)
        if (i != label)
            others += std::max(0, model_->Column(i).cx);
    // The label column gets what the others leave: 300 pixels with others of 80 and 100 give 120.
    model_->Column(label).cx = viewport()->width() - others;
    SyncHeader();
}

bool SECListBaseC::FitColumnsToWidth()
{
    // A single column is fitted whatever the style; any other number needs LVXS_FITCOLUMNS.
    if (GetColumnCount() != 1 && !HasStyleEx(LVXS_FITCOLUMNS))
        return false;
    FitLabelColumn();
    return true;
}

// --- Redrawing hooks -------------------------------------------------------

void SECListBaseC::RedrawItem(int item, bool label_only, bool /*erase*/, bool to_bottom, bool now)
{
    // A hidden list paints nothing, and rows above the top are not on show.
    if (!IsValidItem(item) || !isVisible() || item < top_index_)
        return;
    QRect rect;
    GetItemRect(item, LabelColumn(), rect, LVIR_BOUNDS);
    if (label_only && !HasStyleEx(LVXS_FULLROWSELECT)) {
        QRect label;
        GetItemRect(item, LabelColumn(), label, LVIR_LABEL);
        rect = label.adjusted(-3, 0, 3, 0);
    } else {
        rect.setLeft(0);
        rect.setRight(viewport()->width());
    }
    if (to_bottom)
        rect.setBottom(viewport()->height());
    // repaint draws before returning, while update leaves the drawing to the event loop, which
    // merges requests.
    if (now)
        viewport()->repaint(rect);
    else
        viewport()->update(rect);
}

void SECListBaseC::RedrawItems(int first, int last)
{
    if (first > last)
        std::swap(first, last);
    if (last < 0 || first >= GetItemCount() || !isVisible())
        return;
    // A first row above the top gives a negative start, so the height added next still ends at the
    // bottom of the last row.
    const int top = GetRowsHeight(top_index_, first, false);
    const int bottom = top + GetRowsHeight(std::max(first, 0), last, true);
    viewport()->update(QRect(0, top, viewport()->width(), bottom - top));
}

void SECListBaseC::InvalidateLayout()
{
    const bool wrapping = IsLabelWrapping();
    for (int i = 0; i < GetItemCount(); ++i) {
        model_->Row(i).dirty = true;
        if (wrapping)
            model_->Row(i).height = -1;
    }
    model_->RowTops().MarkAllChanged();
    UpdateScrollBars();
}

void SECListBaseC::InvalidateItemLayout(int item)
{
    if (GetRow(item) != nullptr) {
        MarkRowForMeasuring(item);
        // Without wrapping a label is measured as one line whatever its text, so a new text leaves
        // the height alone and redrawing is enough.
        if (IsLabelWrapping())
            scheduleDelayedItemsLayout();
        RedrawItem(item, false, true, false, false);
    }
}

void SECListBaseC::UpdateScrollBars()
{
    // The view lays out its rows from the measured heights, and sizes its
    // scroll bars, once control returns to the event loop: one pass for any
    // number of changes.
    scheduleDelayedItemsLayout();
}
