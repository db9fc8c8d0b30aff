#pragma once
// What the backup pane asks of the rest of the program: the backup
// controller for the gestures on the job list (the pane decides nothing
// about jobs), and the main window (the routing every area's pane shares:
// the tree Tab reaches, the row menu's owner and the enabling of its items).
//
// The controller is the shell's backup area; until a controller is composed
// the null area answers and the gestures go nowhere.
#include "ui/shell/area_panes/area_pane_host.h"
#include "ui/shell/ports/backup_area.h"

#include <cstdint>

namespace vc::backup {

class BackupPaneHost : public shell::AreaPaneHost
{
public:
    // The controller outlives the host.
    explicit BackupPaneHost(shell::BackupArea& controller, shell::AreaPaneWiring wiring = {})
        : AreaPaneHost(std::move(wiring)), controller_(controller)
    {}

    // A double click on a job's row.
    void EditJob(std::int64_t id) { controller_.EditJob(id); }
    // The selection changed: the status line counts it.
    void UpdateStatusText() { controller_.UpdateStatusText(); }

private:
    shell::BackupArea& controller_;
};

} // namespace vc::backup
