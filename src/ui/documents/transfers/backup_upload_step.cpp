// A backup run's upload finished: the run moves on to its next file.
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/backup_area.h"

void CDocInterface::ContinueBackupUpload(std::int64_t job_id)
{
    vc::shell::BackupArea& backup = ports_.central.Backup();
    backup.StoreState();
    backup.ServerResponseRefreshJob(job_id);
}
