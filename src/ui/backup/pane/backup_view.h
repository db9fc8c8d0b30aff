#pragma once
// The backup pane of the list host: the job list alone, filling the pane.
// An area list pane: it answers the list host's filter state through the
// list, and empties the list at every session start and end.
//
// Fatal (our own misuse): a missing host (and with it the controller).
#include "ui/backup/pane/backup_list_view.h"
#include "ui/shell/area_panes/area_sole_list_pane.h"

namespace vc::backup {

class BackupPaneHost;

class CBackupView : public shell::CAreaSoleListPane<CBackupListView, BackupPaneHost>
{
    Q_OBJECT

public:
    explicit CBackupView(QWidget* parent = nullptr);
    ~CBackupView() override;

    // --- AreaPane ---
    void ClearList() override;
};

} // namespace vc::backup
