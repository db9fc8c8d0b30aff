// What the report dialogs show of a run report, and the check that a
// rebuilt report can be shown.
#include "ui/backup/jobs/backup_job_run_report.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

std::string ReportTimeText(std::int64_t time)
{
    return time == 0 ? "None" : DateTimeFormat(time);
}

} // namespace

std::string VellumcrestBackupJobRunReport::FormatStatus(std::uint32_t code, bool succeeded)
{
    // Indexed by the status code, so the order must follow the kStatus constants: code 2 gives
    // "Error: File not found". A new constant needs its text at the same position, otherwise it
    // reads as unknown.
    static constexpr const char* kErrors[] = {
        "Error: Unknown error",
        "Error: File locked",
        "Error: File not found",
        "Error: File access failed",
        "Error: Document object not locked",
        "Error: Document content not downloaded",
        "Error: Document object duplicate id",
        "Error: No permission to add a version",
        "Error: Document object access failed",
    };
    if (succeeded)
        return "Success";
    // A code from a newer or broken client reads as unknown.
    if (code >= std::size(kErrors))
        return kErrors[kStatusUnknownError];
    return kErrors[code];
}

VellumcrestBackupJobRunReport::JobReport VellumcrestBackupJobRunReport::GetJobReport() const
{
    // A run that ended well but stored not every file is no success: it reads
    // as the job's status reads after it.
    std::string status = FormatStatus(run_failure_code_, run_succeeded_);
    // The test for all files comes before the test for some, as a run whose files all failed
    // passes both: 3 failures among 3 files reads "All files failed", 1 among 3 reads "Some files
    // failed". A failed run skips both and keeps the text of its failure code.
    if (run_succeeded_ && GetFileFailureReportCount() == GetFileReportCount())
        status = "Error: All files failed";
    else if (run_succeeded_ && GetFileFailureReportCount() > 0)
        status = "Error: Some files failed";
    return JobReport{std::move(status), ReportTimeText(start_time_), ReportTimeText(end_time_)};
}

int VellumcrestBackupJobRunReport::GetFileFailureReportCount() const
{
    return static_cast<int>(std::count(file_succeeded_.begin(), file_succeeded_.end(), false));
}

bool VellumcrestBackupJobRunReport::NamesFile(std::string_view file_name) const
{
    // The comparison is exact, so a path in other letter case or spelling does not match. It scans
    // the whole list when the name is absent.
    return std::find(file_names_.begin(), file_names_.end(), file_name) != file_names_.end();
}

VellumcrestBackupJobRunReport::FileReport VellumcrestBackupJobRunReport::GetFileReport(int index) const
{
    // One check covers all four arrays, because AddFile and the length test in bufferize keep them
    // equally long.
    if (index < 0 || index >= GetFileReportCount())
        VC_FATAL("VellumcrestBackupJobRunReport::GetFileReport");
    const auto at = static_cast<std::size_t>(index);
    return FileReport{file_names_[at], FormatStatus(file_status_codes_[at], file_succeeded_[at]),
                      ReportTimeText(file_times_[at])};
}

std::unique_ptr<VellumcrestBackupJobRunReport>
TakeRebuiltRunReport(std::unique_ptr<vellumcrest_serialized_object> rebuilt)
{
    if (!rebuilt)
        return nullptr;
    // This looks at the object without taking it over: on the refusals below, rebuilt still owns
    // it and deletes it on return.
    const auto* report = dynamic_cast<const VellumcrestBackupJobRunReport*>(rebuilt.get());
    if (!report) {
        LogMessage("TakeRebuiltRunReport: not a run report");
        return nullptr;
    }
    // A run still going on has a zero end time and is refused here too, so an accepted report has
    // both times set.
    if (!report->IsStarted() || !report->IsEnded()) {
        LogMessage("TakeRebuiltRunReport: run report without start or end time");
        return nullptr;
    }
    // Ownership moves to the returned pointer without a copy. The static cast is enough because
    // the dynamic cast above has proved the type.
    return std::unique_ptr<VellumcrestBackupJobRunReport>(
        static_cast<VellumcrestBackupJobRunReport*>(rebuilt.release()));
}
