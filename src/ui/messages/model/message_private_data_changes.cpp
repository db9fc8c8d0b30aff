#include "ui/messages/model/message_private_data_changes.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/messages/model/message_private_data.h"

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

void VellumcrestMessagePrivateDataChanges::ApplyTo(VellumcrestMessagePrivateData& private_data) const
{
    std::uint32_t left = ChangeMask;
    const auto handle = [&left](std::uint32_t bit) {
        const bool named = (left & bit) != 0;
        left &= ~bit;
        return named;
    };
    if (handle(kUnread))
        private_data.Unread = Unread;
    if (handle(kReplied))
        private_data.Replied = Replied;
    if (handle(kForwarded))
        private_data.Forwarded = Forwarded;
    if (handle(kFlag)) {
        private_data.Flag = Flag;
        private_data.FlagText = FlagText;
    }
    if (handle(kMarkedForDeletion))
        private_data.MarkedForDeletion = MarkedForDeletion;
    if (handle(kReceiptHandled))
        private_data.ReceiptHandled = ReceiptHandled;
    if (left != 0)
        VC_FATAL_TEXT("VellumcrestMessagePrivateDataChanges::ApplyTo", "not all change states handled");
}
