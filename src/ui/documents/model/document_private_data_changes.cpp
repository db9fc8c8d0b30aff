/*
 * Carries chosen fields of a user's private data from one copy to another. CopyFrom fills a set
 * with everything and marks it as complete; ApplyTo goes through the mask and writes the named
 * fields into the target. Even a complete copy does not simply overwrite: the last read version
 * can only rise and receipts are merged, so a target that is further ahead keeps both.
 */
#include "ui/documents/model/document_private_data_changes.h"

#include "ui/documents/model/document_private_data.h"
#include "ui/shell/actions/change_mask.h"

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
    vc::shell::ChangeMaskWalk mask(ChangeMask);
    // Take stands first, so the bit is taken even when the version is then ignored. With 5 held, 4
    // changes nothing, while an equal 5 passes and can still fill in the share-list stamp below.
    if (mask.Take(kLastReadVersion) && NewLastReadVersion >= private_data.LastReadVersion) {
        private_data.LastReadVersion = NewLastReadVersion;
        if (private_data.ShareListSeen == 0)
            private_data.ShareListSeen = static_cast<std::uint32_t>(ShareListStampAtReading);
    }
    if (mask.Take(kFlag)) {
        private_data.FlagColour = FlagColour;
        private_data.FlagText = FlagText;
    }
    mask.Copy(kHidden, private_data.Hidden, Hidden);
    const std::uint32_t further_bits[] = {kFurtherNumber0, kFurtherNumber1, kFurtherNumber2};
    for (std::size_t i = 0; i < FurtherNumbers.size(); ++i)
        mask.Copy(further_bits[i], private_data.FurtherNumbers[i], FurtherNumbers[i]);
    if (mask.Take(kReceiptsSent))
        private_data.MergeReceipts(*this);
    mask.Copy(kNotesSeen, private_data.NotesSeen, NotesSeen);
    mask.Copy(kTasksSeen, private_data.TasksSeen, TasksSeen);
    // Runs after the rule for bit 0, so an explicit share-list value wins over the stamp set
    // there.
    mask.Copy(kShareListSeen, private_data.ShareListSeen, ShareListSeen);
    // A complete copy has all 32 bits set but only bits 0 to 9 have a rule, so it must skip the
    // check for bits left over.
    if (ChangeMask != kCompleteCopy)
        mask.ExpectAllTaken("VellumcrestDocumentPrivateDataChanges::ApplyTo");
}
