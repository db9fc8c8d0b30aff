#pragma once
// The records the tree/list library's list owns: one per item, one per
// sub-item of an item, one per column. Item and sub-item records have virtual
// destructors so that derived controls (the tree) can keep their own record
// classes, made by their CreateRow.
#include "ui/components/treelist/list_text.h"

#include <QRect>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One sub-item (column cell beyond the item's own text). A new sub-item's
// text is on callback.
class SECListCellRec
{
public:
    SECListCellRec() = default;
    virtual ~SECListCellRec() = default;

    ListText text = ListText::Callback();
    std::uint32_t reserved = 0;
    QRect text_rect; // relative to the cell, set by measuring
};

// One item. Sub-item k (k = 1, 2, ...) is sub_items[k - 1]. The state word
// holds the stored state bits only: selected, focused and drop-highlighted
// belong to the list.
class SECListRowRec
{
public:
    SECListRowRec() = default;
    virtual ~SECListRowRec() = default;
    SECListRowRec(const SECListRowRec&) = delete;
    SECListRowRec& operator=(const SECListRowRec&) = delete;

    // The sub-item k (1-based), or null when the record has no such slot.
    SECListCellRec* SubItem(int k) const;

    std::vector<std::unique_ptr<SECListCellRec>> sub_items;
    ListText text;
    std::uint32_t state = 0;
    std::int32_t image = 0;
    std::intptr_t data = 0;
    std::int32_t height = 0; // -1: the next measuring starts from nothing
    std::uint32_t ext_state = 0;
    bool dirty = true; // must be measured again before layout or drawing
    QRect label_rect;  // relative to the row origin
    QRect icon_rect;
    QRect state_rect; // an area derived controls may set; hit testing reports it
    // The record's place in its list, as the list's model last numbered it
    // (-1 before it is inserted); only the model reads and writes it.
    std::int32_t model_index = -1;
};

// One column, in display order. Sub-item index 0 shows the item's own text.
class SECListColumnRec
{
public:
    virtual ~SECListColumnRec() = default;

    std::uint32_t mask = 0;
    std::int32_t fmt = 0; // 0 left, 1 right, 2 centred, 3 centred text rectangle
    std::int32_t cx = 0;
    std::string heading;
    std::uint32_t reserved = 0;
    std::int32_t iSubItem = 0;
};
