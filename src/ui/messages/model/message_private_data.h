#pragma once
// One user's own state of one message (class tag 0x1000A), which only that
// user sees: the flag and its note, read, replied, forwarded, marked for
// deletion (the Deleted Messages filter) and whether the sender's receipt
// request was answered. It changes through change records
// (VellumcrestMessagePrivateDataChanges), applied in turn to the newest
// stored copy. A new object is also the engine's default private data for a
// message that has none yet: unread, nothing else set.
//
// Stored fields, in order: flag (u32 varint), flag text (string), unread,
// replied, forwarded, marked for deletion, receipt handled (bool each),
// further texts (string array; written empty here and kept as read).
// Version 2 is written, 1 and 2 are read.
#include "ui/documents/model/wiped_text.h"

#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>

class VellumcrestMessagePrivateData : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x1000A;
    static constexpr std::uint32_t kMinimumClassVersion = 1;
    static constexpr std::uint32_t kClassVersion = 2;

    // The flag prompt's colours.
    enum FlagColour : std::uint32_t { kNoFlag = 0, kRed = 1, kBlue = 2, kWhite = 3, kGreen = 4, kYellow = 5 };

    VellumcrestMessagePrivateData() = default;
    VellumcrestMessagePrivateData(const VellumcrestMessagePrivateData&) = default;
    VellumcrestMessagePrivateData& operator=(const VellumcrestMessagePrivateData&) = default;
    ~VellumcrestMessagePrivateData() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    std::uint32_t Flag = kNoFlag;
    WipedText FlagText;
    bool Unread = true;
    bool Replied = false;
    bool Forwarded = false;
    bool MarkedForDeletion = false;
    bool ReceiptHandled = false;
    WipedTextList FurtherTexts;
};
