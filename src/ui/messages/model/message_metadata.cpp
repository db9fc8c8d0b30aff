/*
 * Copies, stores and clears a message's body. The flag and id lists are wiped explicitly on
 * destruction, and assignment replaces the id lists through AssignWiped.
 */
#include "ui/messages/model/message_metadata.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

VellumcrestMessageMetadata::~VellumcrestMessageMetadata()
{
    WipeValue(ReceiptRequested);
    WipeValues(FurtherIds);
    WipeValues(SecondFurtherIds);
}

VellumcrestMessageMetadata& VellumcrestMessageMetadata::operator=(const VellumcrestMessageMetadata& other)
{
    // Self-assignment must not reach the wiping of lists that are also the source.
    if (this != &other) {
        vellumcrest_serialized_object::operator=(other);
        Text = other.Text;
        ReceiptRequested = other.ReceiptRequested;
        FurtherTexts = other.FurtherTexts;
        AssignWiped(FurtherIds, other.FurtherIds);
        AssignWiped(SecondFurtherIds, other.SecondFurtherIds);
    }
    return *this;
}

// The order of these calls is the stored layout; changing it would misread stored messages.
void VellumcrestMessageMetadata::bufferize(vellumcrest_serializer& serializer)
{
    BufferizeText(serializer, Text);
    serializer.bufferize(ReceiptRequested);
    BufferizeTexts(serializer, FurtherTexts);
    BufferizeIds(serializer, FurtherIds);
    BufferizeIds(serializer, SecondFurtherIds);
}
