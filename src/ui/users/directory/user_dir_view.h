#pragma once
// The users pane of the list host: the user list alone, filling the pane.
// An area list pane: it answers the list host's filter state and label
// question through the list, and empties the list (with its name-to-id map)
// at every session start and end.
//
// Fatal (our own misuse): a missing host.
#include "ui/shell/area_panes/area_sole_list_pane.h"
#include "ui/users/directory/user_dir_list_view.h"

namespace vc::users {

class UserDirPaneHost;

class CUserDirView : public shell::CAreaSoleListPane<CUserDirListView, UserDirPaneHost>
{
    Q_OBJECT

public:
    explicit CUserDirView(QWidget* parent = nullptr);
    ~CUserDirView() override;

    // --- AreaPane ---
    void ClearList() override;
};

} // namespace vc::users
