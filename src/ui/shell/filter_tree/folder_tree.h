#pragma once
// The document folders in memory. Documents carry a folder path (names from
// the top folder down; the root never stands in a path) and there are no
// folder objects on the server, so the client derives the folders from the
// paths it knows.
//
// FolderTreeNode is one folder: its name as first added (look-ups ignore the
// case of ASCII letters), its sub-folders sorted by that order, no two equal,
// and the sorted ids of the documents that lie directly in it. A node owns
// its sub-folders; destroying it overwrites its name with zeros first, so
// folder names are not left in freed memory.
//
// CFolderTree is the root, optionally bound to a tree control: then every
// folder also has a tree item (the name as folder_item_name.h shows it,
// images 0 and 1, item data 0), siblings in the same order as the nodes, and
// the top-level folders after the fixed items the root's item had when it
// was bound. Copies made for look-ups have no control and hold no ids. It
// serves the store-path tree as its folder model.
//
// Removing a folder that still has sub-folders, removing the root, and a
// found folder without a parent are our own misuse and fatal.
#include "ui/components/store_path/folder_tree_model.h"
#include "ui/shell/filter_tree/sorted_object_ids.h"

#include <QString>
#include <QStringList>
#include <qnamespace.h>

#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class FolderTreeNode
{
public:
    // Where a folder item keeps its kind (0 for folders) and its images.
    static constexpr int kItemDataRole = Qt::UserRole;
    static constexpr int kFolderImage = 0;
    static constexpr int kOpenFolderImage = 1;

    explicit FolderTreeNode(QString name = {}, QTreeWidgetItem* tree_item = nullptr);
    FolderTreeNode(const FolderTreeNode&) = delete;
    FolderTreeNode& operator=(const FolderTreeNode&) = delete;
    ~FolderTreeNode();

    const QString& name() const { return name_; }
    QTreeWidgetItem* tree_item() const { return tree_item_; }
    const ObjectIds& object_ids() const { return object_ids_; }
    ObjectIds& object_ids() { return object_ids_; }
    const std::vector<std::unique_ptr<FolderTreeNode>>& children() const { return children_; }

    // The child whose name equals the name without case, or null. index gets
    // the child's position, or without one the position of the last child
    // that sorts before the name (-1 when none does).
    FolderTreeNode* FindChild(const QString& name, int* index) const;
    FolderTreeNode* FindOrAddChild(const QString& name, QTreeWidgetItem* tree_item);

    // This folder's ids; with recursive, each sub-folder's ids appended after
    // them, depth first in name order (not sorted as a whole).
    void GetObjIDs(ObjectIds& ids, bool recursive) const;
    std::size_t CountObjIDs(bool recursive) const;
    // Empties the ids here and below; the folders stay.
    void ClearObjIDs();
    void RemoveAllChildren();
    // Takes the source's name and appends copies of its sub-folders: names
    // and structure only, no ids and no tree items.
    void CopyFrom(const FolderTreeNode& source);
    // Appends the path of every folder of the subtree: for each child in name
    // order, its sub-folders' paths first, then its own. Called on the root
    // with is_top set; the root's own path is not listed.
    void GetAllPaths(std::vector<QStringList>& paths, bool is_top) const;
    // With a parent item, inserts this folder's item under it after
    // insert_after (null: first); then the children's items under this
    // folder's item (or, on the root, under its own item), in order at the
    // end. False when an item could not be made.
    bool InsertTreeItems(QTreeWidget* tree, QTreeWidgetItem* parent_item, QTreeWidgetItem* insert_after);

protected:
    friend class CFolderTree;

    // A new folder item with the folder's text, images and item data.
    static QTreeWidgetItem* MakeFolderItem(const QString& name);
    static void InsertItemAfter(QTreeWidgetItem* parent, QTreeWidgetItem* item, QTreeWidgetItem* after);

    void AppendPaths(std::vector<QStringList>& paths, QStringList& prefix) const;
    void ForgetTreeItems();

    QString name_;
    std::vector<std::unique_ptr<FolderTreeNode>> children_;
    QTreeWidgetItem* tree_item_ = nullptr;
    ObjectIds object_ids_;
};

class CFolderTree : public FolderTreeNode, public FolderTreeModel
{
public:
    // The root's item is the control's top level; without a control none.
    explicit CFolderTree(QTreeWidget* tree_ctrl = nullptr);
    ~CFolderTree() override;

    QTreeWidget* tree_ctrl() const { return tree_ctrl_; }
    QTreeWidgetItem* first_insert_after() const { return first_insert_after_; }
    // Forgets the control and every item (for copies used for look-ups).
    void DetachFromTree();
    // Forgets every folder item (the control deleted them) and binds the root
    // to the control's top level; RebuildTreeItems makes them again.
    void ForgetItems();
    // Where the first top-level folder's item goes (null: first position).
    void SetFirstInsertAfter(QTreeWidgetItem* item) { first_insert_after_ = item; }

    // Binds the root to the item: a real item gives the root its text, and
    // top-level folders go after its last child item (or first without one).
    void SetTreeItem(QTreeWidgetItem* item) override;
    // Creates the missing folders (and their items) and puts the id, when
    // given, into the last folder's ids. Answers the last folder's item; an
    // empty path addresses the root.
    QTreeWidgetItem* AddPath(const QStringList& path, const std::int64_t* object_id = nullptr,
                             FolderTreeNode** node = nullptr);
    // The sub-folder of that name of a folder of this tree, made (with its
    // item) when it is missing.
    FolderTreeNode* AddChildFolder(FolderTreeNode& parent, const QString& name);
    // False as soon as a name has no folder; an empty path finds the root.
    bool FindPath(const QStringList& path, QTreeWidgetItem** item, FolderTreeNode** node = nullptr) const;
    // Removes the leaf folder of a non-empty path with its item and ids;
    // nothing happens when the folder does not exist.
    void RemoveNode(const QStringList& path);
    // Deletes the items of the top-level folders and inserts all folder items again.
    bool RebuildTreeItems() override;

    // The store-path tree's view of the model.
    QTreeWidgetItem* TreeItem() const override;
    QTreeWidget* Tree() const override { return tree_ctrl_; }
    QTreeWidgetItem* FindPath(const QStringList& names) const override;

private:
    bool IsTopLevelHandle(const QTreeWidgetItem* item) const;

    QTreeWidgetItem* first_insert_after_ = nullptr;
    QTreeWidget* tree_ctrl_ = nullptr;
};
