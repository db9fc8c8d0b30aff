#pragma once
// The message header (class tag 0x10007): subject, sender, recipients, the
// attachments flag and the reference chain. Every message carries it
// encrypted; the list, the preview and the filters read it.
//
// Stored fields, in order: subject, sender (strings), recipients (string
// array, in the order the author typed them), attachments (bool; messages
// built here always carry false), reference chain (u64 varint array: the
// messages this one answers, oldest first, the one directly answered last;
// empty for a new or forwarded message). Version 2 is written, 1 and 2 are
// read, with no difference between them.
//
// A header is another user's data; every text, name and id is zeroed before
// its memory goes back.
#include "ui/documents/model/wiped_text.h"
#include "ui/messages/model/wiped_ids.h"

#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <string>
#include <string_view>

class VellumcrestMessage : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10007;
    static constexpr std::uint32_t kMinimumClassVersion = 1;
    static constexpr std::uint32_t kClassVersion = 2;

    VellumcrestMessage() = default;
    VellumcrestMessage(const VellumcrestMessage&) = default;
    // The reference chain replaced goes back zeroed.
    VellumcrestMessage& operator=(const VellumcrestMessage& other);
    ~VellumcrestMessage() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // The recipients joined by "; "; empty without recipients.
    std::string GetRecipientsText() const;
    // The sender's name is one of the recipients (names compared exactly).
    bool IsSenderARecipient() const;

    WipedText Subject;
    // The author's user name, as the author's client wrote it: readers take
    // the header through VouchedMessageHeader, which holds it to the
    // message's signed creator.
    WipedText Sender;
    WipedTextList Recipients;
    bool HasAttachments = false;
    ObjectIdList ReferenceChain;
};
