#include "ui/documents/model/document_private_data_changes.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/documents/model/document_private_data.h"

VellumcrestDocumentPrivateDataChanges::~VellumcrestDocumentPrivateDataChanges()
{
    WipeValue(NewLastReadVersion);
    WipeValue(ShareListStampAtReading);
    WipeValue(FlagColour);
    WipeValue(Hidden);
    WipeValue(FurtherNumbers);
    WipeValues(ReceiptsSent);
    WipeValue(NotesSeen);
    WipeValue(TasksSeen);
    WipeValue(ShareListSeen);
    WipeValue(ChangeMask);
}

void VellumcrestDocumentPrivateDataChanges::CopyFrom(const VellumcrestDocumentPrivateData& private_data)
{
    ChangeMask = kCompleteCopy;
    NewLastReadVersion = private_data.LastReadVersion;
    ShareListStampAtReading = 0;
    FlagColour = private_data.FlagColour;
    FlagText = private_data.FlagText;
    Hidden = private_data.Hidden;
    FurtherNumbers = private_data.FurtherNumbers;
    WipeValues(ReceiptsSent);
    ReceiptsSent = private_data.ReceiptsSent;
    NotesSeen = private_data.NotesSeen;
    TasksSeen = private_data.TasksSeen;
    ShareListSeen = private_data.ShareListSeen;
}

void VellumcrestDocumentPrivateDataChanges::ApplyTo(VellumcrestDocumentPrivateData& private_data) const
{
    std::uint32_t left = ChangeMask;
    const auto handle = [&left](std::uint32_t bit) {
        const bool named = (left & bit) != 0;
        left &= ~bit;
        return named;
    };
    if (handle(kLastReadVersion) && NewLastReadVersion >= private_data.LastReadVersion) {
        private_data.LastReadVersion = NewLastReadVersion;
        if (private_data.ShareListSeen == 0)
            private_data.ShareListSeen = static_cast<std::uint32_t>(ShareListStampAtReading);
    }
    if (handle(kFlag)) {
        private_data.FlagColour = FlagColour;
        private_data.FlagText = FlagText;
    }
    if (handle(kHidden))
        private_data.Hidden = Hidden;
    const std::uint32_t further_bits[] = {kFurtherNumber0, kFurtherNumber1, kFurtherNumber2};
    for (std::size_t i = 0; i < FurtherNumbers.size(); ++i)
        if (handle(further_bits[i]))
            private_data.FurtherNumbers[i] = FurtherNumbers[i];
    if (handle(kReceiptsSent))
        private_data.MergeReceipts(*this);
    if (handle(kNotesSeen))
        private_data.NotesSeen = NotesSeen;
    if (handle(kTasksSeen))
        private_data.TasksSeen = TasksSeen;
    if (handle(kShareListSeen))
        private_data.ShareListSeen = ShareListSeen;
    if (ChangeMask != kCompleteCopy && left != 0)
        VC_FATAL_TEXT("VellumcrestDocumentPrivateDataChanges::ApplyTo", "not all change states handled");
}
