// An area list's input: Tab to the filter tree and the row menu, by the
// mouse or the menu key.
#include "ui/components/menus/ow_menu.h"
#include "ui/shell/area_panes/area_list_view.h"
#include "ui/shell/area_panes/area_pane_host.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

namespace vc::shell {

// Runs for the list and for its viewport, since the constructor installs this filter on both.
// Returning true ends the event here; whatever is not handled goes on to the base view.
bool CAreaListView::eventFilter(QObject* watched, QEvent* event)
{
    CVellumListCtrl& list = GetListCtrl();
    if (watched != &list && watched != list.viewport())
        return CVellumListView::eventFilter(watched, event);
    if (event->type() == QEvent::ContextMenu)
        return OnContextMenu(watched, event);
    // Tab and Backtab are both taken, and are swallowed even when no host is there to move the
    // focus. During label editing they pass on to the base view.
    if (event->type() == QEvent::KeyPress && traits_.tab_to_filter_tree && watched == &list) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !IsLabelEditing()) {
            if (area_host_ != nullptr)
                area_host_->FocusFilterTree();
            return true;
        }
    }
    return CVellumListView::eventFilter(watched, event);
}

std::unique_ptr<OwMenu> CAreaListView::MakeRowMenu()
{
    // The description is registered under its id by the first list that needs it; later menus with
    // the same id find it there.
    if (FindMenuDescription(traits_.menu.id) == nullptr)
        RegisterMenu(traits_.menu.id, traits_.menu.items());
    auto menu = std::make_unique<OwMenu>();
    menu->LoadMenu(traits_.menu.id);
    // Without the main window's strip (a list on its own) the items show no pictures.
    menu->LoadToolbar(traits_.menu.toolbar);
    // The loaded menu is a wrapper: the popup to show is the submenu of its first action. Without
    // such a submenu, or without a host, the menu goes back with no default item and no enabling.
    OwMenu* popup =
        menu->actions().isEmpty() ? nullptr : qobject_cast<OwMenu*>(menu->actions().first()->menu());
    if (popup == nullptr || area_host_ == nullptr)
        return menu;
    area_host_->SetRowMenuDefault(*popup);
    // Like the main window's menus, each menu enables its items as it opens,
    // from the state of that moment.
    const auto follow_enabling = [this](const auto& self, QMenu& each) -> void {
        connect(&each, &QMenu::aboutToShow, this, [this, target = &each] {
            if (area_host_ != nullptr)
                area_host_->UpdateRowMenu(*target);
        });
        for (const QAction* action : each.actions()) {
            if (action->menu() != nullptr)
                self(self, *action->menu());
        }
    };
    // A lambda cannot name itself, so it is passed to itself to reach the submenus at every depth.
    follow_enabling(follow_enabling, *popup);
    return menu;
}

void CAreaListView::ShowRowMenu(const QPoint& screen_point)
{
    // The menu is owned here and destroyed on return, so a tracker must not keep the popup beyond
    // its call.
    const std::unique_ptr<OwMenu> menu = MakeRowMenu();
    if (menu->actions().isEmpty())
        return;
    auto* popup = qobject_cast<OwMenu*>(menu->actions().first()->menu());
    if (popup == nullptr)
        return;
    if (menu_tracker_)
        menu_tracker_(*popup, screen_point);
    else
        popup->TrackPopupMenu(screen_point, area_host_ != nullptr ? area_host_->CommandOwner() : nullptr);
}

QPoint CAreaListView::KeyboardMenuPoint() const
{
    const CVellumListCtrl& list = GetListCtrl();
    std::vector<std::uint64_t> ids;
    list.GetSelectedObjectIDs(ids);
    const int first = ids.empty() ? -1 : list.FindRow(ids.front());
    const QRect rect = first == -1 ? QRect() : list.visualRect(list.model()->index(first, 0));
    QPoint local;
    // A row even partly outside the viewport counts as unseen, and the menu then opens at the top
    // visible row's corner. A row 20 high with its top at 40 gives a point 10 in from its left
    // edge, at height 50.
    if (rect.isNull() || rect.top() < 0 || rect.bottom() >= list.viewport()->height()) {
        const QModelIndex top = list.indexAt(QPoint(0, 0));
        local = top.isValid() ? list.visualRect(top).topLeft() : QPoint(0, 0);
    } else {
        const int half = rect.height() / 2;
        local = rect.topLeft() + QPoint(half, half);
    }
    return list.viewport()->mapToGlobal(local);
}

bool CAreaListView::OnContextMenu(QObject* watched, QEvent* event)
{
    auto* menu_event = static_cast<QContextMenuEvent*>(event);
    CVellumListCtrl& list = GetListCtrl();
    if (menu_event->reason() == QContextMenuEvent::Keyboard) {
        if (SelectedCount() == 0 && traits_.menu_without_row) {
            ShowRowMenu(list.viewport()->mapToGlobal(QPoint(0, 0)));
            return true;
        }
        // With nothing selected and a menu that needs a row, the key is either swallowed (true) or
        // left to travel on (false), as the traits choose.
        if (SelectedCount() == 0)
            return !traits_.menu_key_passes_unselected;
        ShowRowMenu(KeyboardMenuPoint());
        return true;
    }
    // The event's position is relative to the widget that received it, while indexAt expects
    // viewport coordinates.
    const QPoint local =
        watched == list.viewport() ? menu_event->pos() : list.viewport()->mapFrom(&list, menu_event->pos());
    if (list.indexAt(local).isValid() || traits_.menu_without_row)
        ShowRowMenu(menu_event->globalPos());
    return true; // beside the rows nothing happens, unless the menu needs no row
}

} // namespace vc::shell
