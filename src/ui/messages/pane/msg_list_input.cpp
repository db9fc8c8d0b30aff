// The message list's row menu, by the mouse or the menu key.
#include "ui/components/menus/ow_menu.h"
#include "ui/messages/pane/messages_pane_host.h"
#include "ui/messages/pane/msg_list_view.h"
#include "ui/messages/pane/msg_menu.h"

#include <QContextMenuEvent>

namespace vc::messages {

// Context menu events of the list and of its viewport end here, because OnContextMenu returns true
// on every path. All other events go on to the base class.
bool CMsgListView::eventFilter(QObject* watched, QEvent* event)
{
    CVellumListCtrl& list = GetListCtrl();
    if ((watched == &list || watched == list.viewport()) && event->type() == QEvent::ContextMenu)
        return OnContextMenu(watched, event);
    return CVellumListView::eventFilter(watched, event);
}

std::unique_ptr<OwMenu> CMsgListView::MakeMessageMenu()
{
    // The description is registered by the first menu made; later calls find it and use it again.
    if (FindMenuDescription(kMessageMenu) == nullptr)
        RegisterMenu(kMessageMenu, MessageMenuItems());
    auto menu = std::make_unique<OwMenu>();
    menu->LoadMenu(kMessageMenu);
    // Without the main window's strip (a list on its own) the items show no pictures.
    menu->LoadToolbar(kMessageMenuToolbar);
    // The loaded menu is only a holder: its first entry opens the "Message" popup, which is the
    // menu the user sees.
    OwMenu* popup =
        menu->actions().isEmpty() ? nullptr : qobject_cast<OwMenu*>(menu->actions().first()->menu());
    if (popup == nullptr || host_ == nullptr)
        return menu;
    host_->SetMessageMenuDefault(*popup);
    // Enabling is worked out as the popup opens, so it follows the state at that moment. The host
    // is tested again because SetHost may have changed it since, and the connection ends when the
    // list is destroyed.
    connect(popup, &QMenu::aboutToShow, this, [this, popup] {
        if (host_ != nullptr)
            host_->UpdateMessageMenu(*popup);
    });
    return menu;
}

void CMsgListView::ShowMessageMenu(const QPoint& screen_point)
{
    // The menu is destroyed when this function returns, so a tracker must be finished with the
    // popup before it returns.
    const std::unique_ptr<OwMenu> menu = MakeMessageMenu();
    if (menu->actions().isEmpty())
        return;
    auto* popup = qobject_cast<OwMenu*>(menu->actions().first()->menu());
    if (popup == nullptr)
        return;
    if (menu_tracker_)
        menu_tracker_(*popup, screen_point);
    else
        popup->TrackPopupMenu(screen_point, host_ != nullptr ? host_->CommandOwner() : nullptr);
}

// Picks a point inside the first selected row's subject cell: for a cell 20 pixels high, 10 right
// and 10 down from its corner. When that row is not wholly in view, the corner of the top visible
// row is used, and for a list without rows the viewport's own corner.
QPoint CMsgListView::KeyboardMenuPoint() const
{
    const CVellumListCtrl& list = GetListCtrl();
    std::vector<std::uint64_t> ids;
    list.GetSelectedObjectIDs(ids);
    const int first = ids.empty() ? -1 : list.FindRow(ids.front());
    // A row that is not found gives a null rectangle, which takes the same way out as a row
    // scrolled out of view.
    const QRect rect = first == -1 ? QRect() : list.visualRect(list.model()->index(first, 0));
    QPoint local;
    if (rect.isNull() || rect.top() < 0 || rect.bottom() >= list.viewport()->height()) {
        const QModelIndex top = list.indexAt(QPoint(0, 0));
        local = top.isValid() ? list.visualRect(top).topLeft() : QPoint(0, 0);
    } else {
        const int half = rect.height() / 2;
        local = rect.topLeft() + QPoint(half, half);
    }
    return list.viewport()->mapToGlobal(local);
}

bool CMsgListView::OnContextMenu(QObject* watched, QEvent* event)
{
    auto* menu_event = static_cast<QContextMenuEvent*>(event);
    CVellumListCtrl& list = GetListCtrl();
    if (menu_event->reason() == QContextMenuEvent::Keyboard) {
        if (SelectedCount() > 0)
            ShowMessageMenu(KeyboardMenuPoint());
        return true;
    }
    // The event's position is relative to the widget that received it, while indexAt expects
    // viewport coordinates, so a position from the list itself is converted first.
    const QPoint local =
        watched == list.viewport() ? menu_event->pos() : list.viewport()->mapFrom(&list, menu_event->pos());
    if (list.indexAt(local).isValid())
        ShowMessageMenu(menu_event->globalPos());
    return true; // beside the rows nothing happens
}

} // namespace vc::messages
