/*
 * Stores one user's state of a message and wipes its plain fields on destruction.
 */
#include "ui/messages/model/message_private_data.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

VellumcrestMessagePrivateData::~VellumcrestMessagePrivateData()
{
    WipeValue(Flag);
    WipeValue(Unread);
    WipeValue(Replied);
    WipeValue(Forwarded);
    WipeValue(MarkedForDeletion);
    WipeValue(ReceiptHandled);
}

// Fields carry no names here, so their order must stay: swapping two of the bools would silently
// exchange their meanings in stored data.
void VellumcrestMessagePrivateData::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(Flag);
    BufferizeText(serializer, FlagText);
    serializer.bufferize(Unread);
    serializer.bufferize(Replied);
    serializer.bufferize(Forwarded);
    serializer.bufferize(MarkedForDeletion);
    serializer.bufferize(ReceiptHandled);
    BufferizeTexts(serializer, FurtherTexts);
}
