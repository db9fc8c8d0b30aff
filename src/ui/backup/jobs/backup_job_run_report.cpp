/*
 * Records a backup run step by step and passes the result through one serializing routine. The
 * start and end times double as the run's state: zero means not yet, and the recording calls check
 * them before they change anything. File results go into four parallel arrays in which one index
 * stands for one file. The two pairs of public result calls differ in the outcome they set and
 * leave the checks and the clock to AddFile and End.
 */
#include "ui/backup/jobs/backup_job_run_report.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "ui/components/ports/clock.h"

void VellumcrestBackupJobRunReport::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(run_succeeded_);
    serializer.bufferize(run_failure_code_);
    serializer.bufferize_raw64(start_time_);
    serializer.bufferize_raw64(end_time_);
    serializer.bufferize(file_names_);
    serializer.bufferize(file_succeeded_);
    serializer.bufferize(file_status_codes_);
    // The times are signed in memory but pass through the serializer as unsigned 64-bit values, so
    // they are copied out before writing and back after reading.
    std::vector<std::uint64_t> raw_times;
    if (serializer.is_writing())
        raw_times.assign(file_times_.begin(), file_times_.end());
    serializer.bufferize_raw64(raw_times);
    if (serializer.is_writing())
        return;
    file_times_.assign(raw_times.begin(), raw_times.end());
    const std::size_t count = file_names_.size();
    // GetFileReport checks its index against the names alone, so a shorter array accepted here
    // would be read past its end.
    if (file_succeeded_.size() != count || file_status_codes_.size() != count || file_times_.size() != count)
        vellumcrest_serializer::fail("VellumcrestBackupJobRunReport: file arrays of different lengths");
}

void VellumcrestBackupJobRunReport::ReportJobStart(const Clock& clock)
{
    if (IsStarted())
        VC_FATAL("VellumcrestBackupJobRunReport::ReportJobStart");
    start_time_ = clock.Now();
}

void VellumcrestBackupJobRunReport::ReportFileSuccess(std::string_view file_name, std::uint32_t code,
                                                      const Clock& clock)
{
    AddFile(file_name, true, code, clock, "VellumcrestBackupJobRunReport::ReportFileSuccess");
}

void VellumcrestBackupJobRunReport::ReportFileFailure(std::string_view file_name, std::uint32_t code,
                                                      const Clock& clock)
{
    AddFile(file_name, false, code, clock, "VellumcrestBackupJobRunReport::ReportFileFailure");
}

void VellumcrestBackupJobRunReport::ReportJobSuccess(const Clock& clock)
{
    // End goes first: a second outcome is fatal there, before the recorded one could be
    // overwritten.
    End(clock, "VellumcrestBackupJobRunReport::ReportJobSuccess");
    run_succeeded_ = true;
}

void VellumcrestBackupJobRunReport::ReportJobFailure(std::uint32_t code, const Clock& clock)
{
    End(clock, "VellumcrestBackupJobRunReport::ReportJobFailure");
    run_succeeded_ = false;
    run_failure_code_ = code;
}

void VellumcrestBackupJobRunReport::AddFile(std::string_view file_name, bool succeeded, std::uint32_t code,
                                            const Clock& clock, const char* function)
{
    // The name of the public caller is passed in, so the fatal error names the call that came out
    // of order.
    if (!IsStarted() || IsEnded())
        VC_FATAL(function);
    // All four arrays grow together here; a new per-file field needs its append here and its
    // length check in bufferize.
    file_names_.emplace_back(file_name);
    file_succeeded_.push_back(succeeded);
    file_status_codes_.push_back(code);
    file_times_.push_back(clock.Now());
}

void VellumcrestBackupJobRunReport::End(const Clock& clock, const char* function)
{
    if (!IsStarted() || IsEnded())
        VC_FATAL(function);
    end_time_ = clock.Now();
}
