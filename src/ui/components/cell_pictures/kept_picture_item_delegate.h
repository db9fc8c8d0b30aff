#pragma once
// A styled item delegate that copies a kept picture of each cell it has
// drawn before (PaintKeptCellPicture) and draws the others as the styled
// delegate does: the cells look the same either way.
#include <QStyledItemDelegate>

class CKeptPictureItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CKeptPictureItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
