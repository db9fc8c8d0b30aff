// Inserting and deleting items, and keeping the focus, anchor,
// drop-highlight, edited item and selection on the same items meanwhile.
#include "ui/components/treelist/sec_list_base.h"

#include <algorithm>

namespace {

// Where an item index goes when count items are deleted from first on: later
// items move down, items inside the range (and any past the new end) go to
// the item before the range.
int IndexAfterDeletion(int index, int first, int count, int new_count)
{
    if (index < first)
        return index;
    // Deleting 3 rows from row 4 on takes index 9 to 6 and index 5 to 3. With first at 0, an index
    // inside the range becomes -1, which means no item.
    if (index >= first + count)
        index -= count;
    else
        index = first - 1;
    if (index >= new_count)
        index = std::min(first, new_count) - 1;
    return index;
}

// A row inserted exactly at index pushes the old item there down, so equality shifts too: with at
// = 2 and count = 3, index 2 becomes 5 and index 1 stays. Because at is not negative, an index of
// -1 stays -1.
int IndexAfterInsertion(int index, int at, int count = 1)
{
    return index >= at ? index + count : index;
}

} // namespace

// Takes ownership of the record and returns the row it landed on. An index past the end appends; a
// negative index or a null record gives -1, and the record is destroyed with the parameter.
int SECListBaseC::InsertRow(int index, std::unique_ptr<SECListRowRec> record)
{
    if (record == nullptr || index < 0)
        return -1;
    index = std::min(index, GetItemCount());
    // Column 0 can show the item's own text, so one slot fewer than the columns is needed: 4
    // columns and a sub_item_count_ of 2 give 3 slots. A record that already has more keeps them.
    const std::size_t wanted = static_cast<std::size_t>(std::max(sub_item_count_, GetColumnCount() - 1));
    while (record->sub_items.size() < wanted)
        record->sub_items.push_back(std::make_unique<SECListCellRec>());
    // The selection model moves the selection with the rows.
    model_->InsertRow(index, std::move(record));
    focus_item_ = IndexAfterInsertion(focus_item_, index);
    anchor_item_ = IndexAfterInsertion(anchor_item_, index);
    drop_hilite_item_ = IndexAfterInsertion(drop_hilite_item_, index);
    edited_item_ = IndexAfterInsertion(edited_item_, index);
    edit_pending_item_ = IndexAfterInsertion(edit_pending_item_, index);
    // With no focus, as after the first insertion into an empty list, row 0 is focused and
    // selected, whichever row was just inserted.
    if (focus_item_ < 0)
        SetSelectedFocus(0, true);
    return index;
}

// Inserts the records as one block, so the model is told once and the kept indexes shift once by
// the whole count. The entries must not be null, since each is dereferenced to fill up its
// sub-items.
int SECListBaseC::InsertRows(int index, std::vector<std::unique_ptr<SECListRowRec>> records)
{
    if (records.empty() || index < 0)
        return -1;
    index = std::min(index, GetItemCount());
    // Taken now because the vector is moved into the model below, while the index shifts still
    // need the count.
    const int count = static_cast<int>(records.size());
    const std::size_t wanted = static_cast<std::size_t>(std::max(sub_item_count_, GetColumnCount() - 1));
    for (const std::unique_ptr<SECListRowRec>& record : records)
        while (record->sub_items.size() < wanted)
            record->sub_items.push_back(std::make_unique<SECListCellRec>());
    model_->InsertRows(index, std::move(records));
    focus_item_ = IndexAfterInsertion(focus_item_, index, count);
    anchor_item_ = IndexAfterInsertion(anchor_item_, index, count);
    drop_hilite_item_ = IndexAfterInsertion(drop_hilite_item_, index, count);
    edited_item_ = IndexAfterInsertion(edited_item_, index, count);
    edit_pending_item_ = IndexAfterInsertion(edit_pending_item_, index, count);
    if (focus_item_ < 0)
        SetSelectedFocus(0, true);
    return index;
}

// Inserts an empty record first and then fills it through SetItem, so the row exists in the model
// before its values are set.
int SECListBaseC::InsertItem(const LVITEMA& item)
{
    std::unique_ptr<SECListRowRec> record = CreateRow();
    const int index = InsertRow(item.iItem, std::move(record));
    if (index < 0)
        return -1;
    LVITEMA values = item;
    // The index InsertRow returned can be smaller than the requested one, so the values must go to
    // that row and not to item.iItem.
    values.iItem = index;
    values.iSubItem = 0;
    SetItem(values, auto_update_);
    // With auto_update_ off, a long run of insertions does not pay for the scroll bars at every
    // row.
    if (auto_update_)
        UpdateScrollBars();
    return index;
}

int SECListBaseC::InsertItem(std::uint32_t mask, int item, const ListText& text, std::uint32_t state,
                             std::uint32_t state_mask, int image, std::intptr_t data)
{
    LVITEMA record;
    record.mask = mask;
    record.iItem = item;
    record.text = text;
    record.state = state;
    record.stateMask = state_mask;
    record.iImage = image;
    record.lParam = data;
    return InsertItem(record);
}

int SECListBaseC::InsertItem(int item, const std::string& text, int image)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, item, ListText::Of(text), 0, 0, image, 0);
}

int SECListBaseC::InsertItem(int item, const std::string& text)
{
    return InsertItem(LVIF_TEXT, item, ListText::Of(text), 0, 0, 0, 0);
}

// A null record means the front of the list. When the record is not found, the iItem the caller
// passed in decides the place.
int SECListBaseC::InsertItemAfter(const SECListRowRec* record, LVITEMA item)
{
    if (record == nullptr)
        item.iItem = 0;
    else if (const int index = FindRow(record); index >= 0)
        item.iItem = index + 1;
    return InsertItem(item);
}

// The new row takes the record's own index, which moves the record and all rows after it down by
// one.
int SECListBaseC::InsertItemBefore(const SECListRowRec* record, LVITEMA item)
{
    if (record == nullptr)
        item.iItem = 0;
    else if (const int index = FindRow(record); index >= 0)
        item.iItem = index;
    return InsertItem(item);
}

bool SECListBaseC::DeleteItem(const SECListRowRec* record)
{
    const int index = FindRow(record);
    return index >= 0 && DeleteItems(index, 1);
}

// Deletes up to count rows and moves every kept index along. The edit, the redraw request and the
// notification come before the model drops the rows, since they refer to items that must still
// exist; the index corrections come after, since they need the new row count.
bool SECListBaseC::DeleteItems(int first, int count)
{
    if (!IsValidItem(first) || count <= 0)
        return false;
    // A count reaching past the end is cut: first = 8 and count = 5 in a list of 10 rows deletes
    // 2.
    count = std::min(count, GetItemCount() - first);
    if (edited_item_ >= first && edited_item_ < first + count)
        EndLabelEdit(false);
    RedrawItem(std::max(first - 1, 0), false, true, true, false);
    // One notification for the whole range, before anything goes.
    NotifyDeleteItem(first);
    model_->RemoveRows(first, count);
    const int new_count = GetItemCount();
    top_index_ = std::max(0, std::min(top_index_, new_count - 1));
    focus_item_ = IndexAfterDeletion(focus_item_, first, count, new_count);
    anchor_item_ = IndexAfterDeletion(anchor_item_, first, count, new_count);
    drop_hilite_item_ = IndexAfterDeletion(drop_hilite_item_, first, count, new_count);
    edited_item_ = IndexAfterDeletion(edited_item_, first, count, new_count);
    // Unlike the focus, a pending edit is not handed to a neighbour when its item goes; it is
    // cancelled.
    if (edit_pending_item_ >= first && edit_pending_item_ < first + count)
        CancelPendingEdit();
    else
        edit_pending_item_ = IndexAfterDeletion(edit_pending_item_, first, count, new_count);
    // If the deletion took the whole selection, the item that now has the focus is selected. When
    // the focus fell to -1, nothing is.
    if (!selectionModel()->hasSelection() && focus_item_ >= 0)
        SetSelectedFocus(focus_item_, true);
    UpdateScrollBars();
    return true;
}

// Resets the kept indexes directly, as no item is left for them to move to. It does not call
// NotifyDeleteItem, unlike DeleteItems, and answers true for an empty list too.
bool SECListBaseC::DeleteAllItems()
{
    CancelPendingEdit();
    if (edited_item_ >= 0)
        EndLabelEdit(false);
    model_->RemoveAllRows();
    top_index_ = 0;
    focus_item_ = -1;
    anchor_item_ = -1;
    drop_hilite_item_ = -1;
    edited_item_ = -1;
    UpdateScrollBars();
    viewport()->update();
    return true;
}
