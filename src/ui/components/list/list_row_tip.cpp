#include "ui/components/list/list_row_tip.h"

#include "ui/components/text/plain_tool_tip.h"

#include <QAbstractItemView>
#include <QToolTip>

ListRowTip::ListRowTip(QAbstractItemView* view) : QObject(view), view_(view)
{
    show_timer_.setSingleShot(true);
    show_timer_.setInterval(kInitialDelayMs);
    connect(&show_timer_, &QTimer::timeout, this, [this] { ShowAt(last_point_); });
}

bool ListRowTip::IsShown() const
{
    return shown_ && QToolTip::isVisible();
}

int ListRowTip::RowAt(QPoint point) const
{
    const QModelIndex index = view_->indexAt(point);
    return index.isValid() ? index.row() : -1;
}

void ListRowTip::Hide()
{
    show_timer_.stop();
    if (IsShown())
        QToolTip::hideText();
    shown_ = false;
}

void ListRowTip::MouseMoved(QPoint point)
{
    if (!source_)
        return;
    last_point_ = point;
    const int row = RowAt(point);
    if (row == -1 || row != tip_row_)
        Hide();
    tip_row_ = row;
    if (row != -1 && !IsShown())
        show_timer_.start(); // the cursor must rest before a tip shows
}

void ListRowTip::MouseLeft()
{
    Hide();
    tip_row_ = -1;
}

bool ListRowTip::ShowAt(QPoint point)
{
    show_timer_.stop();
    last_point_ = point;
    const QModelIndex index = view_->indexAt(point);
    const QString text = (index.isValid() && source_) ? source_(index.row(), index.column()) : QString();
    if (text.isEmpty()) {
        Hide();
        tip_row_ = index.isValid() ? index.row() : -1;
        return false;
    }
    tip_row_ = index.row();
    const QRect cell = view_->visualRect(index);
    const QRect row_rect(0, cell.top(), view_->viewport()->width(), cell.height());
    QToolTip::showText(view_->viewport()->mapToGlobal(point), PlainToolTip(text), view_->viewport(), row_rect,
                       kShowTimeMs);
    shown_ = true;
    return true;
}

void ListRowTip::RowsChanged(int mark, int several_rows_mark)
{
    if (tip_row_ == -1 || !IsShown() || (mark != several_rows_mark && mark != tip_row_))
        return;
    ShowAt(last_point_);
}
