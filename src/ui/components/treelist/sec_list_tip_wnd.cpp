/*
 * Shows the full text of a cut-off list cell in a small window laid over the cell. Show() decides
 * from the hit flags and the cell's rectangles whether a tip is due, records the cell and its
 * text, then places and paints the window. Hide() clears the recorded cell, which also stops
 * paintEvent() from drawing. Colours and font are asked of the client at each paint, while the
 * text is the copy taken in Show().
 */
#include "ui/components/treelist/sec_list_tip_wnd.h"

#include "ui/components/treelist/list_view_defs.h"
#include "ui/components/treelist/sec_list_client.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int kLabelRightTrim = 5;
constexpr int kTipTextLeft = 2;

} // namespace

SECListTipWnd::SECListTipWnd(SECListClient* client, QWidget* list)
    : QWidget(list, Qt::ToolTip | Qt::FramelessWindowHint), client_(client)
{
    // The tip must not take activation from the window being used, nor receive the mouse events
    // meant for the list below it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool SECListTipWnd::Show(std::uint32_t hit_flags, int row, int column, const QPoint& /*point*/)
{
    const int sub_item = column < 0 ? -1 : client_->GetColumnSubItem(column);
    // In column 0 the pointer must be on the label itself; in later columns anywhere on the row
    // counts as on the cell.
    const bool on_cell =
        (hit_flags & LVHT_ONITEMLABEL) != 0 || ((hit_flags & LVHT_ONITEMROW) != 0 && column > 0);
    if (!on_cell || row < 0 || sub_item < 0 || QApplication::activeWindow() == nullptr) {
        Hide();
        return false;
    }
    QRect label;
    QRect text;
    if (!client_->GetItemRect(row, column, label, LVIR_BOUNDS) ||
        !client_->GetItemRect(row, column, text, LVIR_LABEL))
        return false;
    // Despite its name, label holds the whole cell's bounds and text holds the label's rectangle.
    // The trim makes a text that ends within the cell's last 5 pixels count as cut.
    label.setRight(label.right() - kLabelRightTrim);
    QRect inner;
    client_->GetInnerRect(inner);
    const int visible_right = std::min(label.right(), inner.right());
    // Cut on the right by the cell or the view, or on the left by scrolling. With a cell ending at
    // 100 and a view ending at 80, a text ending at 90 is cut.
    const bool cut = text.right() > visible_right || (text.left() < 0 && text.right() > 0);
    if (!cut) {
        Hide();
        return false;
    }
    // The tip already stands for this cell, so further pointer moves leave it alone instead of
    // hiding and showing it again.
    if (row == row_ && sub_item == column_)
        return true;
    Hide();
    text.adjust(-2, 0, 2, 2);
    const QString whole = QString::fromStdString(client_->GetItemString(row, sub_item));
    if (whole.isEmpty())
        return false;
    row_ = row;
    column_ = sub_item;
    cell_rect_ = label;
    text_ = whole;
    QRect screen_rect = text;
    client_->ClientToScreen(screen_rect);
    // For a text 100 wide, the adjustment above makes 104 and this makes 107. The height is the
    // cell's, not the text's.
    QRect window(screen_rect.left() - 1, screen_rect.top(), screen_rect.width() + 3, label.height());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screen_area = screen != nullptr ? screen->geometry() : window;
    // Kept on the screen: moved left by any overhang, else right to its edge.
    if (window.right() > screen_area.right())
        window.moveRight(screen_area.right());
    else if (window.left() < screen_area.left())
        window.moveLeft(screen_area.left());
    setGeometry(window);
    show();
    repaint();
    return true;
}

void SECListTipWnd::Hide()
{
    if (isVisible())
        hide();
    // Without this reset, the next Show() for the same cell would take the tip as still on show
    // and return early.
    row_ = -1;
    column_ = -1;
    cell_rect_ = QRect();
}

void SECListTipWnd::Refresh()
{
    if (isVisible())
        update();
}

void SECListTipWnd::paintEvent(QPaintEvent* /*event*/)
{
    if (row_ < 0)
        return;
    const bool selected = client_->IsItemSelected(row_);
    const QColor text_colour = selected ? client_->GetSelTextColor() : client_->GetTipTextColor();
    const QColor back_colour = selected ? client_->GetSelBkColor() : client_->GetTipBkColor();
    QPainter painter(this);
    painter.fillRect(rect(), back_colour);
    painter.setFont(client_->GetLabelFont());
    painter.setPen(text_colour);
    painter.drawText(rect().adjusted(kTipTextLeft, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}
