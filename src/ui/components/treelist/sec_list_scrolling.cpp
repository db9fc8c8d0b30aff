// Scrolling by program and by wheel. Rows scroll whole (the top item is the
// vertical scroll position), columns by pixels.
#include "ui/components/treelist/sec_list_base.h"
#include "ui/components/treelist/sec_list_label_edit.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr int kWheelStep = 120;
// Pixels moved sideways for each wheel step.
constexpr int kLineStep = 15;

} // namespace

// Positive rows move towards the end of the list. With from_bottom, rows counts the rows to bring
// in below the last visible one, which is converted to a number of rows leaving at the top.
void SECListBaseC::ScrollRows(int rows, bool from_bottom)
{
    executeDelayedItemsLayout();
    if (from_bottom) {
        // The rows wanted below the last whole row, as rows counted from the top.
        const int last = GetLastVisibleIndex();
        // Rows can differ in height, so the height to gain is compared with the rows that scroll
        // out: with 60 pixels wanted and top rows of 25 each, 3 rows must go.
        const int wanted = GetRowsHeight(last + 1, last + rows, true);
        int count = 0;
        for (int used = 0; used < wanted && top_index_ + count < GetItemCount(); ++count)
            used += GetRowHeight(top_index_ + count);
        rows = count;
    }
    // The last row may become the top one; an empty list gives 0.
    const int top = std::clamp(top_index_ + rows, 0, std::max(GetItemCount() - 1, 0));
    if (top == top_index_)
        return;
    HideTip();
    // The scroll bar limits the value to its own range, so the top index is read back from it and
    // not taken from the request.
    verticalScrollBar()->setValue(top);
    top_index_ = verticalScrollBar()->value();
    viewport()->update();
}

// Positive pixels move back towards the left edge: an offset of 40 with pixels = 15 becomes 25.
void SECListBaseC::ScrollHorizontally(int pixels)
{
    executeDelayedItemsLayout();
    // Brings the bar's range up to date first; otherwise setValue could cut the offset at an
    // outdated maximum.
    updateGeometries();
    const int limit = std::max(0, GetContentWidth() - viewport()->width());
    const int offset = std::clamp(horz_scroll_offset_ - pixels, 0, limit);
    HideTip();
    horizontalScrollBar()->setValue(offset);
    horz_scroll_offset_ = horizontalScrollBar()->value();
    viewport()->update();
}

void SECListBaseC::SetTopIndex(int item)
{
    ScrollRows(item - top_index_);
    UpdateScrollBars();
}

// Scrolls as little as needed: an item below the view comes in at the bottom, one above it becomes
// the top row, and a visible one causes no scrolling.
void SECListBaseC::EnsureVisible(int item)
{
    if (!IsValidItem(item))
        return;
    executeDelayedItemsLayout();
    const int last = GetLastVisibleIndex();
    if (last >= 0 && item > last)
        ScrollRows(item - last, true);
    else if (item < top_index_)
        ScrollRows(item - top_index_);
}

bool SECListBaseC::EnsureRangeVisible(int first, int last)
{
    if (first < 0 || last > GetItemCount() || last < first)
        return false;
    executeDelayedItemsLayout();
    if (first >= top_index_ && last <= GetLastVisibleIndex())
        return true;
    const int inner = viewport()->height();
    int used = 0;
    for (int i = first; i <= last && i < GetItemCount() && used < inner; ++i)
        used += GetRowHeight(i);
    // Space left under the range is filled with rows before it, as long as each fits whole: in a
    // view of 100 with 60 used and rows of 25, one row is added (85), the next would make 110.
    int top = first;
    while (used < inner && top > 0 && used + GetRowHeight(top - 1) <= inner) {
        --top;
        used += GetRowHeight(top);
    }
    ScrollRows(std::max(top, 0) - top_index_);
    return true;
}

void SECListBaseC::wheelEvent(QWheelEvent* event)
{
    // Accepted even when nothing can scroll, so the event does not go on to the parent widget.
    event->accept();
    // Small deltas add up until they make a step: three of 50 give 0, 0 and then 1 row. The
    // sideways delta counts only when there is no vertical one.
    wheel_delta_ += event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    const int rows = wheel_delta_ / kWheelStep;
    if (rows == 0)
        return;
    HideTip();
    const QScrollBar* vertical = verticalScrollBar();
    const bool vertical_shown =
        verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && vertical->maximum() > vertical->minimum();
    const bool horizontal_shown = horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                                  horizontalScrollBar()->maximum() > horizontalScrollBar()->minimum();
    // The wheel moves the columns only when there are no rows to scroll. A positive step goes up,
    // hence the sign change for ScrollRows.
    if (vertical_shown) {
        if ((rows > 0 && vertical->value() > 0) || (rows < 0 && vertical->value() < vertical->maximum()))
            ScrollRows(-rows);
    } else if (horizontal_shown) {
        ScrollHorizontally(rows * kLineStep);
    }
    // A remainder of less than one step is dropped.
    wheel_delta_ = 0;
}

// Qt calls this when a scroll bar's value changes, so the top index and the offset also follow a
// user dragging the bars.
void SECListBaseC::scrollContentsBy(int dx, int dy)
{
    EndLabelEdit(true);
    HideTip();
    QTreeView::scrollContentsBy(dx, dy);
    top_index_ = verticalScrollBar()->value();
    horz_scroll_offset_ = horizontalScrollBar()->value();
}

void SECListBaseC::updateGeometries()
{
    QTreeView::updateGeometries();
    // With several columns the base class's horizontal range stands; otherwise it is replaced by
    // the content width beyond the viewport.
    if (GetColumnCount() > 1 || HasStyle(LVS_NOSCROLL))
        return;
    const int overhang = std::max(0, GetContentWidth() - viewport()->width());
    if (overhang != horizontalScrollBar()->maximum()) {
        horizontalScrollBar()->setRange(0, overhang);
        horizontalScrollBar()->setPageStep(viewport()->width());
    }
}

void SECListBaseC::StartAutoScroll(int period)
{
    // Stopping first keeps at most one timer running; an id of 0 stands for none.
    StopAutoScroll();
    auto_scroll_timer_ = startTimer(period);
}

void SECListBaseC::StopAutoScroll()
{
    if (auto_scroll_timer_ != 0)
        killTimer(auto_scroll_timer_);
    auto_scroll_timer_ = 0;
}

void SECListBaseC::OnAutoScroll(const QPoint& point)
{
    if (!dragging_ || GetItemCount() < 3)
        return;
    std::uint32_t flags = 0;
    const int item = HitTest(point, &flags, nullptr);
    const int last = GetLastVisibleIndex();
    // Over the top row the list moves up one row; over the last visible row or below it, or over
    // empty space in the lower half, it moves down one. The drop highlight is removed before
    // either.
    if (item == top_index_ && top_index_ > 0) {
        SetDropHilite(-1);
        ScrollRows(-1);
    } else if ((item >= last || (item < 0 && point.y() >= viewport()->height() / 2)) &&
               last < GetItemCount() - 1) {
        SetDropHilite(-1);
        ScrollRows(1);
    }
}
