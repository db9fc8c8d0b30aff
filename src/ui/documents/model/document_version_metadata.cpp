/*
 * Hands the description, receipt request and file size to the serializer in their stored order,
 * and wipes both numbers on destruction.
 */
#include "ui/documents/model/document_version_metadata.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

VellumcrestDocumentVersionMetadata::~VellumcrestDocumentVersionMetadata()
{
    WipeValue(ReceiptRequested);
    WipeValue(Size);
}

void VellumcrestDocumentVersionMetadata::bufferize(vellumcrest_serializer& serializer)
{
    BufferizeText(serializer, Description);
    serializer.bufferize(ReceiptRequested);
    serializer.bufferize(Size);
}
