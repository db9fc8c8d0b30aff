/*
 * Answers the view's size queries from the list: the header gives the width, GetRowHeight the
 * height, so layout and painting agree.
 */
#include "ui/components/treelist/sec_list_item_delegate.h"

#include "ui/components/treelist/sec_list_base.h"

#include <QHeaderView>

SECListItemDelegate::SECListItemDelegate(SECListBaseC* list) : QStyledItemDelegate(list), list_(list) {}

QSize SECListItemDelegate::sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& index) const
{
    return QSize(list_->header()->sectionSize(index.column()), list_->GetRowHeight(index.row()));
}
