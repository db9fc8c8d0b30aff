#include "ui/components/treelist/sec_tree_model.h"

SECTreeModel::SECTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void SECTreeModel::SetRoot(SECTreeNode* root)
{
    root_ = root;
}

SECTreeNode* SECTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<SECTreeNode*>(index.internalPointer()) : root_;
}

QModelIndex SECTreeModel::IndexOf(const SECTreeNode* node) const
{
    if (node == nullptr || node == root_ || node->RawParent() == nullptr)
        return QModelIndex();
    return createIndex(static_cast<int>(node->IndexInParent()), 0, const_cast<SECTreeNode*>(node));
}

QModelIndex SECTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const SECTreeNode* node = NodeOf(parent);
    if (node == nullptr || column != 0 || row < 0 || row >= static_cast<int>(node->RawChildCount()))
        return QModelIndex();
    return createIndex(row, 0, node->RawChild(static_cast<std::size_t>(row)));
}

QModelIndex SECTreeModel::parent(const QModelIndex& child) const
{
    const SECTreeNode* node = NodeOf(child);
    return node == nullptr || node == root_ ? QModelIndex() : IndexOf(node->RawParent());
}

int SECTreeModel::rowCount(const QModelIndex& parent) const
{
    const SECTreeNode* node = NodeOf(parent);
    return node == nullptr ? 0 : static_cast<int>(node->RawChildCount());
}

int SECTreeModel::columnCount(const QModelIndex& /*parent*/) const
{
    return 1;
}

bool SECTreeModel::hasChildren(const QModelIndex& parent) const
{
    const SECTreeNode* node = NodeOf(parent);
    if (node == nullptr)
        return false;
    if (node->RawChildCount() > 0)
        return true;
    const auto* item = dynamic_cast<const SECTreeItemNode*>(node);
    return item != nullptr && (item->item.cChildren > 0 || item->item.cChildren == I_CHILDRENCALLBACK);
}

QVariant SECTreeModel::data(const QModelIndex& index, int role) const
{
    const auto* item = dynamic_cast<const SECTreeItemNode*>(NodeOf(index));
    if (item == nullptr || !index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole && item->item.text.IsText())
        return QString::fromStdString(item->item.text.str());
    return QVariant();
}

void SECTreeModel::BeginInsert(SECTreeNode* parent, int row)
{
    beginInsertRows(IndexOf(parent), row, row);
}

void SECTreeModel::EndInsert()
{
    endInsertRows();
}

void SECTreeModel::BeginRemove(SECTreeNode* node)
{
    const int row = static_cast<int>(node->IndexInParent());
    beginRemoveRows(IndexOf(node->RawParent()), row, row);
}

void SECTreeModel::EndRemove()
{
    endRemoveRows();
}

void SECTreeModel::BeginReset()
{
    beginResetModel();
}

void SECTreeModel::EndReset()
{
    endResetModel();
}

void SECTreeModel::BeginReorder()
{
    emit layoutAboutToBeChanged();
}

void SECTreeModel::EndReorder()
{
    // Persistent indices follow their nodes to their new rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.push_back(IndexOf(static_cast<SECTreeNode*>(index.internalPointer())));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void SECTreeModel::NodeChanged(const SECTreeNode* node)
{
    const QModelIndex index = IndexOf(node);
    if (index.isValid())
        emit dataChanged(index, index);
}
