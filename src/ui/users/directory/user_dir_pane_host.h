#pragma once
// What the users pane asks of the rest of the program: the users controller
// for the gestures on the list (the pane decides nothing about users), and
// the main window (the routing every area's pane shares: the tree Tab
// reaches, the row menu's owner, default and enabling).
//
// NullUserDirPaneHost answers for a program without a users controller:
// gestures go nowhere; the window's part is the wiring it was given.
#include "ui/shell/area_panes/area_pane_host.h"

namespace vc::users {

class UserDirPaneHost : public shell::AreaPaneHost
{
public:
    using AreaPaneHost::AreaPaneHost;

    // A double click on a row: a chat or a message to the selected users.
    virtual void OnDoubleClick() = 0;
    // The selection changed: the status line counts it.
    virtual void UpdateStatusText() = 0;
};

class NullUserDirPaneHost : public UserDirPaneHost
{
public:
    using UserDirPaneHost::UserDirPaneHost;

    void OnDoubleClick() override {}
    void UpdateStatusText() override {}
};

} // namespace vc::users
