#pragma once
// Tells the view how tall each of the list's rows is: the list measures its
// rows itself and draws them itself, so the delegate only passes sizes on.
#include <QStyledItemDelegate>

class SECListBaseC;

class SECListItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SECListItemDelegate(SECListBaseC* list);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    SECListBaseC* list_;
};
