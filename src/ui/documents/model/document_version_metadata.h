#pragma once
// What a document keeps per version (class tag 0x10004): the description
// typed at check-in or import, whether the author asked its readers for a
// receipt, and the size of the version's file when it was stored.
//
// Stored fields, in order: description (string), receipt requested (u32, 1
// or 0), size (u64). Version 2 is written, 1 and 2 are read.
#include "ui/documents/model/wiped_text.h"

#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>

class VellumcrestDocumentVersionMetadata : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10004;
    static constexpr std::uint32_t kMinimumClassVersion = 1;
    static constexpr std::uint32_t kClassVersion = 2;

    VellumcrestDocumentVersionMetadata() = default;
    VellumcrestDocumentVersionMetadata(const VellumcrestDocumentVersionMetadata&) = default;
    VellumcrestDocumentVersionMetadata& operator=(const VellumcrestDocumentVersionMetadata&) = default;
    ~VellumcrestDocumentVersionMetadata() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    WipedText Description;
    std::uint32_t ReceiptRequested = 0;
    std::uint64_t Size = 0;
};
