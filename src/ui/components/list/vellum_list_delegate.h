#pragma once
// Draws the list control's cells: progress cells through PaintProgressCell,
// every other cell the standard way (texts and images come from the model at
// paint time, bold rows through the model's font). The odd-row shade is the
// view's alternate base colour, kept in step with its background.
#include <QStyledItemDelegate>

class VellumListModel;

class VellumListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    VellumListDelegate(VellumListModel* model, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    VellumListModel* model_;
};
