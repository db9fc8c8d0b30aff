#pragma once
// The users pane of the list host: the user list alone, filling the pane.
// An area list pane: it answers the list host's filter state and label
// question through the list, and empties the list (with its name-to-id map)
// at every session start and end.
//
// Fatal (our own misuse): a missing host.
#include "ui/shell/area_panes/area_list_pane.h"

namespace vc::users {

class CUserDirListView;
class UserDirPaneHost;

class CUserDirView : public shell::CAreaListPane
{
    Q_OBJECT

public:
    explicit CUserDirView(QWidget* parent = nullptr);
    ~CUserDirView() override;

    // Builds the list's columns (and loads their saved layout).
    void InitializeView();
    // The host outlives the pane. Hides the pane; the list host shows it later.
    void Initialize(UserDirPaneHost* host);

    CUserDirListView& ListView() const { return *list_; }

    // --- AreaPane ---
    void ClearList() override;

private:
    CUserDirView(CUserDirListView* list, QWidget* parent);

    CUserDirListView* list_;
};

} // namespace vc::users
