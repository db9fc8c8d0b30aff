/*
 * Turns a list of folder names into a selected tree item, and a selected item back into path text
 * for the edit. SelectPath asks the model first and otherwise walks down the tree items, growing
 * or renaming one chain of provisional items for names that have no folder. Selection changes
 * reach the edit through WriteEdit, and the edit's updating flag stops the two from calling each
 * other in a loop. Init has to bind the model before any selection can succeed.
 */
#include "ui/components/store_path/path_tree_ctrl.h"

#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/components/store_path/folder_item_name.h"
#include "ui/components/store_path/folder_tree_model.h"
#include "ui/components/store_path/path_edit_ctrl.h"
#include "ui/components/store_path/path_name_validator.h"
#include "ui/components/store_path/store_path_text.h"

#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

// Label editor that refuses the characters a folder name cannot hold and
// hands the new text to the tree instead of writing it into the item.
class PathLabelDelegate : public QStyledItemDelegate
{
public:
    explicit PathLabelDelegate(CVellumPathTreeCtrl* tree) : QStyledItemDelegate(tree), tree_(tree) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setValidator(new PathNameValidator(line));
        return editor;
    }

    void setModelData(QWidget* editor, QAbstractItemModel* /*model*/, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* item = tree_->itemFromIndex(index);
        if (line != nullptr && item != nullptr)
            tree_->OnLabelEdited(item, line->text());
    }

private:
    CVellumPathTreeCtrl* tree_;
};

} // namespace

CVellumPathTreeCtrl::CVellumPathTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegate(new PathLabelDelegate(this));
    // Runs for user input and SelectItem alike, and also when the current item is deleted and Qt
    // moves on to another, so selected_ follows.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        selected_ = current;
        if (current != nullptr)
            scrollToItem(current);
        WriteEdit();
    });
    // Only a root made by Init is opened again; one that came with the model may stay collapsed.
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (created_root_ && item == RootItem())
            expandItem(item);
    });
}

CVellumPathTreeCtrl::~CVellumPathTreeCtrl() = default;

void CVellumPathTreeCtrl::ShowImages(QTreeWidgetItem* item, int image, int selected_image) const
{
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selected_image);
    if (images_ == nullptr)
        return;
    QIcon icon;
    icon.addPixmap(images_->Image(image), QIcon::Normal);
    icon.addPixmap(images_->Image(selected_image), QIcon::Selected);
    item->setIcon(0, icon);
}

void CVellumPathTreeCtrl::ShowFolderImagesBelow(QTreeWidgetItem* item) const
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (!child->data(0, kImageRole).isValid())
            ShowImages(child, kFolderImage, kOpenFolderImage);
        ShowFolderImagesBelow(child);
    }
}

bool CVellumPathTreeCtrl::Init(CVellumPathEditCtrl* edit, FolderTreeModel* root, const QStringList& names,
                               bool rebuild)
{
    if (edit_ != nullptr && model_ != nullptr && provisional_ != nullptr && selected_ != nullptr)
        return false;
    if (edit == nullptr || root == nullptr)
        return false;
    edit_ = edit;
    model_ = root;
    // Must come before the first ShowImages: without a list that stores the indexes but sets no
    // icon, and ShowFolderImagesBelow later skips items that have an index.
    if (images_ == nullptr) {
        own_images_ = std::make_unique<VellumcrestImageList>(1);
        images_ = own_images_.get();
    }
    if (model_->TreeItem() == nullptr) {
        auto* item = new QTreeWidgetItem(this, QStringList(QStringLiteral("Documents")));
        ShowImages(item, kRootImage, kRootImage);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        model_->SetTreeItem(item);
        created_root_ = true;
    }
    if (rebuild && !model_->RebuildTreeItems())
        return false;
    ShowFolderImagesBelow(RootItem());
    if (created_root_)
        expandItem(RootItem());
    if (!SelectPath(names))
        return false;
    if (edit_->Tree() == nullptr) {
        WriteEdit();
        edit_->BindTree(this);
    }
    return true;
}

QTreeWidgetItem* CVellumPathTreeCtrl::RootItem() const
{
    return model_ != nullptr ? model_->TreeItem() : nullptr;
}

bool CVellumPathTreeCtrl::SelectPathText(const QString& text)
{
    const std::optional<QStringList> names = SplitStorePath(text);
    return names.has_value() && SelectPath(*names);
}

bool CVellumPathTreeCtrl::SelectPath(const QStringList& names)
{
    if (model_ == nullptr || RootItem() == nullptr)
        return false;
    // With only folder A in the model and the tree, the names A, B, C find A, start the branch at
    // B and add C below it; shortening them to A, B finds B again and deletes C.
    QTreeWidgetItem* item = model_->FindPath(names);
    if (item == nullptr) {
        item = RootItem();
        for (const QString& name : names) {
            item = FindOrAddChild(item, name);
            if (item == nullptr)
                return false;
        }
        // The branch ends at the last name typed.
        if (InProvisionalBranch(item))
            delete item->child(0);
        else
            DeleteProvisionalBranch();
    }
    // The root stands for the empty path, so no item stays current and GetSelectedPath gives no
    // names.
    if (item == RootItem()) {
        DeleteProvisionalBranch();
        SelectItem(nullptr);
        return true;
    }
    if (!InProvisionalBranch(item))
        DeleteProvisionalBranch();
    // Comes after the deletion, which may have moved the current item and selected_ elsewhere.
    SelectItem(item);
    return true;
}

QStringList CVellumPathTreeCtrl::GetSelectedPath() const
{
    return PathOf(selected_);
}

QStringList CVellumPathTreeCtrl::PathOf(const QTreeWidgetItem* item) const
{
    // Climbing stops below the root, so its label is not part of the path, and names shown cut are
    // read whole.
    QStringList names;
    const QTreeWidgetItem* root = RootItem();
    for (; item != nullptr && item != root; item = item->parent())
        names.prepend(FolderNameOf(*item));
    return names;
}

bool CVellumPathTreeCtrl::InProvisionalBranch(const QTreeWidgetItem* item) const
{
    if (provisional_ == nullptr || item == nullptr || item == RootItem())
        return false;
    for (; item != nullptr; item = item->parent()) {
        if (item == provisional_)
            return true;
    }
    return false;
}

QTreeWidgetItem* CVellumPathTreeCtrl::FindOrAddChild(QTreeWidgetItem* parent, const QString& name)
{
    if (parent == nullptr)
        return nullptr;
    for (int i = 0; i < parent->childCount(); ++i) {
        if (EqualFolderNames(FolderNameOf(*parent->child(i)), name))
            return parent->child(i);
    }
    const bool provisional_is_child =
        provisional_ != nullptr &&
        (provisional_->parent() == parent || (parent == RootItem() && provisional_->parent() == nullptr));
    // While the user types, the same item is renamed, for example from Ne to New, instead of being
    // rebuilt for each letter.
    if (provisional_is_child) {
        ShowFolderName(*provisional_, name);
        return provisional_;
    }
    // The branch is a chain with at most one child per item, so a deeper name renames child 0
    // instead of adding a sibling, and SelectPath can cut off the tail by deleting child 0.
    if (InProvisionalBranch(parent)) {
        if (parent->childCount() > 0) {
            ShowFolderName(*parent->child(0), name);
            return parent->child(0);
        }
        return NewFolderItem(parent, name);
    }
    DeleteProvisionalBranch();
    provisional_ = NewFolderItem(parent, name);
    return provisional_;
}

QTreeWidgetItem* CVellumPathTreeCtrl::NewFolderItem(QTreeWidgetItem* parent, const QString& name)
{
    auto* item = new QTreeWidgetItem(parent);
    ShowFolderName(*item, name);
    ShowImages(item, kFolderImage, kOpenFolderImage);
    expandItem(parent);
    return item;
}

void CVellumPathTreeCtrl::DeleteProvisionalBranch()
{
    if (provisional_ == nullptr)
        return;
    QTreeWidgetItem* branch = provisional_;
    // Cleared first, because deleting the current item can run the currentItemChanged handler
    // while the branch is going.
    provisional_ = nullptr;
    delete branch;
    // The old value may have pointed into the deleted branch.
    selected_ = currentItem();
}

void CVellumPathTreeCtrl::SelectItem(QTreeWidgetItem* item)
{
    setCurrentItem(item);
    if (item == nullptr)
        clearSelection();
    else
        scrollToItem(item);
    selected_ = item;
}

void CVellumPathTreeCtrl::WriteEdit()
{
    // While the user is typing, writing back would drop a separator just typed at the end, since
    // the text is joined from the names alone.
    if (edit_ == nullptr || edit_->IsUpdating())
        return;
    edit_->SetUpdating(true);
    const QString text = GetSelectedPath().join(QChar(kStorePathSeparator));
    edit_->setText(text);
    edit_->setCursorPosition(static_cast<int>(text.size()));
    edit_->SetUpdating(false);
}

// Editing Old below Work to New selects the path Work, New: an existing New is picked, otherwise a
// provisional item shows the name, and a real folder Old keeps its label.
void CVellumPathTreeCtrl::OnLabelEdited(QTreeWidgetItem* item, const QString& text)
{
    const QString name = text.trimmed();
    if (item == nullptr || name.isEmpty() || (created_root_ && item == RootItem()) || item == RootItem())
        return;
    if (!SplitStorePath(name).has_value() || name.contains(kStorePathSeparator))
        return;
    selected_ = item;
    // The root was ruled out above, so there is at least one name for last() to replace.
    QStringList names = PathOf(item);
    names.last() = name;
    SelectPath(names);
    // Needed when SelectPath renames the provisional item that is already current: the current
    // item does not change then, so the handler does not write the edit.
    WriteEdit();
}
