// Keyboard, mouse, drag and drop, the context menus, commands and the
// column widths that follow the control's width.
#include "ui/components/users_tree/users_tree_ctrl.h"

#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/column_headings.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

using namespace users_tree;

const QString CUsersTreeCtrl::kDragFormat = QStringLiteral("application/x-vellumcrest-users-tree-item");

// True means the notification is settled here with the given result; false passes it on.
bool CUsersTreeCtrl::ReflectNotify(NMHDR& record, std::intptr_t& result)
{
    switch (record.code) {
    case TVN_ENDLABELEDIT: {
        auto& info = static_cast<NMTVDISPINFOA&>(record);
        // A read-only tree, or a record that carries no text, leaves the label as it was.
        if (!read_only_ && info.item.text.IsText())
            SetItemText(info.item.hItem, 0, info.item.text.str());
        result = 1;
        return true;
    }
    case TVN_SELCHANGED:
        // Commands and menus act on the item the user chose last; the owner
        // still hears of the change.
        if (HTREEITEM selected = static_cast<NMTREEVIEWA&>(record).itemNew.hItem)
            current_item_ = selected;
        return false;
    case TVN_BEGINDRAG: {
        auto& tree = static_cast<NMTREEVIEWA&>(record);
        if (!read_only_)
            BeginUserDrag(current_item_ != nullptr ? current_item_ : tree.itemNew.hItem, tree.ptDrag);
        result = 1;
        return true;
    }
    case TVN_ITEMEXPANDED: {
        auto& tree = static_cast<NMTREEVIEWA&>(record);
        // Opening or closing a folder also makes it the current item, even when the selection is
        // elsewhere.
        current_item_ = tree.itemNew.hItem;
        result = 1;
        return true;
    }
    default:
        return false;
    }
}

// Blocks until the drag has ended: the runner or QDrag::exec delivers the drag events, and
// dropEvent does the move, before control comes back here. CanMoveUser is asked with no target
// first, so an item that may not be moved at all never starts a drag.
void CUsersTreeCtrl::BeginUserDrag(HTREEITEM source, const QPoint& press_point)
{
    if (source == nullptr || dragging_ || !CanMoveUser(source, nullptr))
        return;
    // These must be set before the drag runs, as IsOwnDrag reads them for the events that arrive
    // meanwhile. dragging_ also keeps a second drag from starting inside the first.
    drag_source_ = source;
    drop_target_ = nullptr;
    dragging_ = true;

    // The drag carries nothing another program could use: the item stays
    // this tree's, found again through drag_source_ at the drop.
    auto* data = new QMimeData;
    // The presence of the format is all that counts; IsOwnDrag never reads the bytes.
    data->setData(kDragFormat, QByteArray());
    QDrag drag(this);
    // The drag takes ownership of the data, so it is not deleted here.
    drag.setMimeData(data);
    QPoint picture_origin;
    const QPixmap picture = CreateDragImage(source, &picture_origin);
    if (!picture.isNull()) {
        drag.setPixmap(picture);
        // Keeps the picture where it was grabbed: a press at (50, 30) on a picture with its origin
        // at (40, 24) gives the hot spot (10, 6).
        drag.setHotSpot(press_point - picture_origin);
    }
    if (drag_runner_)
        drag_runner_(drag);
    else
        drag.exec(Qt::MoveAction, Qt::MoveAction);

    // Dropped, cancelled or released elsewhere: the drag is over either way.
    dragging_ = false;
    // A completed move gives the user a new item, so the old handle must not outlive the drag.
    drag_source_ = nullptr;
    drop_target_ = nullptr;
    SelectDropTarget(nullptr, false);
    EndItemDrag();
}

// The format alone is not enough, because every users tree shares it, including those in another
// running copy of the program. dragging_ tells this tree's drag from theirs.
bool CUsersTreeCtrl::IsOwnDrag(const QDropEvent& event) const
{
    return dragging_ && drag_source_ != nullptr && event.mimeData() != nullptr &&
           event.mimeData()->hasFormat(kDragFormat);
}

// A point that hits no item gives null. Dropping on a user means dropping into the folder that
// holds it.
HTREEITEM CUsersTreeCtrl::DropTargetAt(const QPoint& point) const
{
    HTREEITEM target = HitTest(point, nullptr);
    if (target != nullptr && IsUserItem(target))
        target = GetParentItem(target);
    return target;
}

void CUsersTreeCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    if (!IsOwnDrag(*event)) {
        event->ignore();
        return;
    }
    // Move is the only action BeginUserDrag offers. Without accepting the enter event, Qt would
    // deliver no move or drop events.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CUsersTreeCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    if (!IsOwnDrag(*event)) {
        event->ignore();
        return;
    }
    // The target is highlighted without asking whether the move is allowed; that is decided in
    // DropUser, at the drop.
    drop_target_ = DropTargetAt(event->position().toPoint());
    SelectDropTarget(drop_target_, true);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CUsersTreeCtrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    // Only the highlight goes. The source and dragging_ stay, so the drag can come back into the
    // tree.
    if (dragging_) {
        drop_target_ = nullptr;
        SelectDropTarget(nullptr, false);
    }
    event->accept();
}

void CUsersTreeCtrl::dropEvent(QDropEvent* event)
{
    if (!IsOwnDrag(*event)) {
        event->ignore();
        return;
    }
    HTREEITEM source = drag_source_;
    // Taken from the drop point itself rather than from the last move event. The highlight is
    // cleared before DropUser, which can change the items.
    HTREEITEM target = DropTargetAt(event->position().toPoint());
    SelectDropTarget(nullptr, false);
    event->setDropAction(Qt::MoveAction);
    event->accept();
    DropUser(source, target);
}

void CUsersTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    // Plain Space is consumed even in a read-only tree, so the base class never acts on it. The
    // change flag is set first, so that it is already on when ToggleItem runs.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        changed_by_user_ = true;
        if (!read_only_)
            ToggleItem(GetSelectedItem());
        event->accept();
        return;
    }
    SECTreeCtrl::keyPressEvent(event);
}

void CUsersTreeCtrl::keyReleaseEvent(QKeyEvent* event)
{
    changed_by_user_ = true;
    SECTreeCtrl::keyReleaseEvent(event);
}

void CUsersTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        button_down_seen_ = true;
    // The base class does not see the right press; contextMenuEvent picks the item under the
    // pointer itself.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    SECTreeCtrl::mousePressEvent(event);
}

void CUsersTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts as a click only if this tree saw the left press before it. The base class
    // gets the release in either case.
    if (event->button() == Qt::LeftButton && button_down_seen_) {
        button_down_seen_ = false;
        std::uint32_t flags = 0;
        HTREEITEM item = HitTest(event->position().toPoint(), &flags);
        if (item != nullptr && (flags & TVHT_ONITEMSTATEICON) != 0 && !read_only_) {
            SetCurrentItem(item);
            changed_by_user_ = true;
            ToggleItem(item);
        }
    }
    SECTreeCtrl::mouseReleaseEvent(event);
}

void CUsersTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    HTREEITEM item = HitTest(event->position().toPoint(), nullptr);
    // In user-manager mode, or where no user is hit, the double click keeps its normal effect.
    if (!user_manager_mode_ && IsUserItem(item)) {
        DoUserDetailsDialog(item);
        return;
    }
    SECTreeCtrl::mouseDoubleClickEvent(event);
}

void CUsersTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    if (read_only_)
        return;
    // The current item must be set before the menu is built, as its entries depend on it. A click
    // beside the items keeps the previous current item.
    if (HTREEITEM item = HitTest(viewport()->mapFromGlobal(event->globalPos()), nullptr))
        SetCurrentItem(item);
    const UsersTreeMenu model = BuildContextMenu();
    if (model.empty())
        return;
    QMenu menu(this);
    FillQMenu(menu, model, this);
    menu.exec(event->globalPos());
}

UsersTreeMenu CUsersTreeCtrl::BuildContextMenu() const
{
    UsersTreeMenu menu;
    if (user_manager_mode_)
        menu = MakeUserManagerMenu();
    else if (!no_permission_column_)
        menu = MakeShareListMenu();
    FillMenuStates(menu);
    return menu;
}

void CUsersTreeCtrl::FillMenuStates(UsersTreeMenu& menu) const
{
    if (menu.empty())
        return;
    // Can only disable: passing true leaves the entry as it is. The rules below therefore add up,
    // and a later one cannot undo an earlier one.
    const auto set_enabled = [&menu](std::uint32_t command, bool enabled) {
        if (UsersTreeMenuItem* entry = FindMenuCommand(menu, command); entry != nullptr && !enabled)
            entry->enabled = false;
    };
    if (!user_manager_mode_) {
        // The mark is found by comparing the text in column 2 with the entry's text, so both must
        // use the same wording for a level.
        const QString level = QString::fromStdString(GetItemText(current_item_, 2));
        for (std::uint32_t command : {kCommandReader, kCommandAuthor, kCommandManager})
            if (UsersTreeMenuItem* entry = FindMenuCommand(menu, command))
                entry->checked = current_item_ != nullptr && entry->text == level;
        return;
    }
    const vellumcrest_user* current = users_->lookup(current_user_name_);
    const bool section_officer = current != nullptr && current->is_section_security_officer();
    const bool subsection_officer = current != nullptr && current->is_subsection_security_officer();
    // 0 stands for no item, negative values for folders and the top, positive ones for users.
    const std::intptr_t kind = current_item_ != nullptr ? GetItemData(current_item_) : 0;
    const bool folder = kind == kSectionItem || kind == kSubsectionItem;
    set_enabled(kCommandNewSection, section_limit_.empty() && !section_officer);
    // A subsection officer adds no sections or subsections, and cannot edit or delete folders.
    if (subsection_officer) {
        set_enabled(kCommandNewSection, false);
        set_enabled(kCommandNewSubsection, false);
        if (kind < 0) {
            set_enabled(kCommandEdit, false);
            set_enabled(kCommandDelete, false);
        }
    }
    if (kind == kOfficeTopItem) {
        set_enabled(kCommandEdit, false);
        set_enabled(kCommandDelete, false);
        set_enabled(kCommandNewSubsection, false);
    } else if (kind == kSectionTopItem) {
        set_enabled(kCommandEdit, false);
        set_enabled(kCommandDelete, false);
        if (subsection_officer)
            set_enabled(kCommandNewUser, false);
    } else if (folder) {
        // The user-manager menu must contain the Edit command, as its entry is used here directly.
        FindMenuCommand(menu, kCommandEdit)->is_default = true;
        // A folder can be deleted only once it is empty.
        if (ItemHasChildren(current_item_))
            set_enabled(kCommandDelete, false);
    } else if (const vellumcrest_user* user = UserOf(current_item_)) {
        FindMenuCommand(menu, kCommandEdit)->is_default = true;
        // A user directly under the office has no section that could take a new subsection.
        if (user->get_section().empty())
            set_enabled(kCommandNewSubsection, false);
    }
}

// Choosing a level also switches the item on. Other ids answer false, which tells the caller that
// they were not handled here.
bool CUsersTreeCtrl::OnCommand(std::uint32_t command_id)
{
    std::int32_t level = 0;
    switch (command_id) {
    case kCommandReader:
        level = kReader;
        break;
    case kCommandAuthor:
        level = kAuthor;
        break;
    case kCommandManager:
        level = kManager;
        break;
    default:
        return false;
    }
    changed_by_user_ = true;
    SetCheck(current_item_, kCheckOn, level);
    return true;
}

// Keeps each column's share of the width: 200 and 100 in a viewport of 400 give 0.5 and 0.25.
// Without a positive width the old shares stay, which also avoids dividing by zero.
void CUsersTreeCtrl::RememberColumnRatios()
{
    const int width = viewport()->width();
    if (width <= 0)
        return;
    for (int column = 0; column < GetColumnCount(); ++column)
        column_ratios_[column] = static_cast<double>(GetColumnWidth(column)) / width;
}

void CUsersTreeCtrl::paintEvent(QPaintEvent* event)
{
    // Recording at each paint picks up columns the user has resized, and leaves resizeEvent the
    // shares from before the new width.
    RememberColumnRatios();
    SECTreeCtrl::paintEvent(event);
}

void CUsersTreeCtrl::resizeEvent(QResizeEvent* event)
{
    SECTreeCtrl::resizeEvent(event);
    const int width = viewport()->width();
    if (column_ratios_.empty() || width <= 0)
        return;
    // With shares 0.5 and 0.25 and a new width of 600, the columns use 300 and 150. The remaining
    // 150 is split evenly, giving 375 and 225. If the shares add up to more than the width, the
    // negative remainder is dropped and the columns keep their plain shares.
    int used = 0;
    for (const auto& [column, ratio] : column_ratios_)
        used += static_cast<int>(ratio * width);
    const int share = (width - used) / static_cast<int>(column_ratios_.size());
    for (const auto& [column, ratio] : column_ratios_)
        if (column < GetColumnCount())
            SetColumnWidth(column, static_cast<int>(ratio * width) + std::max(0, share));
    // A narrow share never cuts a heading. The widths go through the list's
    // own record: its header moves a neighbour with every section resized.
    for (const auto& [column, fitted] : ColumnWidthsForHeadings(*header(), width))
        SetColumnWidth(column, fitted);
}
