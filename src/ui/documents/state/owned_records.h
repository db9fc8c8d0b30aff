#pragma once
// A CRehashMap from 64-bit ids to records it owns: the document state's maps
// (17 buckets, block 10, the map's own regrowth rule). The map holds plain
// pointers; this wrapper deletes them with the entry and with itself.
#include "engine/foundation/containers/vellumcrest_rehash_map.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vc::documents {

template <class Record> class OwnedRecords
{
public:
    static constexpr std::uint32_t kInitialBuckets = 17;
    static constexpr int kBlockSize = 10;

    OwnedRecords() = default;
    OwnedRecords(const OwnedRecords&) = delete;
    OwnedRecords& operator=(const OwnedRecords&) = delete;
    ~OwnedRecords() { Clear(); }

    Record* Find(std::int64_t id) const
    {
        Record* const* found = map_.PLookup(id);
        return found == nullptr ? nullptr : *found;
    }
    bool Contains(std::int64_t id) const { return map_.PLookup(id) != nullptr; }

    // Takes the record under the id; a record already there is deleted.
    Record& Put(std::int64_t id, std::unique_ptr<Record> record)
    {
        Remove(id);
        Record* raw = record.release();
        map_.SetAt(id, raw);
        return *raw;
    }
    // The record under the id, made empty when missing.
    Record& FindOrAdd(std::int64_t id)
    {
        if (Record* found = Find(id))
            return *found;
        return Put(id, std::make_unique<Record>());
    }
    bool Remove(std::int64_t id)
    {
        Record* found = Find(id);
        if (found == nullptr)
            return false;
        map_.RemoveKey(id);
        delete found;
        return true;
    }
    void Clear()
    {
        map_.ForEach([](std::int64_t, Record* record) { delete record; });
        map_.RemoveAll();
    }

    // Only while empty: the bucket table sized for a count about to be read.
    void SizeFor(std::uint32_t count)
    {
        if (count > 0)
            map_.InitHashTable(count);
    }

    int Count() const { return map_.GetCount(); }
    bool IsEmpty() const { return map_.IsEmpty(); }
    std::uint32_t BucketCount() const { return map_.GetHashTableSize(); }

    // visit(id, record) for every entry, in the map's order.
    template <class Visit> void ForEach(Visit&& visit) const
    {
        map_.ForEach([&](std::int64_t id, Record* record) { visit(id, record); });
    }

    // visit(id, record) for every entry, by ascending id: the stored form
    // does not depend on the bucket table, so a state read back writes the
    // same bytes.
    template <class Visit> void ForEachInIdOrder(Visit&& visit) const
    {
        std::vector<std::pair<std::int64_t, Record*>> entries;
        entries.reserve(static_cast<std::size_t>(map_.GetCount()));
        map_.ForEach([&](std::int64_t id, Record* record) { entries.emplace_back(id, record); });
        std::sort(entries.begin(), entries.end(),
                  [](const auto& left, const auto& right) { return left.first < right.first; });
        for (const auto& [id, record] : entries)
            visit(id, record);
    }

private:
    CRehashMap<std::int64_t, std::int64_t, Record*, Record*> map_{kInitialBuckets, kBlockSize};
};

} // namespace vc::documents
