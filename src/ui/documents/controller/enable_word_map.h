#pragma once
// The documents' enable words by id, with a generation that changes on every
// change of the map: whoever combines words (the selection's enabling) keeps
// the generation it read and knows its result is stale once it differs.
// Only reading access is handed out, so no word changes unnoticed.
#include "engine/foundation/containers/vellumcrest_rehash_map.h"

#include <cstdint>
#include <utility>

class EnableWordMap
{
public:
    explicit EnableWordMap(std::uint32_t hash_table_size = 17, int block_size = 10)
        : words_(hash_table_size, block_size)
    {}

    int GetCount() const { return words_.GetCount(); }
    bool IsEmpty() const { return words_.IsEmpty(); }

    const std::uint64_t* PLookup(std::int64_t id) const { return words_.PLookup(id); }

    // Stores the document's word; storing the word it already has changes
    // nothing, the generation included.
    void SetAt(std::int64_t id, std::uint64_t word)
    {
        if (std::uint64_t* stored = words_.PLookup(id)) {
            if (*stored == word)
                return;
            *stored = word;
        } else {
            words_.SetAt(id, word);
        }
        ++generation_;
    }

    bool RemoveKey(std::int64_t id)
    {
        if (!words_.RemoveKey(id))
            return false;
        ++generation_;
        return true;
    }

    void RemoveAll()
    {
        words_.RemoveAll();
        ++generation_;
    }

    // Calls visit(id, word) for every document.
    template <class Visit> void ForEach(Visit&& visit) const { words_.ForEach(std::forward<Visit>(visit)); }

    // Changes whenever a word is added, changed or removed.
    std::uint64_t Generation() const { return generation_; }

private:
    CRehashMap<std::int64_t, std::int64_t, std::uint64_t, std::uint64_t> words_;
    std::uint64_t generation_ = 0;
};
