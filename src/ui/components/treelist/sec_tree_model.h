#pragma once
// The tree's items as a Qt item model: the hierarchy of the nodes below the
// invisible root, one column, the label as display text. A node's row is its
// place among its parent's children, found at once. An item whose children
// are announced by count (I_CHILDRENCALLBACK or a count above 0) has
// children for the model even before any exist, so a view shows its button.
//
// The tree tells the model about every change of the hierarchy; the model
// itself changes nothing.
#include "ui/components/treelist/sec_tree_node.h"

#include <QAbstractItemModel>

class SECTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit SECTreeModel(QObject* parent = nullptr);

    void SetRoot(SECTreeNode* root);
    SECTreeNode* Root() const { return root_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    QModelIndex IndexOf(const SECTreeNode* node) const;
    SECTreeNode* NodeOf(const QModelIndex& index) const;

    // Called by the tree around its changes of the hierarchy.
    void BeginInsert(SECTreeNode* parent, int row);
    void EndInsert();
    void BeginRemove(SECTreeNode* node);
    void EndRemove();
    void BeginReset();
    void EndReset();
    void BeginReorder();
    void EndReorder();
    void NodeChanged(const SECTreeNode* node);

private:
    SECTreeNode* root_ = nullptr;
};
