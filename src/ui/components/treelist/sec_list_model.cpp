/*
 * Every row change follows one order: announce it to Qt, change the rows, lower the numbered
 * limit, adjust the row tops, then announce the end. Views may query the model on that last
 * signal, so all the state must agree by then. Column changes instead edit the records first, then
 * let MatchModelColumns add or drop positions at the end, and finally report all headers and cells
 * as changed. Row indices are not renumbered on a change but later, when FindRow needs them.
 */
#include "ui/components/treelist/sec_list_model.h"

#include <algorithm>

SECListModel::SECListModel(QObject* parent) : QAbstractTableModel(parent) {}

SECListModel::~SECListModel() = default;

int SECListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : RowCount();
}

int SECListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : model_columns_;
}

// Without column records the view still sees one model column, so the column is checked against
// the records before Column() is called.
QVariant SECListModel::data(const QModelIndex& index, int role) const
{
    // Plain display values only; the list's own drawing resolves callbacks.
    if (role != Qt::DisplayRole || !index.isValid() || index.column() >= ColumnCount())
        return QVariant();
    const SECListRowRec& row = Row(index.row());
    const int sub_item = Column(index.column()).iSubItem;
    const ListText* text = &row.text;
    if (sub_item != 0) {
        const SECListCellRec* cell = row.SubItem(sub_item);
        if (cell == nullptr)
            return QVariant();
        text = &cell->text;
    }
    // A text that is not plain text gives an empty value.
    return text->IsText() ? QVariant(QString::fromStdString(text->str())) : QVariant();
}

QVariant SECListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section >= ColumnCount())
        return QVariant();
    const SECListColumnRec& column = Column(section);
    if (role == Qt::DisplayRole)
        return QString::fromStdString(column.heading);
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment horizontal = column.fmt == 1   ? Qt::AlignRight
                                         : column.fmt >= 2 ? Qt::AlignHCenter
                                                           : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    return QVariant();
}

int SECListModel::FindRow(const SECListRowRec* record) const
{
    if (record == nullptr)
        return -1;
    const int index = record->model_index;
    // The stored index may be stale, so the row at that place must be this very record. After two
    // rows are inserted at 4, a record that moved from 5 to 7 still carries 5, even once a lookup
    // has numbered rows 4 and 5 again.
    if (index >= 0 && index < numbered_ && rows_[static_cast<std::size_t>(index)].get() == record)
        return index;
    // Below numbered_ every row carries its index: the record is further on.
    // Numbering stops at it, so lookups that follow the changes down the
    // rows number each row once.
    for (int i = numbered_; i < RowCount(); ++i) {
        SECListRowRec& row = *rows_[static_cast<std::size_t>(i)];
        row.model_index = i;
        ++numbered_;
        ++rows_numbered_;
        if (&row == record)
            return i;
    }
    return -1;
}

void SECListModel::InsertRow(int index, std::unique_ptr<SECListRowRec> record)
{
    beginInsertRows(QModelIndex(), index, index);
    rows_.insert(rows_.begin() + index, std::move(record));
    RowsMovedFrom(index);
    row_tops_.Inserted(index, 1);
    endInsertRows();
}

void SECListModel::InsertRows(int index, std::vector<std::unique_ptr<SECListRowRec>> records)
{
    if (records.empty())
        return;
    const int count = static_cast<int>(records.size());
    // Qt takes the last row inclusively: two rows at 3 are announced as 3 to 4. An empty batch
    // would give a last row before the first, hence the return above.
    beginInsertRows(QModelIndex(), index, index + count - 1);
    rows_.insert(rows_.begin() + index, std::make_move_iterator(records.begin()),
                 std::make_move_iterator(records.end()));
    RowsMovedFrom(index);
    row_tops_.Inserted(index, count);
    endInsertRows();
}

// The range must lie within the rows and hold at least one; erasing destroys the records.
void SECListModel::RemoveRows(int first, int count)
{
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
    RowsMovedFrom(first);
    row_tops_.Removed(first, count);
    endRemoveRows();
}

void SECListModel::RemoveAllRows()
{
    beginResetModel();
    rows_.clear();
    RowsMovedFrom(0);
    row_tops_.RemovedAll();
    endResetModel();
}

void SECListModel::InsertColumn(int index, std::unique_ptr<SECListColumnRec> record)
{
    columns_.insert(columns_.begin() + index, std::move(record));
    MatchModelColumns(ColumnCount());
    ColumnsChanged();
}

void SECListModel::RemoveColumn(int index)
{
    columns_.erase(columns_.begin() + index);
    MatchModelColumns(ColumnCount());
    ColumnsChanged();
}

void SECListModel::RemoveAllColumns()
{
    while (!columns_.empty())
        columns_.pop_back();
    MatchModelColumns(0);
    ColumnsChanged();
}

void SECListModel::RowsChanged(int first, int last)
{
    if (first <= last && first >= 0)
        emit dataChanged(index(first, 0), index(last, model_columns_ - 1));
}

void SECListModel::ColumnsChanged()
{
    emit headerDataChanged(Qt::Horizontal, 0, model_columns_ - 1);
    // Without rows there is no valid index to report, only the headers.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(RowCount() - 1, model_columns_ - 1));
}

void SECListModel::MatchModelColumns(int wanted)
{
    // One position always stays, so the first column record inserted changes no count here, and
    // the view learns of it through ColumnsChanged alone. Growing from 1 to 3 announces positions
    // 1 to 2.
    wanted = std::max(wanted, 1);
    if (wanted > model_columns_) {
        beginInsertColumns(QModelIndex(), model_columns_, wanted - 1);
        model_columns_ = wanted;
        endInsertColumns();
    } else if (wanted < model_columns_) {
        beginRemoveColumns(QModelIndex(), wanted, model_columns_ - 1);
        model_columns_ = wanted;
        endRemoveColumns();
    }
}
