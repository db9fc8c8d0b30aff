// A backup run's upload ended: the file is done in the run's report, or
// failed when the file changed while it was read, and the run moves on to
// its next file.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/backup/jobs/backup_job_run_report.h"
#include "ui/documents/backup_step/unfinished_backup_version.h"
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

void CDocInterface::EndChangedBackupUpload(std::int64_t document, std::int64_t job_id,
                                           const std::string& source_file)
{
    vc::shell::BackupArea& backup = ports_.central.Backup();
    backup.ReportFileFailure(job_id, source_file, VellumcrestBackupJobRunReport::kStatusFileAccessFailed);
    // Left in place, the version would stop every later version of the
    // document; once it is gone the next run stores what the disk holds.
    const std::optional<vc::documents::UnfinishedBackupVersion> unfinished =
        vc::documents::FindUnfinishedBackupVersion(ports_.engine, document);
    if (!unfinished || !vc::documents::QueueUnfinishedVersionRollback(ports_.central.Pump(), GetStateObject(),
                                                                      document, *unfinished, job_id))
        LogMessageFormat("CDocInterface::EndChangedBackupUpload: the unfinished version of document %lld was "
                         "not rolled back; the next run of job %lld rolls it back",
                         static_cast<long long>(document), static_cast<long long>(job_id));
    backup.StoreRunProgress();
    backup.RefreshJob(job_id);
    UploadNextFile(job_id);
}
