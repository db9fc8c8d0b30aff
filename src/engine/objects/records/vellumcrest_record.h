#pragma once
// The secondary base of every class the local database keeps as a numbered
// record: the record's number in the data file and the count of record
// pointers that hold it. A record class derives from
// vellumcrest_serialized_object first and from this base second; the virtual
// destructor lets a record pointer delete the whole record through this base.
//
// Destroying a record that is still held, or lowering the count below 0, is a
// fatal program error: both mean the record cache lost track of a pointer.
#include <cstdint>

class vellumcrest_record
{
public:
    // The number of a record that has not been stored yet.
    static constexpr std::uint32_t kNotStored = 0x80000000u;

    vellumcrest_record() = default;
    // A copy is a new record: not stored, not held.
    vellumcrest_record(const vellumcrest_record&) {}
    vellumcrest_record& operator=(const vellumcrest_record&) { return *this; }
    virtual ~vellumcrest_record();

    std::uint32_t get_record_number() const { return record_number_; }
    bool is_stored() const { return record_number_ != kNotStored; }
    // Only the database assigns numbers.
    void set_record_number(std::uint32_t number) { record_number_ = number; }

    std::int32_t get_reference_count() const { return reference_count_; }
    // Only record pointers change the count.
    void increment_reference_count() { ++reference_count_; }
    void decrement_reference_count();

private:
    std::uint32_t record_number_ = kNotStored;
    std::int32_t reference_count_ = 0;
};
