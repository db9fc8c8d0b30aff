#pragma once
// A change set of a document's private data: the fields it changes, named by
// the bits of its mask, so that changes queued one after the other can each
// be applied to the newest stored private data. A mask of all bits marks a
// complete copy (a document copied into another office). The sets are built
// by our own commands: marking as read (bits 0, 7, 8, 9), flagging (1),
// receipts (6), deleting or restoring (2).
//
// Fatal, for our own callers: a set that is not a complete copy and names a
// bit no rule handles ("not all change states handled").
#include "ui/documents/model/wiped_text.h"

#include "ui/shell/actions/action_payloads.h"

#include <array>
#include <cstdint>
#include <vector>

class VellumcrestDocumentPrivateData;

class VellumcrestDocumentPrivateDataChanges : public PrivateDataChange
{
public:
    enum ChangeBit : std::uint32_t {
        kLastReadVersion = 1u << 0,
        kFlag = 1u << 1, // colour and text together
        kHidden = 1u << 2,
        kFurtherNumber0 = 1u << 3,
        kFurtherNumber1 = 1u << 4,
        kFurtherNumber2 = 1u << 5,
        kReceiptsSent = 1u << 6,
        kNotesSeen = 1u << 7,
        kTasksSeen = 1u << 8,
        kShareListSeen = 1u << 9,
        kCompleteCopy = 0xFFFFFFFFu,
    };

    VellumcrestDocumentPrivateDataChanges() = default;
    VellumcrestDocumentPrivateDataChanges(const VellumcrestDocumentPrivateDataChanges&) = default;
    VellumcrestDocumentPrivateDataChanges& operator=(const VellumcrestDocumentPrivateDataChanges&) = delete;
    ~VellumcrestDocumentPrivateDataChanges() override;

    // A complete copy of the private data; the share-list stamp at reading is 0.
    void CopyFrom(const VellumcrestDocumentPrivateData& private_data);
    // Each bit of the mask by its rule: bit 0 only raises the last read
    // version (and then sets the share list seen from the stamp while it is
    // still 0), bit 6 merges receipts, the others replace their fields.
    void ApplyTo(VellumcrestDocumentPrivateData& private_data) const;

    std::int32_t NewLastReadVersion = 0;
    // The object's share-list timestamp when it was read; only with bit 0.
    std::int32_t ShareListStampAtReading = 0;
    std::uint32_t FlagColour = 0;
    WipedText FlagText;
    bool Hidden = false;
    std::array<std::uint32_t, 3> FurtherNumbers{0, 0, 0};
    std::vector<std::uint32_t> ReceiptsSent;
    std::uint32_t NotesSeen = 0;
    std::uint32_t TasksSeen = 0;
    std::uint32_t ShareListSeen = 0;
    std::uint32_t ChangeMask = 0;
};
