/*
 * Holds a hierarchy of named folders and mirrors it as tree widget items. Folders are added first;
 * once a folder is bound to an item, rebuilding creates items for everything below it, and a path
 * lookup then leads from names to items. Folders own their child folders, while items belong to
 * their parent items.
 */
#pragma once
// A small in-memory folder model for the path tree: named folders with
// children, each bound to the tree item that shows it.
#include "ui/components/store_path/folder_tree_model.h"
#include "ui/components/store_path/store_path_text.h"

#include <QTreeWidget>

#include <memory>
#include <vector>

class TestFolder : public FolderTreeModel
{
public:
    explicit TestFolder(QString name = {}) : name_(std::move(name)) {}

    TestFolder& Add(const QString& name)
    {
        // Each child is allocated separately, so the returned reference stays valid when more
        // siblings are added.
        children_.push_back(std::make_unique<TestFolder>(name));
        return *children_.back();
    }

    QString Name() const { return name_; }
    QTreeWidgetItem* TreeItem() const override { return item_; }
    QTreeWidget* Tree() const override { return item_ != nullptr ? item_->treeWidget() : nullptr; }
    void SetTreeItem(QTreeWidgetItem* item) override
    {
        // Binding takes over the item's label as the folder's name; unbinding with null keeps the
        // last name.
        item_ = item;
        if (item != nullptr)
            name_ = item->text(0);
    }

    bool RebuildTreeItems() override
    {
        if (item_ == nullptr)
            return false;
        for (const auto& child : children_)
            delete child->item_;
        for (const auto& child : children_) {
            auto* item = new QTreeWidgetItem(item_, QStringList(child->name_));
            // Tree widget items are not editable by default, and renaming in place needs this
            // flag.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            // The child must be bound before the recursion, which returns false for a folder
            // without an item.
            child->SetTreeItem(item);
            if (!child->RebuildTreeItems())
                return false;
        }
        return true;
    }

    QTreeWidgetItem* FindPath(const QStringList& names) const override
    {
        // An empty list of names yields this folder's own item; a name without a match yields
        // null.
        const TestFolder* node = this;
        for (const QString& name : names) {
            const TestFolder* next = nullptr;
            for (const auto& child : node->children_) {
                if (EqualFolderNames(child->name_, name))
                    next = child.get();
            }
            if (next == nullptr)
                return nullptr;
            node = next;
        }
        return node->item_;
    }

private:
    QString name_;
    QTreeWidgetItem* item_ = nullptr;
    std::vector<std::unique_ptr<TestFolder>> children_;
};
