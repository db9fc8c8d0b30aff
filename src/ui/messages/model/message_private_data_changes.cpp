/*
 * Applies a queued change to a message's private data, field by field as its mask names them, and
 * wipes its plain values on destruction.
 */
#include "ui/messages/model/message_private_data_changes.h"

#include "ui/messages/model/message_private_data.h"
#include "ui/shell/actions/change_mask.h"

VellumcrestMessagePrivateDataChanges::~VellumcrestMessagePrivateDataChanges()
{
    WipeValue(Unread);
    WipeValue(Replied);
    WipeValue(Forwarded);
    WipeValue(Flag);
    WipeValue(MarkedForDeletion);
    WipeValue(ReceiptHandled);
    WipeValue(ChangeMask);
}

// A mask of 0x9 copies Unread and the flag with its text, and leaves the other fields as they are.
void VellumcrestMessagePrivateDataChanges::ApplyTo(VellumcrestMessagePrivateData& private_data) const
{
    vc::shell::ChangeMaskWalk mask(ChangeMask);
    mask.Copy(kUnread, private_data.Unread, Unread);
    mask.Copy(kReplied, private_data.Replied, Replied);
    mask.Copy(kForwarded, private_data.Forwarded, Forwarded);
    if (mask.Take(kFlag)) {
        private_data.Flag = Flag;
        private_data.FlagText = FlagText;
    }
    mask.Copy(kMarkedForDeletion, private_data.MarkedForDeletion, MarkedForDeletion);
    mask.Copy(kReceiptHandled, private_data.ReceiptHandled, ReceiptHandled);
    // Must come after every field above: a mask of 0x41 still has 0x40 left here.
    mask.ExpectAllTaken("VellumcrestMessagePrivateDataChanges::ApplyTo");
}
