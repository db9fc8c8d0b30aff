/*
 * Copies, stores and clears a message's header, and answers questions about its recipients. The
 * reference chain and the attachments flag are wiped explicitly here.
 */
#include "ui/messages/model/vellumcrest_message.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <algorithm>

VellumcrestMessage::~VellumcrestMessage()
{
    WipeValue(HasAttachments);
    WipeValues(ReferenceChain);
}

VellumcrestMessage& VellumcrestMessage::operator=(const VellumcrestMessage& other)
{
    // Assigning a header to itself must leave its chain alone, as AssignWiped clears what it
    // replaces.
    if (this != &other) {
        vellumcrest_serialized_object::operator=(other);
        Subject = other.Subject;
        Sender = other.Sender;
        Recipients = other.Recipients;
        HasAttachments = other.HasAttachments;
        AssignWiped(ReferenceChain, other.ReferenceChain);
    }
    return *this;
}

// The call order is the stored layout and must not change.
void VellumcrestMessage::bufferize(vellumcrest_serializer& serializer)
{
    BufferizeText(serializer, Subject);
    BufferizeText(serializer, Sender);
    BufferizeTexts(serializer, Recipients);
    serializer.bufferize(HasAttachments);
    BufferizeIds(serializer, ReferenceChain);
}

std::string VellumcrestMessage::GetRecipientsText() const
{
    std::string text;
    for (std::size_t i = 0; i < Recipients.size(); ++i) {
        // The separator goes before each name but the first, so "ann" and "bob" give "ann; bob"
        // with nothing trailing.
        if (i != 0)
            text.append("; ");
        text.append(Recipients[i].view());
    }
    return text;
}

bool VellumcrestMessage::IsSenderARecipient() const
{
    // Without recipients the answer is false.
    return std::any_of(Recipients.begin(), Recipients.end(),
                       [this](const WipedText& recipient) { return recipient == Sender; });
}
