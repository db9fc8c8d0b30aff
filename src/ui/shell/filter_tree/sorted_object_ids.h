#pragma once
// Arrays of object ids kept sorted ascending by their signed 64-bit value,
// each id at most once, so that every look-up is a binary search and ids go
// in at their place instead of being sorted again.
#include <cstddef>
#include <cstdint>
#include <vector>

using ObjectIds = std::vector<std::int64_t>;

// True with the id's index, or false with the index at which it would have
// to go to keep the order.
bool FindObjIDSorted(const ObjectIds& ids, std::int64_t id, std::size_t* index);
// Nothing happens when the id is present already.
void InsertObjIDSorted(ObjectIds& ids, std::int64_t id);
// Nothing happens when the id is absent.
void RemoveObjIDSorted(ObjectIds& ids, std::int64_t id);
