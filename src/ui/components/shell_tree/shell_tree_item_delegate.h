#pragma once
// Draws an item of the folder tree with its check-box picture in front of
// the icon and text.
#include <QPixmap>
#include <QStyledItemDelegate>

#include <array>

class ShellTreeItemDelegate : public QStyledItemDelegate
{
public:
    explicit ShellTreeItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::array<QPixmap, 5> state_images_;
};
