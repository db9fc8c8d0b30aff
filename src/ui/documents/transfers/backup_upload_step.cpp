// A backup run's upload finished: the file is done in the run's report and
// the run moves on to its next file.
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/backup_area.h"

void CDocInterface::ContinueBackupUpload(std::int64_t job_id, const std::string& source_file)
{
    vc::shell::BackupArea& backup = ports_.central.Backup();
    backup.ReportFileSuccess(job_id, source_file);
    backup.StoreRunProgress();
    backup.RefreshJob(job_id);
    UploadNextFile(job_id);
}
