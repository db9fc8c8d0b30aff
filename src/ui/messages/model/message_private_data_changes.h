#pragma once
// A pending change to one message's private data, queued with a
// set-private-data action: the fields it changes are named by the bits of
// its mask, so that changes queued one after the other can each be applied
// to the newest stored private data. Never stored. Built by our own
// commands (read marks, replied and forwarded marks, flags, deletion marks,
// receipts).
//
// Fatal, for our own callers: a mask naming a bit no field has ("not all
// change states handled").
#include "ui/documents/model/wiped_text.h"

#include "ui/shell/actions/action_payloads.h"

#include <cstdint>

class VellumcrestMessagePrivateData;

class VellumcrestMessagePrivateDataChanges : public PrivateDataChange
{
public:
    enum ChangeBit : std::uint32_t {
        kUnread = 0x1,
        kReplied = 0x2,
        kForwarded = 0x4,
        kFlag = 0x8, // the flag together with its text
        kMarkedForDeletion = 0x10,
        kReceiptHandled = 0x20,
    };

    VellumcrestMessagePrivateDataChanges() = default;
    VellumcrestMessagePrivateDataChanges(const VellumcrestMessagePrivateDataChanges&) = default;
    VellumcrestMessagePrivateDataChanges& operator=(const VellumcrestMessagePrivateDataChanges&) = delete;
    ~VellumcrestMessagePrivateDataChanges() override;

    // Copies each field whose bit is set into the private data.
    void ApplyTo(VellumcrestMessagePrivateData& private_data) const;

    bool Unread = false;
    bool Replied = false;
    bool Forwarded = false;
    std::uint32_t Flag = 0;
    WipedText FlagText;
    bool MarkedForDeletion = false;
    bool ReceiptHandled = false;
    std::uint32_t ChangeMask = 0;
};
