/*
 * Connects the view to its model and turns input into ticks. Expanding an item, by the user or
 * from InitRoot, emits a signal that marks the node as expanded and requests its listing; when the
 * model reports the folder as listed, the ticking rules run on it. Space and mouse releases on a
 * check box both end in ToggleItemCheckbox. InitRoot has to run before the roots can be used.
 */
#include "ui/components/shell_tree/shell_tree_ctrl.h"

#include "ui/components/ports/wait_cursor.h"
#include "ui/components/shell_tree/check_state_images.h"
#include "ui/components/shell_tree/shell_tree_item_delegate.h"
#include "ui/components/shell_tree/shell_tree_model.h"
#include "ui/components/shell_tree/shell_tree_paths.h"

#include <QKeyEvent>
#include <QMouseEvent>

CShellTreeCtrl::CShellTreeCtrl(QWidget* parent) : QTreeView(parent), model_(new ShellTreeModel(this))
{
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new ShellTreeItemDelegate(this));
    setModel(model_);
    model_->SetListedHandler([this](ShellTreeNode* folder) { OnFolderListed(folder); });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& item) {
        // The node keeps this state because the icon code reads it to pick the open folder
        // picture.
        if (ShellTreeNode* node = model_->NodeOf(item))
            model_->SetExpanded(node, true);
        PopulateItem(item);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& item) {
        if (ShellTreeNode* node = model_->NodeOf(item))
            model_->SetExpanded(node, false);
    });
}

// The handler captures this widget, and the model, made as its child, is deleted only after this
// class's part is gone. Clearing the handler keeps a late listing from calling into it.
CShellTreeCtrl::~CShellTreeCtrl()
{
    model_->SetListedHandler({});
}

void CShellTreeCtrl::InitRoot(const QString& home_path, const QString& computer_path)
{
    model_->SetRoots(NormalShellTreePath(computer_path), QStringLiteral("Computer"),
                     NormalShellTreePath(home_path), QStringLiteral("Home"));
    const QModelIndex computer = RootItem(kComputerRoot);
    // Emits expanded, so this also starts the first listing.
    expand(computer);
    setCurrentIndex(computer);
}

// Safe to repeat: a node whose listing was requested is passed over, even while the entries are
// still on their way.
void CShellTreeCtrl::PopulateItem(const QModelIndex& item)
{
    ShellTreeNode* node = model_->NodeOf(item);
    if (node == nullptr || !node->CanHaveChildren() || node->listing_requested)
        return;
    const WaitCursor wait;
    model_->RequestListing(node);
}

QModelIndex CShellTreeCtrl::RootItem(int root) const
{
    return model_->IndexOf(model_->Root(root));
}

// Goes down one loaded child at a time, for /home/u from / to /home to /home/u, and requests no
// listing. If a step is missing, node becomes null and the index is invalid.
QModelIndex CShellTreeCtrl::FindItem(int root, const QString& path) const
{
    const QString target = NormalShellTreePath(path);
    const ShellTreeNode* node = model_->Root(root);
    while (node != nullptr && node->path != target)
        node = model_->ChildOnPath(node, target);
    return model_->IndexOf(node);
}

// 0 lies outside the four check states and means there is no such item.
int CShellTreeCtrl::CheckState(const QModelIndex& item) const
{
    const ShellTreeNode* node = model_->NodeOf(item);
    return node != nullptr ? node->state : 0;
}

bool CShellTreeCtrl::IsListed(const QModelIndex& item) const
{
    const ShellTreeNode* node = model_->NodeOf(item);
    return node != nullptr && model_->ListingComplete(node);
}

QRect CShellTreeCtrl::CheckBoxArea(const QModelIndex& item) const
{
    return CheckBoxRect(visualRect(item));
}

void CShellTreeCtrl::keyReleaseEvent(QKeyEvent* event)
{
    // A held key repeats its releases; ignoring those makes one press one toggle.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && currentIndex().isValid()) {
        ToggleItemCheckbox(currentIndex());
        event->accept();
        return;
    }
    QTreeView::keyReleaseEvent(event);
}

void CShellTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class still gets the event after a toggle, so its own handling goes on.
    if (event->button() == Qt::LeftButton) {
        const QPoint position = event->position().toPoint();
        const QModelIndex item = indexAt(position);
        if (item.isValid() && CheckBoxArea(item).contains(position))
            ToggleItemCheckbox(item);
    }
    QTreeView::mouseReleaseEvent(event);
}

void CShellTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click on a check box toggles it again; it does not open the folder.
    const QPoint position = event->position().toPoint();
    const QModelIndex item = indexAt(position);
    // Only keeps the base class from acting on the double click; the toggle comes from the mouse
    // release that follows.
    if (event->button() == Qt::LeftButton && item.isValid() && CheckBoxArea(item).contains(position)) {
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}
