#pragma once
// The fixture the areas' list tests share: an area's pane over its
// recording host, built and initialised as the list host does it, at a
// fixed size, with the pieces those hosts and tests have in common.
#include "ui/components/list/vellum_list_ctrl.h"

#include <QAction>
#include <QMenu>

#include <cstdint>
#include <utility>

namespace vc::test {

template <class Pane, class Host> struct AreaPaneFixture
{
    // The host is made from the arguments given.
    template <class... HostArguments>
    explicit AreaPaneFixture(int height, HostArguments&&... host_arguments)
        : host(std::forward<HostArguments>(host_arguments)...)
    {
        pane.InitializeView();
        pane.Initialize(&host);
        pane.resize(900, height);
    }

    auto& List() { return pane.ListView(); }
    CVellumListCtrl& Ctrl() { return pane.ListView().GetListCtrl(); }

    Host host;
    Pane pane;
};

// What a recording host does when asked for the row menu's default: the
// item of the command it was given.
inline void MarkDefaultCommand(QMenu& menu, std::uint32_t command)
{
    for (QAction* action : menu.actions()) {
        if (action->data().toUInt() == command)
            menu.setDefaultAction(action);
    }
}

// A fresh pane asked to restore a state of the kind and filter given: the
// case of a fatal test that the area refuses another area's state.
template <class Fixture, class State, std::uint32_t kFilterId> void RestoreStateOf()
{
    Fixture f;
    State state;
    state.filter_id = kFilterId;
    f.pane.SetFilterStateData(state);
}

} // namespace vc::test
