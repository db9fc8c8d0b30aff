#include "ui/documents/pane/documents_pane_host.h"

#include "ui/shell/filter_tree/client_window_probe.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <QAction>
#include <QMenu>

namespace vc::documents {

NullDocumentsPaneHost::NullDocumentsPaneHost(shell::CHostTreeView* tree, QWidget* command_owner,
                                             std::function<void(QMenu&)> set_menu_default,
                                             const shell::ClientWindowProbe* probe,
                                             std::function<void(QMenu&)> update_menu)
    : tree_(tree), command_owner_(command_owner), set_menu_default_(std::move(set_menu_default)),
      probe_(probe), update_menu_(std::move(update_menu))
{}

bool NullDocumentsPaneHost::IsClientWindowAtPoint(const QPoint& screen_point)
{
    return probe_ != nullptr && probe_->IsClientWindowAtPoint(screen_point);
}

void NullDocumentsPaneHost::FocusFilterTree()
{
    if (tree_ != nullptr)
        tree_->setFocus(Qt::TabFocusReason);
}

shell::CHostTreeView* NullDocumentsPaneHost::FilterTree()
{
    return static_cast<shell::CHostTreeView*>(tree_.data());
}

void NullDocumentsPaneHost::SetDocumentMenuDefault(QMenu& menu)
{
    if (set_menu_default_)
        set_menu_default_(menu);
}

void NullDocumentsPaneHost::UpdateDocumentMenu(QMenu& menu)
{
    if (update_menu_) {
        update_menu_(menu);
        return;
    }
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator() && action->menu() == nullptr)
            action->setEnabled(false);
    }
}

} // namespace vc::documents
