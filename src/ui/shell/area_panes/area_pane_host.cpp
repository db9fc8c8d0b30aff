/*
 * Serves an area pane's requests from the wiring's widgets and callbacks, where a missing one
 * turns focusing or default marking into a no-op and menu updating into disabling.
 */
#include "ui/shell/area_panes/area_pane_host.h"

#include <QAction>
#include <QMenu>

namespace vc::shell {

AreaPaneHost::AreaPaneHost(AreaPaneWiring wiring)
    : tree_(wiring.tree), command_owner_(wiring.command_owner),
      set_menu_default_(std::move(wiring.set_menu_default)), update_menu_(std::move(wiring.update_menu))
{}

void AreaPaneHost::FocusFilterTree()
{
    if (tree_ != nullptr)
        tree_->setFocus(Qt::TabFocusReason);
}

void AreaPaneHost::SetRowMenuDefault(QMenu& menu)
{
    if (set_menu_default_)
        set_menu_default_(menu);
}

void AreaPaneHost::UpdateRowMenu(QMenu& menu)
{
    if (update_menu_) {
        update_menu_(menu);
        return;
    }
    // Submenu entries keep their state, so a submenu can still open.
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator() && action->menu() == nullptr)
            action->setEnabled(false);
    }
}

} // namespace vc::shell
