/*
 * Insertion and removal both search first and then use the reported index as the place to change,
 * which keeps the array sorted and free of repeats.
 */
#include "ui/shell/filter_tree/sorted_object_ids.h"

#include <algorithm>

bool FindObjIDSorted(const ObjectIds& ids, std::int64_t id, std::size_t* index)
{
    // In 2, 5, 9 a search for 6 reports index 2, and one for 12 reports 3, the end.
    const auto found = std::lower_bound(ids.begin(), ids.end(), id);
    if (index != nullptr)
        *index = static_cast<std::size_t>(found - ids.begin());
    return found != ids.end() && *found == id;
}

void InsertObjIDSorted(ObjectIds& ids, std::int64_t id)
{
    std::size_t index = 0;
    if (!FindObjIDSorted(ids, id, &index))
        ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(index), id);
}

void RemoveObjIDSorted(ObjectIds& ids, std::int64_t id)
{
    std::size_t index = 0;
    if (FindObjIDSorted(ids, id, &index))
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(index));
}
