/*
 * Passes a job's folder and file lists through one routine, whose call order is the stored field
 * order.
 */
#include "ui/backup/jobs/backup_job_metadata.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

void VellumcrestBackupJobMetadata::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(Folders);
    serializer.bufferize(Files);
}
