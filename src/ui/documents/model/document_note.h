#pragma once
// One note of a document (class tag 0x10002), an element of the metadata's
// note list. Notes form reply threads through their parent: a position in
// the note list, or -1 for a note that replies to none.
//
// Stored fields, in order: type (u32), time (signed seconds since 1970 as
// u64), subject, text, author (strings), parent (u32 holding the signed
// index), recipients (string array). Version 2 is written, 1 and 2 are read.
#include "ui/documents/model/wiped_text.h"

#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>

class CNote : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10002;
    static constexpr std::uint32_t kMinimumClassVersion = 1;
    static constexpr std::uint32_t kClassVersion = 2;
    static constexpr std::int32_t kNoParent = -1;

    // The choices of the new-note dialog, in its order.
    enum NoteType : std::uint32_t { kGeneral = 0, kAlert = 1, kInfo = 2, kQuestion = 3, kProblem = 4 };

    CNote() = default;
    CNote(const CNote&) = default;
    CNote& operator=(const CNote&) = default;
    ~CNote() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    std::uint32_t Type = kGeneral;
    std::int64_t Time = 0; // when the note was created
    WipedText Subject;
    WipedText Text;
    WipedText Author; // user name
    std::int32_t Parent = kNoParent;
    WipedTextList Recipients; // user names
};
