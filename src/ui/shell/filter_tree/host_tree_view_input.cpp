// What the user does with the filter tree: choosing, keys on the group
// items, renaming folders, dragging folders, drops and the folder menu.
#include "ui/components/menus/menu_resources.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/store_path/path_name_validator.h"
#include "ui/shell/filter_tree/client_window_probe.h"
#include "ui/shell/filter_tree/filter_tree_host.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace vc::shell {

namespace {

// Marks a drag as a folder drag. The format alone is not enough for this view to take it:
// dragging_ must be set too.
constexpr const char* kFolderMimeType = "application/x-vellumcrest-folder";

// Folder names are typed without the characters a name cannot hold; the new
// text goes to the view, never into the item.
class FolderLabelDelegate : public QStyledItemDelegate
{
public:
    // The view is the delegate's parent and deletes it, so view_ stays valid as long as the
    // delegate lives.
    explicit FolderLabelDelegate(CHostTreeView* view) : QStyledItemDelegate(view), view_(view) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The validator belongs to the line edit and goes away with it. An editor of another type
        // is returned without one.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setValidator(new PathNameValidator(line));
        return editor;
    }

    // The move runs once the editor is closed: it may take the edited item
    // away, which must not happen while the view is still committing it.
    void setModelData(QWidget* editor, QAbstractItemModel* /*model*/, const QModelIndex& index) const override
    {
        const auto* line = qobject_cast<QLineEdit*>(editor);
        if (line == nullptr)
            return;
        // The queued call may run after the row has been removed. A persistent index then turns
        // invalid and the rename is dropped, where a plain item pointer would dangle. The text is
        // copied because the editor may be gone by then.
        const QPersistentModelIndex edited(index);
        QMetaObject::invokeMethod(
            view_,
            [view = view_, edited, text = line->text()] {
                if (QTreeWidgetItem* item = edited.isValid() ? view->itemFromIndex(edited) : nullptr)
                    view->OnEndLabelEdit(item, text);
            },
            Qt::QueuedConnection);
    }

private:
    CHostTreeView* view_;
};

// The commands sit inside an outer "Folder" popup because ShowFolderMenu opens the submenu of the
// first entry. The numbers are the command ids that reach the command owner, so they must match
// the ones it handles.
MenuDescription FolderMenuItems()
{
    return {MenuPopup(QStringLiteral("Folder"),
                      {
                          MenuCommand(QStringLiteral("&Work with Latest Version"), 32802),
                          MenuSeparator(),
                          MenuCommand(QStringLiteral("&New Folder..."), 32778),
                          MenuSeparator(),
                          MenuCommand(QStringLiteral("&Move..."), 32776),
                          MenuCommand(QStringLiteral("Cop&y..."), 32889),
                          MenuSeparator(),
                          MenuCommand(QStringLiteral("&Delete"), 32852),
                          MenuSeparator(),
                          MenuCommand(QStringLiteral("Check &Out"), 32790),
                          MenuCommand(QStringLiteral("Check &In"), 32791),
                          MenuCommand(QStringLiteral("&Undo Check Out"), 32787),
                          MenuSeparator(),
                          MenuCommand(QStringLiteral("S&end Email Notification..."), 32815),
                          MenuSeparator(),
                          MenuCommand(QStringLiteral("Down&load"), 32809),
                          MenuSeparator(),
                          MenuCommand(QStringLiteral("Ex&plore Work Folder"), 32871),
                          MenuCommand(QStringLiteral("De&tect New Work Files..."), 32849),
                          MenuCommand(QStringLiteral("&Clear Work Files"), 32850),
                          MenuSeparator(),
                          MenuCommand(QStringLiteral("&Sharing..."), 32822),
                          MenuSeparator(),
                          MenuCommand(QStringLiteral("&Flag..."), 32839),
                          MenuCommand(QStringLiteral("Mar&k as Read"), 32805),
                          MenuSeparator(),
                          MenuPopup(QStringLiteral("More"),
                                    {
                                        MenuCommand(QStringLiteral("&Remove Local Copy"), 32867),
                                        MenuSeparator(),
                                        MenuCommand(QStringLiteral("E&xport..."), 32807),
                                        MenuCommand(QStringLiteral("Export to O&ffice..."), 32777),
                                        MenuCommand(QStringLiteral("&Archive..."), 32808),
                                        MenuCommand(QStringLiteral("Ema&il..."), 32781),
                                    }),
                      })};
}

} // namespace

CHostTreeView::CHostTreeView(FilterTreeHost& host, const ClientWindowProbe& probe, QWidget* command_owner,
                             QWidget* parent)
    : QTreeWidget(parent), host_(host), probe_(probe), command_owner_(command_owner), folder_tree_(this)
{
    setItemDelegate(new FolderLabelDelegate(this));
    // Connected before any item exists, so every selection change passes through
    // OnSelectionChanged and its quiet flag.
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CHostTreeView::OnSelectionChanged);
    // The signal comes after the collapse, so the root is opened again at once.
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr && item == root_item_)
            expandItem(item);
    });
}

// Turns a selection into a filter for the host. An emptied selection is not reported, so the host
// keeps its filter when items are cleared.
void CHostTreeView::OnSelectionChanged()
{
    QTreeWidgetItem* item = SelectedItem();
    if (item == nullptr)
        return;
    // Stands before the quiet test, so selections made by SetFilter are scrolled into view too.
    scrollToItem(item);
    if (selecting_quietly_)
        return;
    const std::int32_t data = ItemData(item);
    if (data == kGroupItemData)
        return;
    // Folder items all carry 0, so a folder's filter id has to be looked up by its path; a fixed
    // filter's item data is the id itself.
    host_.SetFilter(data == kFolderItemData ? GetPathID(GetItemPath(item))
                                            : static_cast<std::uint32_t>(data));
}

// A press on a group must not touch the selection. The usual command would replace it, and since a
// group cannot be selected, the chosen filter would lose its mark.
QItemSelectionModel::SelectionFlags CHostTreeView::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const
{
    if (IsGroupItem(itemFromIndex(index)))
        return QItemSelectionModel::NoUpdate;
    return QTreeWidget::selectionCommand(index, event);
}

// Lets the up and down keys step over group items. Qt's answer stands unless it is a group; then
// the neighbour beyond the group in the same direction is taken. Other keys that land on a group
// keep Qt's answer, and selectionCommand leaves the selection alone.
QModelIndex CHostTreeView::moveCursor(CursorAction cursor_action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTreeWidget::moveCursor(cursor_action, modifiers);
    QTreeWidgetItem* group = itemFromIndex(next);
    if (!IsGroupItem(group))
        return next;
    if (cursor_action == MoveDown) {
        // Below an empty group the cursor stays where it is.
        if (group->childCount() == 0)
            return currentIndex();
        expandItem(group);
        return indexFromItem(group->child(0));
    }
    // Take two filters at 0 and 1 under the root, Messages at 2 and Documents at 3. Going up from
    // the first document filter hits Documents, and position 2 leads to the last child of
    // Messages. Going up from the first message filter hits Messages, and position 1 is the filter
    // itself.
    if (cursor_action == MoveUp) {
        QTreeWidgetItem* parent = group->parent();
        const int position = parent != nullptr ? parent->indexOfChild(group) : indexOfTopLevelItem(group);
        QTreeWidgetItem* previous = position <= 0       ? nullptr
                                    : parent != nullptr ? parent->child(position - 1)
                                                        : topLevelItem(position - 1);
        // There is nothing above the root's first filter: the step up hits the root at position 0,
        // and the cursor stays.
        if (previous == nullptr || previous == root_item_)
            return currentIndex();
        if (previous->childCount() > 0) {
            expandItem(previous);
            previous = previous->child(previous->childCount() - 1);
        }
        return indexFromItem(previous);
    }
    return next;
}

// Asks the host to move the folder's documents; nothing is written to the item here. An empty or
// unchanged name ends the edit without a move. The comparison heeds letter case, so changing
// "plans" to "Plans" is a move.
void CHostTreeView::OnEndLabelEdit(QTreeWidgetItem* item, const QString& text)
{
    if (item == nullptr || ItemData(item) != kFolderItemData || IsGroupItem(item))
        return;
    const QString name = text.trimmed();
    if (name.isEmpty())
        return;
    const QStringList old_path = GetItemPath(item);
    if (old_path.isEmpty() || old_path.last() == name)
        return;
    QStringList new_path = old_path;
    new_path.last() = name;
    // The destination comes first: renaming B in A/B to C passes A/C, then A/B.
    host_.MoveFolderToFolder(new_path, old_path);
}

// The description is registered by the first call and found by later ones. The caller owns the
// menu.
std::unique_ptr<OwMenu> CHostTreeView::MakeFolderMenu() const
{
    if (FindMenuDescription(kFolderMenu) == nullptr)
        RegisterMenu(kFolderMenu, FolderMenuItems());
    auto menu = std::make_unique<OwMenu>();
    menu->LoadMenu(kFolderMenu);
    // The main window registers its toolbar's strip; without one (a tree on
    // its own) the items show no pictures.
    menu->LoadToolbar(kFolderMenuToolbar);
    return menu;
}

void CHostTreeView::ShowFolderMenu(const QPoint& screen_point)
{
    const std::unique_ptr<OwMenu> menu = MakeFolderMenu();
    if (menu->actions().isEmpty())
        return;
    // The loaded menu is only the holder; the popup to show hangs on its first action. The holder
    // owns it, so it must live until this method returns.
    auto* popup = qobject_cast<OwMenu*>(menu->actions().first()->menu());
    if (popup != nullptr)
        popup->TrackPopupMenu(screen_point, command_owner_.data());
}

// Opens the menu for the selected folder when asked by key, and for the folder under the pointer
// when asked by mouse. Groups and fixed filters get no menu.
void CHostTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = nullptr;
    QPoint screen_point;
    if (event->reason() == QContextMenuEvent::Keyboard) {
        item = SelectedItem();
        if (item == nullptr) {
            QTreeWidget::contextMenuEvent(event);
            return;
        }
        const QRect label = visualItemRect(item);
        const int half = label.height() / 2;
        // A label at (40, 100) with a height of 20 gives the point (50, 110). When the label's
        // corner is scrolled out of sight, the point lies one indentation in and halfway down the
        // viewport.
        const QPoint local = viewport()->rect().contains(label.topLeft())
                                 ? label.topLeft() + QPoint(half, half)
                                 : QPoint(indentation(), viewport()->height() / 2);
        screen_point = viewport()->mapToGlobal(local);
    } else {
        item = itemAt(event->pos());
        if (item == nullptr)
            return;
        // The clicked folder becomes current first, so the menu's commands meet it as the selected
        // one.
        setCurrentItem(item);
        screen_point = event->globalPos();
    }
    if (ItemData(item) != kFolderItemData || IsGroupItem(item))
        return;
    ShowFolderMenu(screen_point);
}

// Sizes the scroll zones of a drag. The font height stands in while the tree has no item to
// measure, so the zones do not shrink to nothing.
int CHostTreeView::ItemHeight() const
{
    const QTreeWidgetItem* first = topLevelItem(0);
    const int height = first != nullptr ? visualItemRect(first).height() : 0;
    return height > 0 ? height : fontMetrics().height();
}

// Climbs from the item to the top and stops at the dragged folder. A folder can thus not be
// dropped on itself or on one of its sub-folders.
bool CHostTreeView::InDraggedSubtree(const QTreeWidgetItem* item) const
{
    if (drag_item_ == nullptr)
        return false;
    for (; item != nullptr; item = item->parent()) {
        if (item == drag_item_)
            return true;
    }
    return false;
}

// The one test for drop targets, shared by hovering, highlighting and dropping, so they agree on
// what accepts a folder.
QTreeWidgetItem* CHostTreeView::AcceptingFolderAt(const QPoint& screen_point) const
{
    const QPoint local = viewport()->mapFromGlobal(screen_point);
    QTreeWidgetItem* item = itemAt(local);
    // itemAt answers for the whole row; the rectangle leaves out the indentation to the left of
    // the item.
    if (item == nullptr || !visualItemRect(item).contains(local))
        return nullptr;
    // Item data 0 alone does not prove a folder, since an item without data reads as 0 too.
    if (item == invisibleRootItem() || ItemData(item) != kFolderItemData || IsGroupItem(item))
        return nullptr;
    if (InDraggedSubtree(item))
        return nullptr;
    return item;
}

// Moves the colours from the old target to the new one; null just removes them. The old item is
// written to, so whoever deletes a highlighted item must clear drop_highlight_ first.
void CHostTreeView::SetDropHighlight(QTreeWidgetItem* item)
{
    if (drop_highlight_ == item)
        return;
    if (drop_highlight_ != nullptr) {
        // An empty value removes the override, and the item gets the view's normal colours back.
        drop_highlight_->setData(0, Qt::BackgroundRole, QVariant());
        drop_highlight_->setData(0, Qt::ForegroundRole, QVariant());
    }
    drop_highlight_ = item;
    if (item != nullptr) {
        item->setBackground(0, palette().brush(QPalette::Highlight));
        item->setForeground(0, palette().brush(QPalette::HighlightedText));
    }
}

bool CHostTreeView::IsOverDropFolder(const QPoint& screen_point) const
{
    return AcceptingFolderAt(screen_point) != nullptr;
}

// Answers whether OnDragScroll has work to do: the point is in a scroll zone, or the highlight
// would change.
bool CHostTreeView::OnDragOver(const QPoint& screen_point)
{
    const QPoint local = viewport()->mapFromGlobal(screen_point);
    const int zone = ItemHeight();
    // With a zone of 20 and a viewport 400 high, y from 0 to 19 and from 380 to 399 counts as a
    // scroll zone.
    if (local.y() < zone || local.y() >= viewport()->height() - zone)
        return true;
    // Each move outside the scroll zones stops the timer and may start it afresh, so it runs its
    // full time only after the last such move.
    expand_timer_.stop();
    const QTreeWidgetItem* under = itemAt(local);
    if (under != nullptr && under->childCount() > 0 && !under->isExpanded())
        expand_timer_.start(kExpandTimerMilliseconds, this);
    // The fallback must be the same as in OnDragScroll, or this would report a change on every
    // move.
    QTreeWidgetItem* target = AcceptingFolderAt(screen_point);
    if (target == nullptr)
        target = SelectedItem();
    return target != drop_highlight_;
}

// Scrolls one step per call when the point is in a zone, then sets the highlight. True means that
// an accepting folder lies under the point.
bool CHostTreeView::OnDragScroll(const QPoint& screen_point)
{
    const QPoint local = viewport()->mapFromGlobal(screen_point);
    const int zone = ItemHeight();
    if (local.y() >= viewport()->height() - zone)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (local.y() < zone)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // Looked up after the scrolling, because another item may lie under the point by then.
    if (QTreeWidgetItem* target = AcceptingFolderAt(screen_point)) {
        SetDropHighlight(target);
        return true;
    }
    SetDropHighlight(SelectedItem());
    return false;
}

// Gives the path of the folder under the point. The path is left untouched when the answer is
// false, and the highlight stays on after a hit.
bool CHostTreeView::OnDrop(const QPoint& screen_point, QStringList& path)
{
    QTreeWidgetItem* target = AcceptingFolderAt(screen_point);
    if (target == nullptr)
        return false;
    SetDropHighlight(target);
    path = GetItemPath(target);
    return true;
}

// Makes the folder current as well, so the host hears of it as the chosen filter. drag_item_ and
// dragging_ are set together here and reset together in EndFolderDrag.
bool CHostTreeView::BeginFolderDrag(QTreeWidgetItem* item)
{
    if (dragging_ || item == nullptr || ItemData(item) != kFolderItemData || IsGroupItem(item))
        return false;
    setFocus();
    setCurrentItem(item);
    drag_item_ = item;
    dragging_ = true;
    return true;
}

bool CHostTreeView::DropFolderAt(const QPoint& screen_point)
{
    if (!dragging_)
        return false;
    // Target and dragged path are taken while the drag is still on: EndFolderDrag clears
    // drag_item_, and without it the dragged folder's own subtree would count as a target.
    QTreeWidgetItem* target = AcceptingFolderAt(screen_point);
    const QStringList dragged = GetItemPath(drag_item_);
    if (target != nullptr && !dragged.isEmpty()) {
        // The folder keeps its name below the target: A/B dropped on C goes to C/B.
        const QStringList destination = GetItemPath(target) + QStringList(dragged.last());
        // The drag ends before the host is called, because the move may take away the items that
        // the drag state points to.
        EndFolderDrag();
        host_.MoveFolderToFolder(destination, dragged);
        return true;
    }
    const bool over_client = target == nullptr && probe_.IsClientWindowAtPoint(screen_point);
    EndFolderDrag();
    if (over_client)
        host_.OnDropDocumentsOnWindow(screen_point);
    return false;
}

// Can be called without a drag. AddAllFilters and ClearTree rely on that to let go of item
// pointers before they delete the items.
void CHostTreeView::EndFolderDrag()
{
    dragging_ = false;
    drag_item_ = nullptr;
    expand_timer_.stop();
    SetDropHighlight(nullptr);
}

// Runs the platform's drag for the current item. BeginFolderDrag refuses groups and fixed filters,
// so those start no drag.
void CHostTreeView::startDrag(Qt::DropActions /*supported_actions*/)
{
    QTreeWidgetItem* item = currentItem();
    if (!BeginFolderDrag(item))
        return;
    auto* data = new QMimeData;
    // Folder B in A travels as the text A\B. The drop handlers here do not read it; they work from
    // drag_item_.
    data->setData(QString::fromLatin1(kFolderMimeType), GetItemPath(item).join(QChar(u'\\')).toUtf8());
    QDrag drag(this);
    drag.setMimeData(data);
    const QPixmap image = item->icon(0).pixmap(16, 16);
    if (!image.isNull()) {
        drag.setPixmap(image);
        // The pointer holds the image at the middle of its left edge, at (0, 8) for an image 16
        // high.
        drag.setHotSpot(QPoint(0, image.height() / 2));
    }
    // Returns only when the drag is over; dropEvent may have run in the meantime.
    drag.exec(Qt::MoveAction);
    // A drop inside the tree has ended the drag already; a drop elsewhere
    // may still be over another running client.
    if (dragging_)
        DropFolderAt(QCursor::pos());
}

void CHostTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // Both tests count: the format tells a folder drag from others, and dragging_ ties it to this
    // view, so a folder from another window's tree is refused.
    if (dragging_ && event->mimeData()->hasFormat(QString::fromLatin1(kFolderMimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CHostTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!dragging_) {
        event->ignore();
        return;
    }
    const QPoint screen_point = viewport()->mapToGlobal(event->position().toPoint());
    // OnDragOver comes first because it also handles the expand timer; scrolling and highlighting
    // follow only when it asks for them.
    if (OnDragOver(screen_point))
        OnDragScroll(screen_point);
    // Tested again after a possible scroll, so the cursor shows what a drop at this moment would
    // meet.
    if (IsOverDropFolder(screen_point))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Only the timer and the colours go. dragging_ stays set, so startDrag can still offer the folder
// to another client once the button is released.
void CHostTreeView::dragLeaveEvent(QDragLeaveEvent* event)
{
    expand_timer_.stop();
    SetDropHighlight(nullptr);
    event->accept();
}

void CHostTreeView::dropEvent(QDropEvent* event)
{
    const QPoint screen_point = viewport()->mapToGlobal(event->position().toPoint());
    // DropFolderAt ends the drag whatever it answers, so startDrag does not handle the same drop a
    // second time.
    if (dragging_ && DropFolderAt(screen_point))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CHostTreeView::timerEvent(QTimerEvent* event)
{
    // The base class runs timers of its own on this object, so foreign ids must be passed on.
    if (event->timerId() != expand_timer_.timerId()) {
        QTreeWidget::timerEvent(event);
        return;
    }
    // A QBasicTimer repeats until it is stopped; stopping it here makes it fire once.
    expand_timer_.stop();
    if (drop_highlight_ != nullptr)
        expandItem(drop_highlight_);
}

// During a drag keys are swallowed, so the base class cannot move the current item or open an
// editor. Escape resets the drag state without a move.
void CHostTreeView::keyPressEvent(QKeyEvent* event)
{
    if (!dragging_) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Escape)
        EndFolderDrag();
    event->accept();
}

} // namespace vc::shell
