/*
 * Answers the null host's two questions that need real objects, from the probe and the wiring's
 * tree.
 */
#include "ui/documents/pane/documents_pane_host.h"

#include "ui/shell/filter_tree/client_window_probe.h"
#include "ui/shell/filter_tree/host_tree_view.h"

namespace vc::documents {

NullDocumentsPaneHost::NullDocumentsPaneHost(shell::AreaPaneWiring wiring,
                                             const shell::ClientWindowProbe* probe)
    : DocumentsPaneHost(std::move(wiring)), probe_(probe)
{}

// Without a probe no point counts as another client's window.
bool NullDocumentsPaneHost::IsClientWindowAtPoint(const QPoint& screen_point)
{
    return probe_ != nullptr && probe_->IsClientWindowAtPoint(screen_point);
}

// The cast is unchecked, so the wiring must hold this tree type; null stays null.
shell::CHostTreeView* NullDocumentsPaneHost::FilterTree()
{
    return static_cast<shell::CHostTreeView*>(Tree());
}

} // namespace vc::documents
