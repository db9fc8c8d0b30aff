#pragma once
// One task of a document (class tag 0x10003), an element of the metadata's
// task list. Whoever creates a task sets its times and the two time-of-day
// flags before it is stored.
//
// Stored fields, in order: complete (bool), due time (signed seconds since
// 1970 as u64), due time of day given (u32), completion time (as the due
// time), completion time of day given (u32), completed by, description,
// details, assigned by (strings), recipients (string array). Version 2 is
// written, 1 and 2 are read.
#include "ui/documents/model/wiped_text.h"

#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>

class CTask : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10003;
    static constexpr std::uint32_t kMinimumClassVersion = 1;
    static constexpr std::uint32_t kClassVersion = 2;

    CTask() = default;
    CTask(const CTask&) = default;
    CTask& operator=(const CTask&) = default;
    ~CTask() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    bool Complete = false;
    std::int64_t DueTime = 0;
    // 1 when the time includes a time of day the user chose, 0 when only the date counts.
    std::uint32_t DueTimeOfDayGiven = 0;
    std::int64_t CompletionTime = 0;
    std::uint32_t CompletionTimeOfDayGiven = 0;
    WipedText CompletedBy; // a person's name, given when complete
    WipedText Description;
    WipedText Details;
    WipedText AssignedBy;     // user name of the task's author
    WipedTextList Recipients; // user names the task is assigned to
};
