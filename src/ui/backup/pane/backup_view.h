#pragma once
// The backup pane of the list host: the job list alone, filling the pane.
// An area list pane: it answers the list host's filter state through the
// list, and empties the list at every session start and end.
//
// Fatal (our own misuse): a missing host (and with it the controller).
#include "ui/shell/area_panes/area_list_pane.h"

namespace vc::backup {

class CBackupListView;
class BackupPaneHost;

class CBackupView : public shell::CAreaListPane
{
    Q_OBJECT

public:
    explicit CBackupView(QWidget* parent = nullptr);
    ~CBackupView() override;

    // Builds the list's columns (and loads their saved layout).
    void InitializeView();
    // The host outlives the pane. Hides the pane; the list host shows it later.
    void Initialize(BackupPaneHost* host);

    CBackupListView& ListView() const { return *list_; }

    // --- AreaPane ---
    void ClearList() override;

private:
    CBackupView(CBackupListView* list, QWidget* parent);

    CBackupListView* list_;
};

} // namespace vc::backup
