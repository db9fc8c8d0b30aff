#pragma once
// The most recently used records of one class, deserialized, at most 64 of
// them, slot 0 the most recent. The database reads and writes users, objects,
// object private data and cached reconstructed versions through one cache each
// (vellumcrest_record_caches).
//
// - fetch: a hit at slot i trades places with slot 0 (the others stay where
//   they are: a hit is not a full move to the front); a miss reads and
//   deserializes the record and puts it in slot 0, moving every slot back one
//   and releasing slot 63 when the cache is full.
// - write: stores a clone of the caller's record (a new number when it is
//   0x80000000, written back to the caller); a cached stale copy at slot i
//   takes slot 0's record and the clone goes to slot 0; an uncached one is
//   inserted at slot 0 as on a miss.
// - remove: deletes the record from the data file and drops its slot.
// A record number is held by at most one slot. The cache never changes a
// cached record; a released slot's record lives on while a caller holds it.
//
// Record numbers come from the database index. A number the data file lacks
// is the datastore's fatal error. Bytes that do not read as a record of the
// cache's class are refused by try_fetch with the logged reason; fetch treats
// them as fatal ("serialize_object_from_array", "deserialization failed").
// All of it runs under the database's lock.
#include "engine/database/cache/vellumcrest_record_pointer.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

template <class T> class vellumcrest_record_cache
{
public:
    static constexpr std::size_t kCapacity = 64;

    vellumcrest_record_cache() { slots_.reserve(kCapacity); }
    vellumcrest_record_cache(const vellumcrest_record_cache&) = delete;
    vellumcrest_record_cache& operator=(const vellumcrest_record_cache&) = delete;

    // The record stored under number, from the cache or the data file.
    vc::Status try_fetch(std::uint32_t number, vellumcrest_datastore& store,
                         vellumcrest_record_pointer<T>& out)
    {
        out.release();
        if (const std::size_t slot = find(number); slot != kNotCached) {
            out = slots_[slot];
            if (slot > 0)
                std::swap(slots_[0], slots_[slot]);
            return vc::Status::ok();
        }
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        store.read_record(number, &data, &size);
        std::unique_ptr<vellumcrest_serialized_object> read;
        if (vc::Status status = try_serialize_object_from_array(
                size, data, &vellumcrest_engine_serializer::object_builder, T::kClassTag, read);
            !status)
            return status;
        std::unique_ptr<T> record(static_cast<T*>(read.release()));
        record->set_record_number(number);
        out = vellumcrest_record_pointer<T>(std::move(record));
        insert_at_front(out);
        return vc::Status::ok();
    }

    vellumcrest_record_pointer<T> fetch(std::uint32_t number, vellumcrest_datastore& store)
    {
        vellumcrest_record_pointer<T> out;
        if (!try_fetch(number, store, out))
            VC_FATAL_TEXT("serialize_object_from_array", "deserialization failed");
        return out;
    }

    // Stores the record under number (a new one when it is 0x80000000, written
    // back); the cache keeps a clone, never the caller's object.
    void write(const T& record, std::uint32_t& number, vellumcrest_datastore& store)
    {
        std::unique_ptr<T> copy = record.clone();
        ClearBuffer bytes;
        serialize_object_to_array(copy.get(), bytes);
        store.write_record(&number, bytes.GetSize(), bytes.GetData());
        copy->set_record_number(number);
        vellumcrest_record_pointer<T> fresh(std::move(copy));
        if (const std::size_t slot = find(number); slot != kNotCached) {
            if (slot > 0)
                slots_[slot] = slots_[0];
            slots_[0] = std::move(fresh);
            return;
        }
        insert_at_front(fresh);
    }

    // Deletes the record from the data file and drops it from the cache.
    void remove(std::uint32_t number, vellumcrest_datastore& store)
    {
        store.delete_record(number);
        drop(number);
    }

    // Forgets a record without touching the data file.
    void drop(std::uint32_t number)
    {
        if (const std::size_t slot = find(number); slot != kNotCached)
            slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(slot));
    }

    // Releases every slot: after close, abort and compaction the numbers are stale.
    void clear() { slots_.clear(); }

    std::size_t size() const { return slots_.size(); }
    // The record in a slot (0 is the most recent); fatal outside the cache.
    const vellumcrest_record_pointer<T>& slot(std::size_t index) const
    {
        VC_CHECK(index < slots_.size(), "vellumcrest_record_cache::slot");
        return slots_[index];
    }

private:
    static constexpr std::size_t kNotCached = static_cast<std::size_t>(-1);

    std::size_t find(std::uint32_t number) const
    {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i]->get_record_number() == number)
                return i;
        return kNotCached;
    }

    void insert_at_front(const vellumcrest_record_pointer<T>& record)
    {
        if (slots_.size() == kCapacity)
            slots_.pop_back();
        slots_.insert(slots_.begin(), record);
    }

    std::vector<vellumcrest_record_pointer<T>> slots_;
};
