/*
 * Draws each tree row in two parts: the check-state picture first, then the standard item drawing
 * in the space left to its right. The pictures are cut from one strip in the constructor and
 * indexed by the model's state.
 */
#include "ui/components/shell_tree/shell_tree_item_delegate.h"

#include "ui/components/images/image_strips.h"
#include "ui/components/shell_tree/check_state_images.h"
#include "ui/components/shell_tree/shell_tree_model.h"

#include <QBitmap>
#include <QPainter>

ShellTreeItemDelegate::ShellTreeItemDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    const QImage strip = DrawCheckStateStrip();
    for (std::size_t index = 0; index < state_images_.size(); ++index) {
        QPixmap image =
            QPixmap::fromImage(strip.copy(static_cast<int>(index) * kImageSide, 0, kImageSide, kImageSide));
        // Masks out the pixels in kTransparentColour, so the row's background shows through around
        // the box.
        image.setMask(image.createMaskFromColor(QColor::fromRgb(kTransparentColour), Qt::MaskInColor));
        state_images_[index] = image;
    }
}

void ShellTreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    const QRect box = CheckBoxRect(option.rect);
    const int state = index.data(ShellTreeModel::kCheckStateRole).toInt();
    // Image 0 is cut but not drawn; a role without data converts to 0 and leaves the box area
    // blank.
    if (state > 0 && state < static_cast<int>(state_images_.size()))
        painter->drawPixmap(box.topLeft(), state_images_[static_cast<std::size_t>(state)]);
    QStyleOptionViewItem rest(option);
    // QRect::right() is the last column inside the box, hence the 1; sizeHint adds the same 1.
    rest.rect.setLeft(box.right() + 1 + kCheckBoxGap);
    QStyledItemDelegate::paint(painter, rest, index);
}

QSize ShellTreeItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    return QSize(size.width() + 1 + kImageSide + kCheckBoxGap, std::max(size.height(), kImageSide + 2));
}
