#pragma once
// A counted handle to a record held by the database's record cache. Every
// non-null pointer adds one to the record's reference count; the pointer that
// lowers the count to 0 deletes the record, so a record that falls out of a
// cache stays alive while a caller still holds it.
//
// Handles are plain data under the database's lock: no atomics. Lowering a
// count that is already 0 means a pointer was lost track of and is fatal
// ("vellumcrest_record::decrement_reference_count", "invalid reference count").
// The record behind a handle is shared with the cache and must not be changed:
// a changed record is written back from a clone.
#include "engine/objects/records/vellumcrest_record.h"

#include <memory>
#include <type_traits>
#include <utility>

template <class T> class vellumcrest_record_pointer
{
    static_assert(std::is_base_of_v<vellumcrest_record, T>, "record pointers hold records");

public:
    vellumcrest_record_pointer() = default;
    // Takes a new record that nothing holds yet (count 0 -> 1).
    explicit vellumcrest_record_pointer(std::unique_ptr<T> fresh) { take(fresh.release()); }
    vellumcrest_record_pointer(const vellumcrest_record_pointer& other) { take(other.record_); }
    vellumcrest_record_pointer(vellumcrest_record_pointer&& other) noexcept
        : record_(std::exchange(other.record_, nullptr))
    {}
    vellumcrest_record_pointer& operator=(const vellumcrest_record_pointer& other)
    {
        if (record_ != other.record_) {
            T* const next = other.record_;
            if (next)
                next->increment_reference_count();
            release();
            record_ = next;
        }
        return *this;
    }
    vellumcrest_record_pointer& operator=(vellumcrest_record_pointer&& other) noexcept
    {
        if (this != &other) {
            release();
            record_ = std::exchange(other.record_, nullptr);
        }
        return *this;
    }
    ~vellumcrest_record_pointer() { release(); }

    // Drops this handle's share; deletes the record when it was the last.
    void release()
    {
        T* const record = std::exchange(record_, nullptr);
        if (!record)
            return;
        record->decrement_reference_count();
        if (record->get_reference_count() == 0)
            delete record;
    }

    T* get() const { return record_; }
    T& operator*() const { return *record_; }
    T* operator->() const { return record_; }
    explicit operator bool() const { return record_ != nullptr; }

private:
    void take(T* record)
    {
        record_ = record;
        if (record_)
            record_->increment_reference_count();
    }

    T* record_ = nullptr;
};
