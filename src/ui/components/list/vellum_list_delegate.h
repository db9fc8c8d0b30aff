#pragma once
// Draws the list control's cells: progress cells through PaintProgressCell,
// every other cell the standard way, copying its kept picture when it was
// drawn before (texts and images come from the model at paint time, bold rows
// through the model's font). The odd-row shade is the view's alternate base
// colour, kept in step with its background.
#include "ui/components/cell_pictures/kept_picture_item_delegate.h"

class VellumListModel;

class VellumListDelegate : public CKeptPictureItemDelegate
{
    Q_OBJECT

public:
    VellumListDelegate(VellumListModel* model, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    VellumListModel* model_;
};
