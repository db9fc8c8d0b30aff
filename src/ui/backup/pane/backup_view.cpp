/*
 * Names the backup pane for its list-pane base and empties the job list on request.
 */
#include "ui/backup/pane/backup_view.h"

namespace vc::backup {

CBackupView::CBackupView(QWidget* parent)
    : CAreaSoleListPane(QStringLiteral("Backup Jobs"), "CBackupView::Initialize", parent)
{}

CBackupView::~CBackupView() = default;

void CBackupView::ClearList()
{
    ListView().EmptyList();
}

} // namespace vc::backup
