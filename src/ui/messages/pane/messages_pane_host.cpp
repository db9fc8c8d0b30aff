/*
 * Passes the window's share of the pane's requests to the wiring this host holds, each piece of
 * which may be absent. Without a tree the focus stays where it is, and without a default callback
 * the menu is left alone.
 */
#include "ui/messages/pane/messages_pane_host.h"

#include <QAction>
#include <QMenu>

namespace vc::messages {

NullMessagesPaneHost::NullMessagesPaneHost(QWidget* tree, QWidget* command_owner,
                                           std::function<void(QMenu&)> set_menu_default,
                                           std::function<void(QMenu&)> update_menu)
    : tree_(tree), command_owner_(command_owner), set_menu_default_(std::move(set_menu_default)),
      update_menu_(std::move(update_menu))
{}

void NullMessagesPaneHost::FocusFilterTree()
{
    if (tree_ != nullptr)
        tree_->setFocus(Qt::TabFocusReason);
}

void NullMessagesPaneHost::SetMessageMenuDefault(QMenu& menu)
{
    if (set_menu_default_)
        set_menu_default_(menu);
}

void NullMessagesPaneHost::UpdateMessageMenu(QMenu& menu)
{
    if (update_menu_) {
        update_menu_(menu);
        return;
    }
    // With no callback to judge which commands apply, the plain items are disabled. Separators and
    // entries that open a submenu are skipped, so a submenu can still be opened; the items inside
    // it are not visited.
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator() && action->menu() == nullptr)
            action->setEnabled(false);
    }
}

} // namespace vc::messages
