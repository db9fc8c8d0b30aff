/*
 * Copies, stores and wipes one user's record of a document, and answers from it what is unread.
 * The notes and tasks rules compare a revision kept here with the header's current one, and the
 * matching Mark method copies that revision over, so the answer stays false until the header's
 * number rises again. Receipts are merged into the list already held.
 */
#include "ui/documents/model/document_private_data.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "ui/documents/model/document_private_data_changes.h"
#include "ui/documents/model/vellumcrest_document.h"

#include <algorithm>

VellumcrestDocumentPrivateData::~VellumcrestDocumentPrivateData()
{
    WipeValue(LastReadVersion);
    WipeValue(FlagColour);
    WipeValue(FurtherNumbers);
    WipeValue(NotesSeen);
    WipeValue(TasksSeen);
    WipeValue(ShareListSeen);
    WipeValue(Hidden);
    WipeValues(ReceiptsSent);
}

// The self-assignment test is needed because the receipts list is wiped before it is copied:
// without it, assigning an object to itself would destroy its own receipts.
VellumcrestDocumentPrivateData&
VellumcrestDocumentPrivateData::operator=(const VellumcrestDocumentPrivateData& other)
{
    if (this != &other) {
        vellumcrest_serialized_object::operator=(other);
        LastReadVersion = other.LastReadVersion;
        FlagColour = other.FlagColour;
        FlagText = other.FlagText;
        FurtherNumbers = other.FurtherNumbers;
        NotesSeen = other.NotesSeen;
        TasksSeen = other.TasksSeen;
        ShareListSeen = other.ShareListSeen;
        Hidden = other.Hidden;
        // Comes before the copy, which may free the old buffer or overwrite it in part.
        WipeValues(ReceiptsSent);
        ReceiptsSent = other.ReceiptsSent;
    }
    return *this;
}

void VellumcrestDocumentPrivateData::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(LastReadVersion);
    serializer.bufferize(FlagColour);
    BufferizeText(serializer, FlagText);
    // The array has a fixed length of three, so the numbers go out one by one without a count.
    for (std::uint32_t& number : FurtherNumbers)
        serializer.bufferize(number);
    serializer.bufferize(NotesSeen);
    serializer.bufferize(TasksSeen);
    serializer.bufferize(ShareListSeen);
    serializer.bufferize(Hidden);
    BufferizeNumbers(serializer, ReceiptsSent);
}

// The ids are compared as signed numbers. With 3 last read, version 4 by someone else is unread
// and version 3 is not; the user's own version never is.
bool VellumcrestDocumentPrivateData::IsVersionUnread(std::string_view user,
                                                     std::uint32_t last_complete_version,
                                                     std::string_view creator) const
{
    return creator != user && static_cast<std::int32_t>(last_complete_version) > LastReadVersion;
}

// With 4 seen and a header revision of 5, the notes are unread unless this user made the last
// change.
bool VellumcrestDocumentPrivateData::AreNotesUnread(const VellumcrestDocument& header,
                                                    std::string_view user) const
{
    return header.HasNotes() && header.GetLastNotesEditor() != user && NotesSeen < header.GetNotesRevision();
}

void VellumcrestDocumentPrivateData::MarkNotesSeen(const VellumcrestDocument& header)
{
    NotesSeen = header.GetNotesRevision();
}

bool VellumcrestDocumentPrivateData::AreTasksUnread(const VellumcrestDocument& header,
                                                    std::string_view user) const
{
    return header.GetLastTasksEditor() != user && TasksSeen < header.GetTasksRevision();
}

void VellumcrestDocumentPrivateData::MarkTasksSeen(const VellumcrestDocument& header)
{
    TasksSeen = header.GetTasksRevision();
}

// The search runs on the growing list, so an id repeated within the change set is added once too:
// {3} held and {0, 3, 5, 5} merged gives {3, 5}.
void VellumcrestDocumentPrivateData::MergeReceipts(const VellumcrestDocumentPrivateDataChanges& changes)
{
    for (const std::uint32_t id : changes.ReceiptsSent)
        if (id != 0 && std::find(ReceiptsSent.begin(), ReceiptsSent.end(), id) == ReceiptsSent.end())
            AppendWiped(ReceiptsSent, id);
}
