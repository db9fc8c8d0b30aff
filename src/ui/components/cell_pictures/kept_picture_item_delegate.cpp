/*
 * Paints a view's cell from its completed style option, copying a kept picture where possible and
 * asking the style otherwise.
 */
#include "ui/components/cell_pictures/kept_picture_item_delegate.h"

#include "ui/components/cell_pictures/kept_cell_picture.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

CKeptPictureItemDelegate::CKeptPictureItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void CKeptPictureItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    // The view's option lacks the item's text and icon; initStyleOption must fill them in before
    // the key is taken.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    QStyle* style = cell.widget != nullptr ? cell.widget->style() : QApplication::style();
    if (!PaintKeptCellPicture(*painter, cell, *style))
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}
