#pragma once
// The message body (class tag 0x10008): the text and whether the author asks
// each recipient for a read receipt, with three further lists that this
// client writes empty and keeps as read, so that a message of a newer client
// passes through unchanged.
//
// Stored fields, in order: text (string), receipt requested (bool), further
// texts (string array), further ids and second further ids (u64 varint
// arrays). Version 2 is written, 1 and 2 are read.
#include "ui/documents/model/wiped_text.h"
#include "ui/messages/model/wiped_ids.h"

#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>

class VellumcrestMessageMetadata : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10008;
    static constexpr std::uint32_t kMinimumClassVersion = 1;
    static constexpr std::uint32_t kClassVersion = 2;

    VellumcrestMessageMetadata() = default;
    VellumcrestMessageMetadata(const VellumcrestMessageMetadata&) = default;
    // The id lists replaced go back zeroed.
    VellumcrestMessageMetadata& operator=(const VellumcrestMessageMetadata& other);
    ~VellumcrestMessageMetadata() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    WipedText Text;
    bool ReceiptRequested = false;
    WipedTextList FurtherTexts;
    ObjectIdList FurtherIds;
    ObjectIdList SecondFurtherIds;
};
