/*
 * Mirrors the rows of one QFileSystemModel under two roots, so that an entry reachable through
 * both has two nodes with separate check states. NodesAt turns the path behind a file-system
 * signal into the nodes it concerns; AddRows, SyncChildren and RefreshEntries then change those
 * nodes and announce it to the views. Indexes carry a raw node pointer and take their row from the
 * node, so a change to a children vector must be followed by correct row numbers before anyone
 * asks for an index. RequestListing starts a listing, and OnDirectoryLoaded marks it finished and
 * calls the listed handler.
 */
#include "ui/components/shell_tree/shell_tree_model.h"

#include "ui/components/shell_tree/shell_tree_paths.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

// Restores the rule that a node's row equals its position in the vector. IndexOf trusts that
// number without searching, so an erase or a sort must be followed by this call.
void Renumber(std::vector<std::unique_ptr<ShellTreeNode>>& nodes)
{
    for (std::size_t row = 0; row < nodes.size(); ++row)
        nodes[row]->row = static_cast<int>(row);
}

} // namespace

ShellTreeModel::ShellTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    // rowsInserted arrives once the source rows exist, so AddRows can read them by row number.
    connect(&file_system_, &QFileSystemModel::rowsInserted, this,
            [this](const QModelIndex& source_parent, int first, int last) {
                AddRows(source_parent, first, last);
            });
    // The removed range is not used: the rows are already gone from the source, and SyncChildren
    // finds the missing entries by name.
    connect(&file_system_, &QFileSystemModel::rowsRemoved, this, [this](const QModelIndex& source_parent) {
        SyncFoldersAt(file_system_.filePath(source_parent));
    });
    // A layout change does not say here which entries moved, so both trees are compared again from
    // the roots down.
    connect(&file_system_, &QFileSystemModel::layoutChanged, this, [this] {
        for (const auto& root : roots_)
            SyncBelow(root.get());
    });
    connect(&file_system_, &QFileSystemModel::modelReset, this, [this] {
        for (const auto& root : roots_)
            SyncBelow(root.get());
    });
    connect(&file_system_, &QFileSystemModel::dataChanged, this,
            [this](const QModelIndex& top_left, const QModelIndex& bottom_right) {
                if (top_left.isValid() && top_left.parent() == bottom_right.parent())
                    RefreshEntries(top_left.parent(), top_left.row(), bottom_right.row());
            });
    connect(&file_system_, &QFileSystemModel::directoryLoaded, this,
            [this](const QString& path) { OnDirectoryLoaded(path); });
}

ShellTreeModel::~ShellTreeModel()
{
    // The file-system model outlives the mirror by a moment; nothing it says then may reach the mirror.
    QObject::disconnect(&file_system_, nullptr, this, nullptr);
}

// The old nodes are freed inside a model reset, which makes views drop their indexes first. The
// new roots are then announced as an ordinary insertion.
void ShellTreeModel::SetRoots(const QString& computer_path, const QString& computer_text,
                              const QString& home_path, const QString& home_text)
{
    beginResetModel();
    roots_.clear();
    endResetModel();

    // roots_ is empty during these two calls, so signals they raise find no nodes to change. The
    // SyncChildren calls at the end copy whatever the file-system model already holds.
    file_system_.setRootPath(computer_path);
    file_system_.index(home_path);

    const struct
    {
        const QString& path;
        const QString& text;
    } roots[] = {{computer_path, computer_text}, {home_path, home_text}};
    // The range 0 to 1 must match the number of entries in the array above.
    beginInsertRows(QModelIndex(), 0, 1);
    for (const auto& wanted : roots) {
        auto root = std::make_unique<ShellTreeNode>();
        root->name = wanted.text;
        root->path = wanted.path;
        root->root = true;
        root->folder = true;
        root->state = kShellNoCheckBox;
        // Taken before the push, so the roots get rows 0 and 1.
        root->row = static_cast<int>(roots_.size());
        roots_.push_back(std::move(root));
    }
    endInsertRows();
    for (const auto& root : roots_)
        SyncChildren(root.get());
}

ShellTreeNode* ShellTreeModel::Root(int number) const
{
    if (number < 0 || number >= RootCount())
        return nullptr;
    return roots_[static_cast<std::size_t>(number)].get();
}

// Gives null for an invalid index and for one of another model. The check matters because
// file_system_ hands out indexes too, and their internal pointers are not ShellTreeNode objects.
ShellTreeNode* ShellTreeModel::NodeOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<ShellTreeNode*>(index.internalPointer());
}

// Null gives the invalid index, which Qt reads as the top level. The node must already carry its
// current row.
QModelIndex ShellTreeModel::IndexOf(const ShellTreeNode* node) const
{
    if (node == nullptr)
        return {};
    return createIndex(node->row, 0, const_cast<ShellTreeNode*>(node));
}

ShellTreeNode* ShellTreeModel::ChildOnPath(const ShellTreeNode* folder, const QString& path) const
{
    // By whole components: a sibling "Data" never stands in for "Data2/x".
    if (folder == nullptr)
        return nullptr;
    // For folder "/a" and path "/a/b/c" this is "/a/b", so the child is looked up under the name
    // "b".
    const QString next = NextPathComponent(folder->path, path);
    return next.isEmpty() ? nullptr : folder->Child(LastPathComponent(next));
}

// An unchanged state emits nothing. Neither parents nor children are touched; passing a tick up or
// down is left to the caller.
void ShellTreeModel::SetState(ShellTreeNode* node, int state)
{
    if (node->state == state)
        return;
    node->state = state;
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index, {kCheckStateRole});
}

// The expanded flag affects the icon, so the decoration is the role reported as changed.
void ShellTreeModel::SetExpanded(ShellTreeNode* node, bool expanded)
{
    if (node->expanded == expanded)
        return;
    node->expanded = expanded;
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index, {Qt::DecorationRole});
}

// Builds a new QFileInfo from the path instead of trusting node->readable, which holds the answer
// from the last ReadEntry. The node itself is not updated.
bool ShellTreeModel::StillReadable(const ShellTreeNode* node) const
{
    const QFileInfo info(node->path);
    return info.exists() && info.isReadable();
}

void ShellTreeModel::RequestListing(ShellTreeNode* folder)
{
    if (!folder->CanHaveChildren() || folder->listing_requested)
        return;
    // Set before fetchMore, so a further request made while the listing runs returns early.
    folder->listing_requested = true;
    const QModelIndex source = file_system_.index(folder->path);
    if (source.isValid() && file_system_.canFetchMore(source))
        file_system_.fetchMore(source);
}

ShellTreeNode* ShellTreeModel::BringChild(ShellTreeNode* folder, const QString& path)
{
    // Accepts direct children only: for folder "/a", path "/a/b/c" yields "/a/b", which differs
    // from the path and is refused.
    if (path.isEmpty() || !folder->CanHaveChildren() || NextPathComponent(folder->path, path) != path)
        return nullptr;
    if (ShellTreeNode* known = ChildOnPath(folder, path))
        return known;
    // The file-system model adds the entry at once and reports the row, which the mirror follows.
    file_system_.index(path);
    // The row signal has run AddRows by now, so a second lookup finds the new node, or null if no
    // entry was added.
    return ChildOnPath(folder, path);
}

// Keyed by path, so the same folder under both roots counts as listed at the same moment.
bool ShellTreeModel::ListingComplete(const ShellTreeNode* folder) const
{
    return listed_folders_.contains(folder->path);
}

// With listing_tick 3 and state 2, an entry arriving before the listing ends gets 3, and one
// arriving later gets 1. A root in state 4 passes on 1 once it is listed.
int ShellTreeModel::InheritedState(const ShellTreeNode* folder) const
{
    // Entries still arriving from a listing belong to the folder as the user
    // last ticked it; once it is listed, only a ticked folder passes its tick on.
    if (!ListingComplete(folder))
        return folder->listing_tick == kShellTicked ? kShellTicked : kShellNotTicked;
    return folder->state == kShellTicked ? kShellTicked : kShellNotTicked;
}

// Overwrites only what comes from the file system. State, listing_tick, row, parent and children
// stay as they are, which lets RefreshEntries use it on a node already in the tree.
void ShellTreeModel::ReadEntry(ShellTreeNode& node, const QModelIndex& source) const
{
    node.name = file_system_.fileName(source);
    node.path = file_system_.filePath(source);
    // When the model has no file information for the entry yet, the details are read by path; an
    // empty QFileInfo would report the entry as unreadable.
    QFileInfo info = file_system_.fileInfo(source);
    if (info.filePath().isEmpty())
        info = QFileInfo(node.path);
    node.link = info.isSymLink();
    node.folder = file_system_.isDir(source);
    node.readable = info.isReadable();
}

// The node's row is not valid until AppendChildren places it.
std::unique_ptr<ShellTreeNode> ShellTreeModel::NewChild(ShellTreeNode* folder,
                                                        const QModelIndex& source) const
{
    auto child = std::make_unique<ShellTreeNode>();
    ReadEntry(*child, source);
    child->parent = folder;
    child->state = InheritedState(folder);
    // Entries below this child that arrive before its own listing ends then inherit the same tick.
    child->listing_tick = child->state;
    return child;
}

// Walks down from each root one component at a time, so the result holds at most one node per
// root. With a home root of "/home/u", the path "/home/u/docs" is reached in three steps from "/"
// and in one from home. A root contributes nothing when the path lies outside it or an ancestor is
// not mirrored yet.
std::vector<ShellTreeNode*> ShellTreeModel::NodesAt(const QString& path) const
{
    std::vector<ShellTreeNode*> found;
    if (path.isEmpty())
        return found;
    for (const auto& root : roots_) {
        ShellTreeNode* node = root.get();
        while (node != nullptr && node->path != path)
            node = ChildOnPath(node, path);
        if (node != nullptr)
            found.push_back(node);
    }
    return found;
}

void ShellTreeModel::SyncFoldersAt(const QString& path)
{
    for (ShellTreeNode* node : NodesAt(path))
        SyncChildren(node);
}

// The node is synced before the descent, so the walk covers the entries that remain.
void ShellTreeModel::SyncBelow(ShellTreeNode* node)
{
    SyncChildren(node);
    for (const auto& child : node->children)
        SyncBelow(child.get());
}

void ShellTreeModel::AppendChildren(ShellTreeNode* folder, std::vector<std::unique_ptr<ShellTreeNode>> added)
{
    if (added.empty())
        return;
    auto& children = folder->children;
    const int first = static_cast<int>(children.size());
    // Both ends are inclusive: adding 2 entries to 3 announces rows 3 to 4.
    beginInsertRows(IndexOf(folder), first, first + static_cast<int>(added.size()) - 1);
    std::vector<ShellTreeNode*> new_nodes;
    for (auto& child : added) {
        child->row = static_cast<int>(children.size());
        folder->children_by_name.insert(child->name, child.get());
        // The raw pointers stay valid after the move below, because moving a unique_ptr does not
        // move its node.
        new_nodes.push_back(child.get());
        children.push_back(std::move(child));
    }
    // The insertion must be closed before the nodes are synced, since SyncChildren may start
    // insertions of its own beneath them.
    endInsertRows();
    // A new folder may already be listed in the file-system model (under the other root).
    for (ShellTreeNode* node : new_nodes)
        SyncChildren(node);
}

// Removes rows first to last, both included, together with their subtrees.
void ShellTreeModel::RemoveChildren(ShellTreeNode* folder, int first, int last)
{
    auto& children = folder->children;
    beginRemoveRows(IndexOf(folder), first, last);
    // Names leave the lookup before the erase, which frees the nodes that hold them and would
    // leave dangling pointers in the hash.
    for (int row = first; row <= last; ++row)
        folder->children_by_name.remove(children[static_cast<std::size_t>(row)]->name);
    children.erase(children.begin() + first, children.begin() + last + 1);
    // Done before endRemoveRows, so that listeners to rowsRemoved already get correct rows from
    // IndexOf.
    Renumber(children);
    endRemoveRows();
}

void ShellTreeModel::AddRows(const QModelIndex& source_parent, int first, int last)
{
    // The file-system model adds rows at the end and sorts them later, as the mirror does.
    for (ShellTreeNode* folder : NodesAt(file_system_.filePath(source_parent))) {
        if (!folder->CanHaveChildren())
            continue;
        std::vector<std::unique_ptr<ShellTreeNode>> added;
        for (int row = first; row <= last; ++row) {
            const QModelIndex entry = file_system_.index(row, 0, source_parent);
            // A SyncChildren may have picked the row up already; a second node of the same name
            // would replace the first in children_by_name.
            if (folder->Child(file_system_.fileName(entry)) == nullptr)
                added.push_back(NewChild(folder, entry));
        }
        AppendChildren(folder, std::move(added));
    }
}

// Brings a folder's children in line with the source in a fixed order: remove what is gone, append
// what is new, then sort. Entries that remain keep their nodes and so their check states. Links,
// files and folders unknown to the source are left alone.
void ShellTreeModel::SyncChildren(ShellTreeNode* folder)
{
    if (!folder->CanHaveChildren())
        return;
    const QModelIndex source = file_system_.index(folder->path);
    if (!source.isValid())
        return;
    const int count = file_system_.rowCount(source);
    auto& children = folder->children;
    // Most reports (sorts, other folders' rows) change nothing here: check that cheaply first.
    if (static_cast<int>(children.size()) == count) {
        // Only equal names in equal order count as unchanged; an equal count alone could hide a
        // rename or a sort.
        int row = 0;
        while (row < count && children[static_cast<std::size_t>(row)]->name ==
                                  file_system_.fileName(file_system_.index(row, 0, source)))
            ++row;
        if (row == count)
            return;
    }
    QHash<QString, int> source_rows;
    source_rows.reserve(count);
    for (int row = 0; row < count; ++row)
        source_rows.insert(file_system_.fileName(file_system_.index(row, 0, source)), row);

    // Entries gone from the folder leave with everything below them, in runs of neighbours.
    for (int last = static_cast<int>(children.size()) - 1; last >= 0; --last) {
        if (source_rows.contains(children[static_cast<std::size_t>(last)]->name))
            continue;
        // With children a, b, c, d and b and c gone, last is 2 and first drops to 1, so rows 1 to
        // 2 leave in one removal. Going from the end keeps the rows still to be checked in place.
        int first = last;
        while (first > 0 && !source_rows.contains(children[static_cast<std::size_t>(first - 1)]->name))
            --first;
        RemoveChildren(folder, first, last);
        last = first;
    }

    // New entries join at the end; the reordering below puts them in place.
    std::vector<std::unique_ptr<ShellTreeNode>> added;
    for (int row = 0; row < count; ++row) {
        const QModelIndex entry = file_system_.index(row, 0, source);
        if (folder->Child(file_system_.fileName(entry)) == nullptr)
            added.push_back(NewChild(folder, entry));
    }
    AppendChildren(folder, std::move(added));

    // Relies on the two steps above: a name absent from source_rows would read as row 0 and sort
    // to the front.
    const auto source_order = [&source_rows](const std::unique_ptr<ShellTreeNode>& left,
                                             const std::unique_ptr<ShellTreeNode>& right) {
        return source_rows.value(left->name) < source_rows.value(right->name);
    };
    if (!std::is_sorted(children.begin(), children.end(), source_order)) {
        const QList<QPersistentModelIndex> parents{QPersistentModelIndex(IndexOf(folder))};
        emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
        std::stable_sort(children.begin(), children.end(), source_order);
        // Must come before the loop below, which takes the new row of each persistent index from
        // its node.
        Renumber(children);
        // The list is a copy, so changing indexes while looping is fine. Only direct children of
        // this folder have moved; other persistent indexes keep their rows.
        for (const QModelIndex& old_index : persistentIndexList()) {
            const ShellTreeNode* node = NodeOf(old_index);
            if (node != nullptr && node->parent == folder)
                changePersistentIndex(
                    old_index, createIndex(node->row, old_index.column(), old_index.internalPointer()));
        }
        emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
    }
}

// Finds nodes by name, not by row, because the mirror's order can lag behind the source. Entries
// not mirrored are skipped.
void ShellTreeModel::RefreshEntries(const QModelIndex& source_parent, int first, int last)
{
    const std::vector<ShellTreeNode*> folders = NodesAt(file_system_.filePath(source_parent));
    for (int row = first; row <= last; ++row) {
        const QModelIndex entry = file_system_.index(row, 0, source_parent);
        const QString name = file_system_.fileName(entry);
        for (const ShellTreeNode* folder : folders) {
            ShellTreeNode* node = folder->Child(name);
            if (node == nullptr)
                continue;
            ReadEntry(*node, entry);
            const QModelIndex index = IndexOf(node);
            emit dataChanged(index, index);
        }
    }
}

void ShellTreeModel::OnDirectoryLoaded(const QString& path)
{
    // Recorded before the sync, so entries that the sync adds inherit from the folder's state and
    // no longer from listing_tick.
    listed_folders_.insert(path);
    SyncFoldersAt(path);
    // Runs after the sync, so the handler sees the folder's full set of children. The pointers
    // gathered here are raw: a handler must not replace the roots.
    for (ShellTreeNode* node : NodesAt(path)) {
        const QModelIndex index = IndexOf(node);
        // An empty folder gains no rows, yet its hasChildren answer changes from true to false, so
        // the item is reported as changed anyway.
        emit dataChanged(index, index);
        if (listed_handler_)
            listed_handler_(node);
    }
}

QModelIndex ShellTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const ShellTreeNode* folder = NodeOf(parent);
    // An invalid parent has no node, which selects the roots.
    const auto& nodes = folder != nullptr ? folder->children : roots_;
    if (row >= static_cast<int>(nodes.size()))
        return {};
    return createIndex(row, 0, nodes[static_cast<std::size_t>(row)].get());
}

QModelIndex ShellTreeModel::parent(const QModelIndex& child) const
{
    const ShellTreeNode* node = NodeOf(child);
    if (node == nullptr || node->parent == nullptr)
        return {};
    return IndexOf(node->parent);
}

int ShellTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children. The invalid index has column -1 and passes, giving the number of
    // roots.
    if (parent.column() > 0)
        return 0;
    const ShellTreeNode* folder = NodeOf(parent);
    return static_cast<int>(folder != nullptr ? folder->children.size() : roots_.size());
}

int ShellTreeModel::columnCount(const QModelIndex& /*parent*/) const
{
    return 1;
}

bool ShellTreeModel::hasChildren(const QModelIndex& parent) const
{
    const ShellTreeNode* folder = NodeOf(parent);
    // A null node can mean the top level or an index of another model; only the former may report
    // children.
    if (folder == nullptr)
        return !parent.isValid() && !roots_.empty();
    // A folder not listed yet may hold entries; a link never shows any.
    return !folder->children.empty() || (folder->CanHaveChildren() && !ListingComplete(folder));
}

QVariant ShellTreeModel::data(const QModelIndex& index, int role) const
{
    const ShellTreeNode* node = NodeOf(index);
    if (node == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return node->name;
    case Qt::DecorationRole:
        // IconFor may add to its cache, which is why icons_ is mutable in this const method.
        return icons_.IconFor(*node);
    // The state has a role of its own. Qt::CheckStateRole falls to the default, so the standard
    // delegate draws no second check box.
    case kCheckStateRole:
        return node->state;
    case kPathRole:
        return node->path;
    default:
        return {};
    }
}

Qt::ItemFlags ShellTreeModel::flags(const QModelIndex& index) const
{
    const ShellTreeNode* node = NodeOf(index);
    if (node == nullptr)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Tells views that files and links need no expander.
    if (!node->CanHaveChildren())
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}
