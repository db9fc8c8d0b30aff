#include "ui/components/list/list_row_tip.h"

#include "ui/components/text/plain_tool_tip.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QToolTip>
#include <QWidget>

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

namespace {

// QToolTip::hideText lets the tip fade for a moment, long enough to cover a
// menu that opens at once; the tip's window goes now.
void HideToolTipNow()
{
    QToolTip::hideText();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowType() == Qt::ToolTip && window->objectName() == QLatin1String("qtooltip_label"))
            window->hide();
    }
}

} // namespace

void ListRowTip::Hide()
{
    show_timer_.stop();
    if (IsShown())
        HideToolTipNow();
    shown_ = false;
    Watch(false);
}

void ListRowTip::Watch(bool on)
{
    if (on == watching_)
        return;
    watching_ = on;
    // The program's filter sees every event before the widgets' own filters,
    // so a view that opens its row menu from its filter cannot open it
    // under the tip.
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool ListRowTip::EndsTip(const QObject* watched, const QEvent& event) const
{
    switch (event.type()) {
    case QEvent::ContextMenu:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
        return true;
    case QEvent::FocusOut:
        return watched == view_ || watched == view_->viewport();
    case QEvent::Show: {
        // A menu or a dialog opening; tips (this one too) are not in the way.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        return widget != nullptr && widget->isWindow() && widget->windowType() != Qt::ToolTip;
    }
    default:
        return false;
    }
}

bool ListRowTip::eventFilter(QObject* watched, QEvent* event)
{
    if (EndsTip(watched, *event))
        Hide();
    return false;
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
    if (row != -1 && !IsShown()) {
        show_timer_.start(); // the cursor must rest before a tip shows
        Watch(true);
    }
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
    const bool menu_open = QApplication::activePopupWidget() != nullptr;
    const QString text =
        (index.isValid() && source_ && !menu_open) ? source_(index.row(), index.column()) : QString();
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
    Watch(true);
    return true;
}

void ListRowTip::RowsChanged(int mark, int several_rows_mark)
{
    if (tip_row_ == -1 || !IsShown() || (mark != several_rows_mark && mark != tip_row_))
        return;
    ShowAt(last_point_);
}
