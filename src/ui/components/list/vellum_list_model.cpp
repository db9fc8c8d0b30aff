/*
 * Answers the view's questions from the row store and tells the view of row changes so that
 * persistent indexes stay with their rows. DefineColumns must come before any row work, since it
 * creates the store; until then both counts are zero. Requests for text, image or font first let
 * the stale-row handler fill the row. Removing several rows, sorting and moving a row share one
 * sequence: announce a layout change, map old indexes to new ones, change the store, swap the
 * indexes, announce the end.
 */
#include "ui/components/list/vellum_list_model.h"

#include "ui/components/list/list_display.h"
#include "ui/components/ports/clock.h"

#include <algorithm>

VellumListModel::VellumListModel(QObject* parent) : QAbstractTableModel(parent)
{
    bold_font_.setBold(true);
}

VellumListModel::~VellumListModel() = default;

int VellumListModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no child rows, so a valid parent gives 0, as table models must answer to a tree
    // view.
    return (parent.isValid() || !store_) ? 0 : store_->RowCount();
}

int VellumListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// The column vectors are appended to and not cleared, so a second call would leave more columns
// here than the new store has types.
void VellumListModel::DefineColumns(std::uint8_t mask, const ListColumnDesc* columns, int count)
{
    beginResetModel();
    std::vector<std::int32_t> types;
    for (int i = 0; i < count; ++i) {
        const ListColumnDesc& desc = columns[i];
        columns_.push_back({desc.type, desc.refresh_before_sort, desc.resort_on_change});
        // An image column loses its title here, so its header can show only the icon at
        // desc.image.
        titles_.push_back(desc.type == ColumnImage ? QString() : QString::fromStdString(desc.title));
        header_image_indices_.push_back(desc.image);
        types.push_back(desc.type);
    }
    store_ = std::make_unique<ListRowStore>(mask, std::move(types));
    endResetModel();
}

QIcon VellumListModel::ImageIcon(const std::vector<QIcon>& images, int index) const
{
    // An index outside the vector, such as -1 or any index before images are set, gives a null
    // icon, which draws nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= images.size())
        return {};
    return images[static_cast<std::size_t>(index)];
}

void VellumListModel::RefreshIfStale(int row) const
{
    // The handler runs in the middle of a data request. It must clear kRowStale, or every further
    // text, image or font request for the row would call it again.
    if ((store_->Flags(row) & kRowStale) && stale_row_handler_)
        stale_row_handler_(row);
}

QString VellumListModel::DisplayText(int row, int column) const
{
    const ListRowStore& store = *store_;
    const std::int32_t type = columns_[static_cast<std::size_t>(column)].type;
    switch (type) {
    case ColumnText:
    case ColumnSubject:
        return QString::fromStdString(store.Text(row, column));
    case ColumnImage:
    case ColumnProgress:
        return {};
    default:
        // The current time goes in with each value because the text of a time-if-today cell
        // depends on the day it is drawn. Without a clock, 0 stands in for it.
        return QString::fromStdString(
            ListValueText(type, store.Value(row, column), clock_ != nullptr ? clock_->Now() : 0));
    }
}

QVariant VellumListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !store_ || index.row() >= store_->RowCount() || index.column() >= columnCount())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        RefreshIfStale(row);
        return DisplayText(row, column);
    case Qt::EditRole:
        // Unlike the display role, this does not refill a stale row; the editor starts from the
        // text the store holds now.
        return label_editing_ && column == 0 ? DisplayText(row, column) : QVariant();
    case Qt::DecorationRole:
        RefreshIfStale(row);
        return ImageIcon(cell_images_, store_->Image(row, column));
    case Qt::FontRole:
        RefreshIfStale(row); // asked first when a row is drawn; the owner may make it bold
        if (store_->Flags(row) & kRowBold)
            return bold_font_;
        return {};
    case Qt::TextAlignmentRole: {
        const std::int32_t type = columns_[static_cast<std::size_t>(column)].type;
        if (type == ColumnSize || type == ColumnInteger)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (type == ColumnImage)
            return QVariant::fromValue(Qt::AlignCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

Qt::ItemFlags VellumListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (label_editing_ && index.isValid() && index.column() == 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant VellumListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const auto column = static_cast<std::size_t>(section);
    switch (role) {
    case Qt::DisplayRole:
        return titles_[column];
    case Qt::DecorationRole: {
        const QIcon icon = ImageIcon(header_images_, header_image_indices_[column]);
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::TextAlignmentRole: {
        const std::int32_t type = columns_[column].type;
        if (type == ColumnSize || type == ColumnInteger)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (type == ColumnImage)
            return QVariant::fromValue(Qt::AlignCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

void VellumListModel::ResetRows(int count)
{
    // A reset invalidates every persistent index, so the selection and the current row are lost
    // even when the row count stays the same.
    beginResetModel();
    store_->Reset(count);
    endResetModel();
}

int VellumListModel::AppendRow()
{
    const int row = store_->RowCount();
    // Qt wants the index the new row will have, announced before the store grows: with 3 rows,
    // both bounds are 3.
    beginInsertRows(QModelIndex(), row, row);
    store_->AppendRow();
    endInsertRows();
    return row;
}

void VellumListModel::RemoveRow(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    store_->RemoveRow(row);
    endRemoveRows();
}

void VellumListModel::RemoveRows(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    if (rows.size() == 1) {
        RemoveRow(rows.front());
        return;
    }
    // Told as a sort is (a layout change): each persistent index moves to
    // its row's new place, or goes with its row, in one pass over them. A
    // removal signal per row would walk them all again for every row.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Maps each old row to its new one, -1 for a removed row. Removing rows 1 and 3 of 5 gives 0,
    // -1, 1, -1, 2.
    std::vector<int> new_row(static_cast<std::size_t>(store_->RowCount()));
    int gone = 0;
    std::size_t next = 0;
    for (int row = 0; row < store_->RowCount(); ++row) {
        // This relies on ascending, unique rows, because next advances only on a match. Given 3
        // before 1, row 1 would be passed over while next still waits for row 3, and the map would
        // disagree with the store.
        const bool removed = next < rows.size() && rows[next] == row;
        new_row[static_cast<std::size_t>(row)] = removed ? -1 : row - gone;
        if (removed) {
            ++gone;
            ++next;
        }
    }
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        const int row = new_row[static_cast<std::size_t>(index.row())];
        // An invalid target makes Qt drop the index of a removed row. The store has not shrunk
        // yet, but new rows are never above their old ones, so index() accepts them.
        to.append(row < 0 ? QModelIndex() : this->index(row, index.column()));
    }
    store_->RemoveRows(rows);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void VellumListModel::ApplyOrder(const std::vector<int>& order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Inverts order, which names the old row for each new place, while the indexes need the new
    // place of each old row. For order 2, 0, 1 the result is 1, 2, 0. The order must name every
    // row exactly once.
    std::vector<int> new_position(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        new_position[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    // Read after the announcement above, because the selection model stores its selection as
    // persistent indexes in answer to that signal; an earlier list would miss them.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.append(this->index(new_position[static_cast<std::size_t>(index.row())], index.column()));
    store_->Permute(order);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void VellumListModel::MoveRow(int from, int to)
{
    if (from == to)
        return;
    // Told as a sort is (a layout change), only the moved rows' persistent
    // indexes are touched.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const int first = std::min(from, to);
    const int last = std::max(from, to);
    // Here to is the index where the row ends up, not a gap counted before the move as in
    // beginMoveRows. Moving 1 to 4 sends rows 2, 3 and 4 to 1, 2 and 3; moving 4 to 1 sends rows
    // 1, 2 and 3 to 2, 3 and 4.
    const auto new_row = [&](int row) {
        if (row < first || row > last)
            return row;
        if (row == from)
            return to;
        return from < to ? row - 1 : row + 1;
    };
    const QModelIndexList all = persistentIndexList();
    QModelIndexList moved_from;
    QModelIndexList moved_to;
    for (const QModelIndex& index : all) {
        if (index.row() < first || index.row() > last)
            continue;
        moved_from.append(index);
        moved_to.append(this->index(new_row(index.row()), index.column()));
    }
    store_->MoveRow(from, to);
    changePersistentIndexList(moved_from, moved_to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void VellumListModel::SignalRowsChanged(int first, int last)
{
    // An empty range signals nothing, and without columns the last cell would have no valid index.
    if (first > last || columnCount() == 0)
        return;
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}
