/*
 * Keeps folders as a sorted tree of nodes with object ids and mirrors them as items in a tree
 * widget. A node owns its child nodes but merely points at its item, which belongs to the widget;
 * once the widget drops its items, those pointers must be forgotten before they are used again.
 * CFolderTree is itself the root node, and paths are walked down from it one name at a time.
 * FindChild yields both the match and the place for a new child, which is how the adding methods
 * keep siblings sorted and free of duplicates.
 */
#include "ui/shell/filter_tree/folder_tree.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/components/store_path/folder_item_name.h"
#include "ui/components/store_path/path_tree_ctrl.h"
#include "ui/shell/filter_tree/folder_name_order.h"

#include <QIcon>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Every folder item shows the same two images; they are drawn once.
const QIcon& FolderIcon()
{
    // Built on the first call rather than at program start, because pixmaps need a running
    // QGuiApplication.
    static const QIcon icon = [] {
        const VellumcrestImageList images(0);
        QIcon made;
        made.addPixmap(images.Image(FolderTreeNode::kFolderImage), QIcon::Normal);
        made.addPixmap(images.Image(FolderTreeNode::kOpenFolderImage), QIcon::Selected);
        return made;
    }();
    return icon;
}

} // namespace

FolderTreeNode::FolderTreeNode(QString name, QTreeWidgetItem* tree_item)
    : name_(std::move(name)), tree_item_(tree_item)
{}

FolderTreeNode::~FolderTreeNode()
{
    object_ids_.clear();
    RemoveAllChildren();
    if (!name_.isEmpty())
        std::fill_n(name_.data(), name_.size(), QChar(0));
}

// Binary search, which relies on children_ being sorted by CompareFolderNames. On a miss, index is
// the last child sorting before the name, or -1 if there is none, so a new child belongs at index
// + 1. With "Alpha" and "Gamma", looking for "beta" gives index 0 and the new place 1.
FolderTreeNode* FolderTreeNode::FindChild(const QString& name, int* index) const
{
    const auto first_not_before =
        std::lower_bound(children_.begin(), children_.end(), name,
                         [](const std::unique_ptr<FolderTreeNode>& child, const QString& n) {
                             return CompareFolderNames(child->name_, n) < 0;
                         });
    const int position = static_cast<int>(first_not_before - children_.begin());
    if (first_not_before != children_.end() && CompareFolderNames((*first_not_before)->name_, name) == 0) {
        if (index != nullptr)
            *index = position;
        return first_not_before->get();
    }
    if (index != nullptr)
        *index = position - 1;
    return nullptr;
}

FolderTreeNode* FolderTreeNode::FindOrAddChild(const QString& name, QTreeWidgetItem* tree_item)
{
    int index = -1;
    // An existing folder keeps its own item; the tree_item passed in is then ignored.
    if (FolderTreeNode* found = FindChild(name, &index))
        return found;
    auto child = std::make_unique<FolderTreeNode>(name, tree_item);
    FolderTreeNode* made = child.get();
    children_.insert(children_.begin() + (index + 1), std::move(child));
    return made;
}

void FolderTreeNode::GetObjIDs(ObjectIds& ids, bool recursive) const
{
    // Replaces what the caller had in ids. With recursive, each sub-folder's ids follow, a folder
    // before its own sub-folders, so the whole list is not sorted and an id filed in two folders
    // appears twice.
    ids = object_ids_;
    if (!recursive)
        return;
    const auto append_below = [&ids](const FolderTreeNode& node, const auto& self) -> void {
        for (const auto& child : node.children_) {
            ids.insert(ids.end(), child->object_ids_.begin(), child->object_ids_.end());
            self(*child, self);
        }
    };
    append_below(*this, append_below);
}

std::size_t FolderTreeNode::CountObjIDs(bool recursive) const
{
    std::size_t count = object_ids_.size();
    if (recursive) {
        for (const auto& child : children_)
            count += child->CountObjIDs(true);
    }
    return count;
}

void FolderTreeNode::ClearObjIDs()
{
    object_ids_.clear();
    for (const auto& child : children_)
        child->ClearObjIDs();
}

void FolderTreeNode::RemoveAllChildren()
{
    children_.clear();
}

// Takes over names and structure, but neither object ids nor tree items. Children are appended
// without a search, so the order holds only when this node starts with none.
void FolderTreeNode::CopyFrom(const FolderTreeNode& source)
{
    name_ = source.name_;
    for (const auto& child : source.children_) {
        auto copy = std::make_unique<FolderTreeNode>();
        copy->CopyFrom(*child);
        children_.push_back(std::move(copy));
    }
}

void FolderTreeNode::GetAllPaths(std::vector<QStringList>& paths, bool is_top) const
{
    QStringList prefix;
    if (!is_top)
        prefix.append(name_);
    AppendPaths(paths, prefix);
}

// Lists a folder after everything below it: A holding B gives A/B, then A. The prefix is back to
// its starting state on return.
void FolderTreeNode::AppendPaths(std::vector<QStringList>& paths, QStringList& prefix) const
{
    for (const auto& child : children_) {
        prefix.append(child->name_);
        child->AppendPaths(paths, prefix);
        paths.push_back(prefix);
        prefix.removeLast();
    }
}

// The new item has no parent yet; inserting it under one hands ownership to that parent.
QTreeWidgetItem* FolderTreeNode::MakeFolderItem(const QString& name)
{
    auto* item = new QTreeWidgetItem;
    ShowFolderName(*item, name);
    item->setData(0, kItemDataRole, 0);
    item->setData(0, CVellumPathTreeCtrl::kImageRole, kFolderImage);
    item->setData(0, CVellumPathTreeCtrl::kSelectedImageRole, kOpenFolderImage);
    item->setIcon(0, FolderIcon());
    return item;
}

void FolderTreeNode::InsertItemAfter(QTreeWidgetItem* parent, QTreeWidgetItem* item, QTreeWidgetItem* after)
{
    // indexOfChild gives -1 for an item that is not under this parent, so such an item also means
    // the front.
    const int position = after == nullptr ? 0 : parent->indexOfChild(after) + 1;
    parent->insertChild(position, item);
}

bool FolderTreeNode::InsertTreeItems(QTreeWidget* tree, QTreeWidgetItem* parent_item,
                                     QTreeWidgetItem* insert_after)
{
    if (tree == nullptr)
        return false;
    // Without a parent item the node keeps the item it has and only its children get new ones, as
    // RebuildTreeItems needs for the root.
    if (parent_item != nullptr) {
        tree_item_ = MakeFolderItem(name_);
        InsertItemAfter(parent_item, tree_item_, insert_after);
    }
    if (tree_item_ == nullptr)
        return false;
    // The first child goes to the end of the item's children, each next one after its predecessor.
    QTreeWidgetItem* after =
        tree_item_->childCount() > 0 ? tree_item_->child(tree_item_->childCount() - 1) : nullptr;
    for (const auto& child : children_) {
        if (!child->InsertTreeItems(tree, tree_item_, after))
            return false;
        after = child->tree_item_;
    }
    return true;
}

// Clears the pointers through the whole subtree and deletes no item.
void FolderTreeNode::ForgetTreeItems()
{
    tree_item_ = nullptr;
    for (const auto& child : children_)
        child->ForgetTreeItems();
}

CFolderTree::CFolderTree(QTreeWidget* tree_ctrl)
    : FolderTreeNode({}, tree_ctrl != nullptr ? tree_ctrl->invisibleRootItem() : nullptr),
      tree_ctrl_(tree_ctrl)
{}

CFolderTree::~CFolderTree()
{
    RemoveAllChildren();
}

bool CFolderTree::IsTopLevelHandle(const QTreeWidgetItem* item) const
{
    return tree_ctrl_ != nullptr && item == tree_ctrl_->invisibleRootItem();
}

void CFolderTree::DetachFromTree()
{
    ForgetTreeItems();
    tree_ctrl_ = nullptr;
    first_insert_after_ = nullptr;
}

// Unlike DetachFromTree, this keeps the widget and goes back to its invisible root, even if
// SetTreeItem had chosen another item.
void CFolderTree::ForgetItems()
{
    ForgetTreeItems();
    tree_item_ = tree_ctrl_ != nullptr ? tree_ctrl_->invisibleRootItem() : nullptr;
    first_insert_after_ = nullptr;
}

void CFolderTree::SetTreeItem(QTreeWidgetItem* item)
{
    if (item != nullptr && item->treeWidget() != nullptr)
        tree_ctrl_ = item->treeWidget();
    tree_item_ = item;
    first_insert_after_ = nullptr;
    if (item == nullptr || IsTopLevelHandle(item) || tree_ctrl_ == nullptr)
        return;
    name_ = FolderNameOf(*item);
    // Remembers the last item already there, so that a folder sorting first among ours is placed
    // behind it and not in front.
    if (item->childCount() > 0)
        first_insert_after_ = item->child(item->childCount() - 1);
}

FolderTreeNode* CFolderTree::AddChildFolder(FolderTreeNode& parent, const QString& name)
{
    int index = -1;
    if (FolderTreeNode* child = parent.FindChild(name, &index))
        return child;
    QTreeWidgetItem* item = nullptr;
    if (tree_ctrl_ != nullptr && parent.tree_item_ != nullptr) {
        // The new item goes behind the sibling that sorts just before it. With no such sibling it
        // goes behind the remembered item if the parent is the tree itself, otherwise to the
        // front.
        QTreeWidgetItem* after = index >= 0 ? parent.children_[static_cast<std::size_t>(index)]->tree_item_
                                 : &parent == this ? first_insert_after_
                                                   : nullptr;
        item = MakeFolderItem(name);
        InsertItemAfter(parent.tree_item_, item, after);
    }
    auto child = std::make_unique<FolderTreeNode>(name, item);
    FolderTreeNode* made = child.get();
    parent.children_.insert(parent.children_.begin() + (index + 1), std::move(child));
    return made;
}

QTreeWidgetItem* CFolderTree::AddPath(const QStringList& path, const std::int64_t* object_id,
                                      FolderTreeNode** node)
{
    FolderTreeNode* current = this;
    // Missing folders are created along the way; an empty path leaves current at the tree itself,
    // which then takes the id.
    for (const QString& component : path)
        current = AddChildFolder(*current, component);
    if (object_id != nullptr)
        InsertObjIDSorted(current->object_ids_, *object_id);
    if (node != nullptr)
        *node = current;
    return current->tree_item_;
}

bool CFolderTree::FindPath(const QStringList& path, QTreeWidgetItem** item, FolderTreeNode** node) const
{
    // On a miss item is null but node is left untouched, so callers set node beforehand.
    if (item != nullptr)
        *item = nullptr;
    const FolderTreeNode* current = this;
    for (const QString& component : path) {
        current = current->FindChild(component, nullptr);
        if (current == nullptr)
            return false;
    }
    if (item != nullptr)
        *item = current->tree_item();
    if (node != nullptr)
        *node = const_cast<FolderTreeNode*>(current);
    return true;
}

void CFolderTree::RemoveNode(const QStringList& path)
{
    if (path.isEmpty())
        VC_FATAL_TEXT("CFolderTree::RemoveNode", "the root cannot be removed");
    FolderTreeNode* node = nullptr;
    if (!FindPath(path, nullptr, &node))
        return;
    if (!node->children().empty())
        VC_FATAL_TEXT("CFolderTree::RemoveNode", "the folder still has sub-folders");
    // The item goes first, while the node that points to it still exists; its destructor takes it
    // out of the widget.
    if (tree_ctrl_ != nullptr && node->tree_item() != nullptr)
        delete node->tree_item();
    FolderTreeNode* parent = nullptr;
    if (!FindPath(path.mid(0, path.size() - 1), nullptr, &parent))
        VC_FATAL_TEXT("CFolderTree::RemoveNode", "the folder has no parent");
    auto& siblings = parent->children_;
    const auto found =
        std::find_if(siblings.begin(), siblings.end(),
                     [node](const std::unique_ptr<FolderTreeNode>& child) { return child.get() == node; });
    if (found == siblings.end())
        VC_FATAL_TEXT("CFolderTree::RemoveNode", "the folder is not among its parent's sub-folders");
    siblings.erase(found);
}

bool CFolderTree::RebuildTreeItems()
{
    for (const auto& child : children_) {
        // Deleting an item deletes the items below it too, so the pointers of the whole subtree
        // are cleared right after.
        delete child->tree_item_;
        child->ForgetTreeItems();
    }
    return InsertTreeItems(tree_ctrl_, nullptr, nullptr);
}

QTreeWidgetItem* CFolderTree::TreeItem() const
{
    // The invisible root is an internal holder and is reported as no item.
    return IsTopLevelHandle(tree_item_) ? nullptr : tree_item_;
}

QTreeWidgetItem* CFolderTree::FindPath(const QStringList& names) const
{
    QTreeWidgetItem* item = nullptr;
    if (!FindPath(names, &item, nullptr))
        return nullptr;
    // For an empty path the other FindPath would hand out the invisible root, so TreeItem answers
    // instead.
    return names.isEmpty() ? TreeItem() : item;
}
