// Painting the rows: every cell in the colours of its item's state, the
// highlight behind the label (or the whole row), icons, the focus rectangle
// over a full-row selection and the grid lines.
#include "ui/components/treelist/list_system_colors.h"
#include "ui/components/treelist/sec_list_base.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>

#include "ui/components/treelist/sec_list_label_edit.h"
#include <algorithm>

namespace {

// These insets place the text of sub-item cells; the label column takes its left and top from the
// measured label_rect instead.
constexpr int kTextLeft = 6;
constexpr int kTextRight = 5;
constexpr int kTextTop = 2;
constexpr int kFocusRectLead = 3;

struct CellColors
{
    QColor text;
    QColor highlight;
};

} // namespace

void SECListBaseC::paintEvent(QPaintEvent* event)
{
    {
        // The painter lives in its own block so that it is destroyed before QTreeView::paintEvent
        // opens another one on the same viewport; two active painters on one device are not
        // allowed.
        QPainter painter(viewport());
        painter.fillRect(event->rect(), bk_color_);
    }
    QTreeView::paintEvent(event);
}

// Paints the whole row in one call: only the row of the index is used, and the loop visits every
// column itself. Grid lines and the focus rectangle come after the cells, because each cell fills
// its own background and would cover them.
void SECListBaseC::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    const int item = index.row();
    if (!IsValidItem(item))
        return;
    // drawRow is const in Qt's interface while DrawCell is not, hence the cast.
    auto* self = const_cast<SECListBaseC*>(this);
    // Measuring comes first because the label_rect read below, and the rectangles DrawCell uses,
    // belong to the measured row.
    MeasureRow(item);
    const QRect row_rect = option.rect;
    const int columns = std::max(1, GetColumnCount());
    int right = 0;
    for (int column = 0; column < columns; ++column) {
        QRect cell(header()->sectionViewportPosition(column), row_rect.top(), header()->sectionSize(column),
                   row_rect.height());
        // A single column grows to hold a label wider than itself.
        if (columns == 1)
            cell.setWidth(std::max(cell.width(), model_->Row(item).label_rect.right() + 1));
        right = std::max(right, cell.right());
        if (cell.intersects(option.rect) || columns == 1)
            self->DrawCell(*painter, cell, item, column);
    }
    if ((list_style_ & LVS_TYPEMASK) != LVS_REPORT)
        return;
    // With fewer than two columns no focus rectangle is drawn here.
    if (HasStyleEx(LVXS_FULLROWSELECT) && item == focus_item_ && hasFocus() && GetColumnCount() >= 2) {
        QRect label;
        GetItemRect(item, LabelColumn(), label, LVIR_LABEL);
        QPen pen(text_color_, 1, Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's width and
        // height, so both are reduced by one to stay inside the row.
        painter->drawRect(
            QRect(QPoint(label.left() - kFocusRectLead, row_rect.top()), QPoint(right, row_rect.bottom()))
                .adjusted(0, 0, -1, -1));
    }
    painter->setPen(QPen(ListSystemColors::Get().button_shadow, 1));
    if (HasStyleEx(LVXS_VERTGRID)) {
        for (int column = 0; column < GetColumnCount(); ++column) {
            // The line takes the last pixel of the section: one that starts at 100 and is 50 wide
            // gets its line at 149.
            const int x = header()->sectionViewportPosition(column) + header()->sectionSize(column) - 1;
            painter->drawLine(x, row_rect.top(), x, row_rect.bottom());
        }
        if (item == GetItemCount() - 1)
            painter->drawLine(0, row_rect.bottom(), right, row_rect.bottom());
    }
    if (HasStyleEx(LVXS_HORZGRID))
        painter->drawLine(0, row_rect.bottom(), std::max(right, viewport()->width()), row_rect.bottom());
}

// Paints one cell in layers: background, icon, highlight, then text. The colour pair is chosen
// first, and its highlight colour also decides how far the highlight reaches.
void SECListBaseC::DrawCell(QPainter& painter, const QRect& cell, int item, int column)
{
    const SECListRowRec& row = model_->Row(item);
    const int sub_item = GetColumnCount() == 0 ? 0 : model_->Column(column).iSubItem;
    const bool enabled = isEnabled();
    const bool focused = hasFocus();
    const bool selected = IsItemSelected(item);
    const bool full_row = HasStyleEx(LVXS_FULLROWSELECT);
    const bool gray = (row.ext_state & kExGrayText) != 0;
    const ListSystemColors& system = ListSystemColors::Get();

    CellColors colors;
    // The first matching case wins: a disabled list, then a cell shown as unselected, then an
    // active selection, and last a selection kept visible without focus through LVS_SHOWSELALWAYS.
    if (!enabled) {
        colors = {gray_text_color_, system.menu};
    } else if (!selected || (!focused && !HasStyle(LVS_SHOWSELALWAYS)) || (sub_item != 0 && !full_row)) {
        // A sub-item of a selected row also lands here unless the whole row is selectable.
        colors = {gray ? gray_text_color_ : text_color_, text_bk_color_};
    } else if (focused || editor_ != nullptr) {
        // An open editor counts as focus, so the selection keeps its colours while the list itself
        // has none.
        colors = {gray ? gray_text_color_ : sel_text_color_, sel_bk_color_};
    } else {
        colors = {system.menu_text, system.menu};
    }
    // The drop target overrides whatever was chosen above, but in the cell of sub-item 0 only.
    if (item == drop_hilite_item_ && sub_item == 0)
        colors = {sel_text_color_, sel_bk_color_};

    painter.fillRect(cell, bk_color_);
    const QString text = QString::fromStdString(GetItemString(item, sub_item));
    if (text.isEmpty())
        return;

    QRect text_rect = cell.adjusted(kTextLeft, kTextTop, -kTextRight, 0);
    // The highlight starts with no width, so a sub-item without a record gets none unless the
    // full-row style widens it.
    QRect highlight(cell.left(), cell.top(), 0, cell.height());
    if (sub_item == 0) {
        if (const ListImageList* images = GetImageList(LVSIL_SMALL);
            images != nullptr && !row.icon_rect.isEmpty() && row.image >= 0 &&
            row.image < static_cast<int>(images->images.size()))
            painter.drawPixmap(cell.topLeft() + row.icon_rect.topLeft(),
                               images->images[static_cast<std::size_t>(row.image)]);
        // The row's rectangles are relative to the cell's top left corner, so the cell's origin is
        // added.
        text_rect.setLeft(cell.left() + row.label_rect.left());
        text_rect.setTop(cell.top() + row.label_rect.top());
        highlight.setLeft(text_rect.left() - 2);
        // Two pixels are added on each side of the label: text from 20 with a width of 50 gives a
        // highlight from 18 to 71, cut off at the cell's edge.
        highlight.setRight(std::min(text_rect.left() + row.label_rect.width() + 1, cell.right()));
    } else if (const SECListCellRec* record = row.SubItem(sub_item)) {
        highlight.setLeft(text_rect.left() - 2);
        highlight.setRight(std::min(text_rect.left() + record->text_rect.width() + 1, cell.right()));
    }
    if (full_row)
        highlight.setRight(cell.right());
    // A highlight equal to text_bk_color_ means the selection is not being shown, so only the part
    // behind the text is filled.
    if (full_row && selected && colors.highlight != text_bk_color_)
        painter.fillRect(QRect(cell.left(), cell.top(), cell.width(), cell.height()), colors.highlight);
    else
        painter.fillRect(highlight, colors.highlight);

    // The cell under the editor shows the editor only.
    if (item == edited_item_ && column == current_column_)
        return;
    painter.setFont(GetLabelFont());
    painter.setPen(colors.text);
    const int format = GetColumnCount() == 0 ? 0 : model_->Column(column).fmt;
    const Qt::Alignment align = format == 1 ? Qt::AlignRight : format == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    if (IsLabelWrapping()) {
        painter.drawText(
            text_rect, static_cast<int>(align | Qt::AlignTop) | Qt::TextWordWrap | Qt::TextExpandTabs, text);
    } else {
        const QFontMetrics metrics(GetLabelFont());
        // Without wrapping only the text before the first line break is drawn, shortened with an
        // ellipsis to fit.
        const qsizetype line_end = text.indexOf(QLatin1Char('\n'));
        const QString line = line_end < 0 ? text : text.left(line_end);
        // For a cell from 0 to 99 with text at 6 the room is 99 - 5 - 6 + 1 = 89 pixels, which
        // leaves five free on the right.
        const int room = cell.right() - kTextRight - text_rect.left() + 1;
        painter.drawText(QRect(text_rect.left(), text_rect.top(), room, metrics.height()),
                         static_cast<int>(align | Qt::AlignTop) | Qt::TextSingleLine,
                         metrics.elidedText(line, Qt::ElideRight, room));
    }
}
