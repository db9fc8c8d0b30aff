/*
 * Hands a task's fields to the serializer in their stored order, each time directly before the
 * flag that tells whether its time of day counts, and wipes the plain flags and times when the
 * task is destroyed.
 */
#include "ui/documents/model/document_task.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

CTask::~CTask()
{
    WipeValue(Complete);
    WipeValue(DueTime);
    WipeValue(DueTimeOfDayGiven);
    WipeValue(CompletionTime);
    WipeValue(CompletionTimeOfDayGiven);
}

void CTask::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(Complete);
    serializer.bufferize(DueTime);
    serializer.bufferize(DueTimeOfDayGiven);
    serializer.bufferize(CompletionTime);
    serializer.bufferize(CompletionTimeOfDayGiven);
    BufferizeText(serializer, CompletedBy);
    BufferizeText(serializer, Description);
    BufferizeText(serializer, Details);
    BufferizeText(serializer, AssignedBy);
    BufferizeTexts(serializer, Recipients);
}
