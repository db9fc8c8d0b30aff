/*
 * Stores a backup job's header and turns the outcome of its last run into text.
 * SetLastStatusFailure records a failure in the two fields that GetLastStatus later reads.
 */
#include "ui/backup/jobs/backup_job.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

// The same calls read and write, so their order and widths are the stored format; changing either
// makes existing headers unreadable.
void VellumcrestBackupJob::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(Name);
    serializer.bufferize(ScheduleKind);
    serializer.bufferize_raw64(RunDate);
    serializer.bufferize_raw64(TimeOfDay);
    serializer.bufferize(Day);
    serializer.bufferize(AbortEnabled);
    serializer.bufferize(AbortHours);
    serializer.bufferize(LastRunSucceeded);
    serializer.bufferize(LastFailureCode);
    serializer.bufferize_raw64(LastStartTime);
    serializer.bufferize_raw64(LastEndTime);
}

std::string VellumcrestBackupJob::GetLastStatus() const
{
    // Success is tested first, so a failure code left beside it has no effect.
    if (LastRunSucceeded)
        return "Success";
    switch (LastFailureCode) {
    case kNoFailure:
        return "Never Run";
    case kFailureNotDownloaded:
        return "Error: Job not downloaded";
    case kFailureSomeFiles:
        return "Error: Some files failed";
    case kFailureAllFiles:
        return "Error: All files failed";
    default:
        // kFailureUnknown, and any code another client stored that we do not know.
        return "Error: Unknown error";
    }
}

void VellumcrestBackupJob::SetLastStatusFailure(std::int32_t code)
{
    // kNoFailure (-1) is refused too, since a failed run recorded with it would read "Never Run".
    if (code < kFailureUnknown || code > kFailureAllFiles)
        VC_FATAL("VellumcrestBackupJob::SetLastStatusFailure");
    LastRunSucceeded = false;
    LastFailureCode = code;
}
