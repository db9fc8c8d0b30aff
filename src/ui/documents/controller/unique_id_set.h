#pragma once
// The unique ids a change of many documents has made so far, to find two
// documents that would end with the same name in the same folder. Two ids
// are the same when their null flags, lengths and bytes are. Each look-up
// hashes the id's bytes, so a move of thousands of documents stays linear.
// The copies kept zero themselves when the set goes.
#include "engine/objects/audits/vellumcrest_object_unique_id.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class UniqueIdSet
{
public:
    // False (nothing added) when the same id is held already.
    bool Insert(const vellumcrest_object_unique_id& id)
    {
        const std::uint64_t hash = Hash(id);
        const auto [first, last] = positions_.equal_range(hash);
        for (auto it = first; it != last; ++it)
            if (ids_[it->second].is_equal(id))
                return false;
        positions_.emplace(hash, ids_.size());
        ids_.push_back(id);
        return true;
    }

private:
    static std::uint64_t Hash(const vellumcrest_object_unique_id& id)
    {
        // FNV-1a over the bytes; the null flag goes in first.
        std::uint64_t hash = 14695981039346656037ull ^ (id.is_null() ? 1u : 0u);
        const ClearBuffer& value = id.get_value();
        const std::uint8_t* bytes = value.GetData();
        for (std::uint32_t i = 0; i < value.GetSize(); ++i) {
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
        return hash;
    }

    std::vector<vellumcrest_object_unique_id> ids_;
    std::unordered_multimap<std::uint64_t, std::size_t> positions_;
};
