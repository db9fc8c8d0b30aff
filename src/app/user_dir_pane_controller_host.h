#pragma once
// What the users pane asks of the users controller: the double click runs
// its chat-or-message choice and a changed selection its status line; the
// rest answers as the null host does (the tree, the window, the row menu's
// default and enabling). A gesture left over from an ended session asks the
// controller nothing.
#include "ui/users/directory/user_dir_interface.h"
#include "ui/users/directory/user_dir_pane_host.h"

namespace vc::app {

class UserDirPaneControllerHost final : public users::NullUserDirPaneHost
{
public:
    // The controller outlives the host.
    UserDirPaneControllerHost(users::CUserDirInterface& controller, shell::AreaPaneWiring wiring)
        : NullUserDirPaneHost(std::move(wiring)), controller_(controller)
    {}

    void OnDoubleClick() override
    {
        if (controller_.IsStarted())
            controller_.OnDoubleClick();
    }
    void UpdateStatusText() override
    {
        if (controller_.IsStarted())
            controller_.UpdateStatusText();
    }

private:
    users::CUserDirInterface& controller_;
};

} // namespace vc::app
