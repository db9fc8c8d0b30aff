#pragma once
// What the store-path tree needs of the document folder model: the root
// node's tree item (none while it stands for the tree's own top level), the
// tree control it is shown in, binding the node to an item, rebuilding the
// items of its child folders, and finding an existing folder path.
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

class FolderTreeModel
{
public:
    virtual ~FolderTreeModel() = default;

    // Null while the node stands for the tree's top level.
    virtual QTreeWidgetItem* TreeItem() const = 0;
    virtual QTreeWidget* Tree() const = 0;
    // Binds the node to the item (and the item's tree) and takes the item's
    // text as the node's name.
    virtual void SetTreeItem(QTreeWidgetItem* item) = 0;
    // Deletes the tree items of the node's children and inserts them again
    // from the child nodes; answers whether that succeeded.
    virtual bool RebuildTreeItems() = 0;
    // Walks the names from this node through its child nodes: the tree item
    // of the last name, or null as soon as a name has no child node. No names
    // answer the node's own item.
    virtual QTreeWidgetItem* FindPath(const QStringList& names) const = 0;
};
