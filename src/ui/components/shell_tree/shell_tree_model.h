#pragma once
// The items of the folder tree: two roots (the file system and the home
// folder) over one QFileSystemModel, mirrored item by item so that every item
// carries its own check state - the same folder under both roots is two
// items with states of their own. The file-system model lists folders on its
// worker thread; the mirror follows its rows as they are inserted, removed
// and sorted, and keeps the state of every entry it already has. Hidden
// entries and entries that are neither files, folders nor links to them are
// left out, as the file-system model's default filter leaves them out; an
// entry brought in by its path (BringChild) is shown even when hidden.
//
// The mirror knows nothing of ticking rules: it gives a new entry the state
// its folder passes on and tells its owner when a folder's listing is done.
#include "ui/components/shell_tree/shell_tree_icons.h"
#include "ui/components/shell_tree/shell_tree_node.h"

#include <QAbstractItemModel>
#include <QFileSystemModel>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

class ShellTreeModel : public QAbstractItemModel
{
public:
    static constexpr int kCheckStateRole = Qt::UserRole + 1;
    static constexpr int kPathRole = Qt::UserRole + 2;

    explicit ShellTreeModel(QObject* parent = nullptr);
    ~ShellTreeModel() override;

    // Replaces the roots: the folder at computer_path shown as computer_text
    // first, the folder at home_path shown as home_text second; both in state 4.
    void SetRoots(const QString& computer_path, const QString& computer_text, const QString& home_path,
                  const QString& home_text);
    int RootCount() const { return static_cast<int>(roots_.size()); }
    ShellTreeNode* Root(int number) const;

    ShellTreeNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const ShellTreeNode* node) const;
    // The loaded child of folder on the way to path (the child at path
    // itself, or the folder below which path lies); null when there is none.
    ShellTreeNode* ChildOnPath(const ShellTreeNode* folder, const QString& path) const;

    // Sets the state the item shows (no rule applied).
    void SetState(ShellTreeNode* node, int state);
    void SetExpanded(ShellTreeNode* node, bool expanded);
    // Re-reads whether the entry still exists and can be read.
    bool StillReadable(const ShellTreeNode* node) const;

    // Asks the worker for the folder's contents once; the entries arrive later.
    void RequestListing(ShellTreeNode* folder);
    // Brings the entry at path, a direct child of the folder, into the tree
    // now; null when the file system has no such entry.
    ShellTreeNode* BringChild(ShellTreeNode* folder, const QString& path);
    // True once the worker has listed the folder completely.
    bool ListingComplete(const ShellTreeNode* folder) const;

    // Called for every item of a folder whose listing the worker finished.
    void SetListedHandler(std::function<void(ShellTreeNode*)> handler)
    {
        listed_handler_ = std::move(handler);
    }

    QFileSystemModel& FileSystem() { return file_system_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void SyncChildren(ShellTreeNode* folder);
    void AddRows(const QModelIndex& source_parent, int first, int last);
    void AppendChildren(ShellTreeNode* folder, std::vector<std::unique_ptr<ShellTreeNode>> added);
    void RemoveChildren(ShellTreeNode* folder, int first, int last);
    void SyncFoldersAt(const QString& path);
    void SyncBelow(ShellTreeNode* node);
    void RefreshEntries(const QModelIndex& source_parent, int first, int last);
    void OnDirectoryLoaded(const QString& path);
    std::vector<ShellTreeNode*> NodesAt(const QString& path) const;
    std::unique_ptr<ShellTreeNode> NewChild(ShellTreeNode* folder, const QModelIndex& source) const;
    void ReadEntry(ShellTreeNode& node, const QModelIndex& source) const;
    int InheritedState(const ShellTreeNode* folder) const;

    QFileSystemModel file_system_;
    std::vector<std::unique_ptr<ShellTreeNode>> roots_;
    QSet<QString> listed_folders_;
    std::function<void(ShellTreeNode*)> listed_handler_;
    mutable ShellTreeIcons icons_;
};
