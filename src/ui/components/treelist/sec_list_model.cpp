#include "ui/components/treelist/sec_list_model.h"

#include <algorithm>

SECListModel::SECListModel(QObject* parent) : QAbstractTableModel(parent) {}

SECListModel::~SECListModel() = default;

int SECListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RowCount();
}

int SECListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : model_columns_;
}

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
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].get() == record)
            return static_cast<int>(i);
    return -1;
}

void SECListModel::InsertRow(int index, std::unique_ptr<SECListRowRec> record)
{
    beginInsertRows(QModelIndex(), index, index);
    rows_.insert(rows_.begin() + index, std::move(record));
    endInsertRows();
}

void SECListModel::InsertRows(int index, std::vector<std::unique_ptr<SECListRowRec>> records)
{
    if (records.empty())
        return;
    beginInsertRows(QModelIndex(), index, index + static_cast<int>(records.size()) - 1);
    rows_.insert(rows_.begin() + index, std::make_move_iterator(records.begin()),
                 std::make_move_iterator(records.end()));
    endInsertRows();
}

void SECListModel::RemoveRows(int first, int count)
{
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
    endRemoveRows();
}

void SECListModel::RemoveAllRows()
{
    beginResetModel();
    rows_.clear();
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
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(RowCount() - 1, model_columns_ - 1));
}

void SECListModel::MatchModelColumns(int wanted)
{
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
