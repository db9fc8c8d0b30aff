/*
 * Hands a note's fields to the serializer in their stored order, and wipes the plain number fields
 * when the note is destroyed.
 */
#include "ui/documents/model/document_note.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

CNote::~CNote()
{
    WipeValue(Type);
    WipeValue(Time);
    WipeValue(Parent);
}

void CNote::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(Type);
    serializer.bufferize(Time);
    BufferizeText(serializer, Subject);
    BufferizeText(serializer, Text);
    BufferizeText(serializer, Author);
    serializer.bufferize(Parent);
    BufferizeTexts(serializer, Recipients);
}
