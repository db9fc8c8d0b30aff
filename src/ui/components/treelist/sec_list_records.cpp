/*
 * Maps a 1-based sub-item number to its slot, or null outside the range.
 */
#include "ui/components/treelist/sec_list_records.h"

SECListCellRec* SECListRowRec::SubItem(int k) const
{
    if (k < 1 || static_cast<std::size_t>(k) > sub_items.size())
        return nullptr;
    return sub_items[static_cast<std::size_t>(k - 1)].get();
}
