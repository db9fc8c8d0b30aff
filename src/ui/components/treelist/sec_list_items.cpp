// Reading and writing item values: texts, images, states, data and the
// extended state word, with values left on callback resolved by the owner.
#include "ui/components/treelist/sec_list_base.h"

#include <algorithm>

// Finds where a cell's text is stored: in the row itself for sub-item 0, otherwise in the
// sub-item's record. A null result means the number is out of range or has no record, and GetItem
// and SetItem then fail. The pointer refers into the row, so writing through it changes the item.
ListText* SECListBaseC::TextSlot(SECListRowRec& row, int sub_item) const
{
    if (sub_item == 0)
        return &row.text;
    if (sub_item < 1 || sub_item > sub_item_count_)
        return nullptr;
    SECListCellRec* cell = row.SubItem(sub_item);
    return cell != nullptr ? &cell->text : nullptr;
}

// Fills the fields named in item.mask from the row and collects in pending those that the owner
// must supply. With resolve set, one notification fetches them all.
bool SECListBaseC::GetItem(LVITEMA& item, bool copy_text, bool resolve) const
{
    SECListRowRec* row = GetRow(item.iItem);
    if (row == nullptr)
        return false;
    std::uint32_t pending = 0;
    if ((item.mask & LVIF_TEXT) != 0) {
        const ListText* slot = TextSlot(*row, item.iSubItem);
        if (slot == nullptr)
            return false;
        if (slot->IsCallback()) {
            pending |= LVIF_TEXT;
            // When the owner is about to be asked, the text starts out empty; otherwise the caller
            // receives the callback marker itself.
            item.text = resolve ? ListText::None() : ListText::Callback();
        } else {
            item.text = copy_text ? slot->CutTo(item.cchTextMax) : *slot;
        }
    }
    if ((item.mask & LVIF_IMAGE) != 0) {
        item.iImage = row->image;
        if (row->image == I_IMAGECALLBACK)
            pending |= LVIF_IMAGE;
    }
    if ((item.mask & LVIF_STATE) != 0) {
        // Any bit in callback_mask_ sends the whole state request to the owner, whichever bits
        // were asked for.
        if (callback_mask_ != 0)
            pending |= LVIF_STATE;
        // The derived bits are answered even when the owner is asked for the
        // rest, so that a read without resolving still sees the selection.
        std::uint32_t state = row->state & item.stateMask & ~kDerivedStateBits;
        if ((item.stateMask & LVIS_SELECTED) != 0 && IsItemSelected(item.iItem))
            state |= LVIS_SELECTED;
        if ((item.stateMask & LVIS_FOCUSED) != 0 && item.iItem == focus_item_)
            state |= LVIS_FOCUSED;
        if ((item.stateMask & LVIS_DROPHILITED) != 0 && item.iItem == drop_hilite_item_)
            state |= LVIS_DROPHILITED;
        item.state = state;
    }
    // The item's data goes along with every pending request, even if the caller did not ask for
    // it, so the owner can use it to recognise the item.
    if ((item.mask & LVIF_PARAM) != 0 || pending != 0)
        item.lParam = row->data;
    if (resolve && pending != 0) {
        // The mask is narrowed to what is missing, and the caller gets it back that way. Asking
        // for text and image when only the text is on callback leaves LVIF_TEXT.
        item.mask = pending;
        NotifyGetDispInfo(item);
    }
    return true;
}

// Writes the fields named in item.mask. The row and the text slot are checked before anything is
// stored, so a false result means nothing was changed.
bool SECListBaseC::SetItem(const LVITEMA& item, bool redraw)
{
    SECListRowRec* row = GetRow(item.iItem);
    if (row == nullptr)
        return false;
    ListText* slot = nullptr;
    if ((item.mask & LVIF_TEXT) != 0) {
        slot = TextSlot(*row, item.iSubItem);
        if (slot == nullptr)
            return false;
    }
    // With this flag the given values replace callback markers in the row; without it they are
    // passed to the owner and the markers stay.
    const bool store_answers = (item.mask & LVIF_DI_SETITEM) != 0;
    std::uint32_t pending = 0;
    if (slot != nullptr) {
        if (item.text.IsCallback()) {
            *slot = ListText::Callback();
            pending |= LVIF_TEXT;
        } else if (slot->IsCallback() && !store_answers) {
            // A text the owner supplies stays the owner's unless it says so.
            pending |= LVIF_TEXT;
        } else {
            *slot = item.text;
        }
    }
    if ((item.mask & LVIF_IMAGE) != 0) {
        if (row->image == I_IMAGECALLBACK && !store_answers)
            pending |= LVIF_IMAGE;
        else
            row->image = item.iImage;
    }
    bool state_changed = false;
    bool drop_changed = false;
    if ((item.mask & LVIF_STATE) != 0) {
        const std::uint32_t mask = item.stateMask;
        // Selection, focus and drop highlight are kept by the list and not in row.state, so each
        // has its own branch. A call that changes nothing does not count as a change.
        if ((mask & LVIS_SELECTED) != 0)
            state_changed |=
                (item.state & LVIS_SELECTED) != 0 ? SelectionAdd(item.iItem) : SelectionRemove(item.iItem);
        if ((mask & LVIS_FOCUSED) != 0) {
            const int before = focus_item_;
            // Only one item can have the focus, so setting it here takes it from the previous one,
            // while clearing it on an item that lacks it does nothing.
            if ((item.state & LVIS_FOCUSED) != 0)
                focus_item_ = item.iItem;
            else if (focus_item_ == item.iItem)
                focus_item_ = -1;
            if (before != focus_item_) {
                state_changed = true;
                RedrawItem(before, false, false, false, false);
            }
        }
        // The drop highlight follows the same rule as the focus: one item at most, and the one
        // losing it is redrawn.
        if ((mask & LVIS_DROPHILITED) != 0) {
            const int before = drop_hilite_item_;
            if ((item.state & LVIS_DROPHILITED) != 0)
                drop_hilite_item_ = item.iItem;
            else if (drop_hilite_item_ == item.iItem)
                drop_hilite_item_ = -1;
            if (before != drop_hilite_item_) {
                state_changed = drop_changed = true;
                RedrawItem(before, false, false, false, true);
            }
        }
        const std::uint32_t stored_mask = mask & ~kDerivedStateBits;
        // Bits outside the mask keep their value: a state of 1100 with mask 0110 and new bits 0010
        // becomes 1010.
        const std::uint32_t stored = (row->state & ~stored_mask) | (item.state & stored_mask);
        state_changed |= stored != row->state;
        row->state = stored;
    }
    if ((item.mask & LVIF_PARAM) != 0)
        row->data = item.lParam;
    // Values that belong to the owner are sent in a copy whose mask names only them, after the row
    // has taken its own.
    if (pending != 0) {
        LVITEMA rest = item;
        rest.mask = pending;
        NotifySetDispInfo(rest);
    }
    if ((item.mask & LVIF_TEXT) != 0)
        MarkRowForMeasuring(item.iItem);
    // The row under the editor is not redrawn from here.
    if (redraw && (((item.mask & LVIF_IMAGE) != 0) || state_changed) && item.iItem != edited_item_)
        RedrawItem(item.iItem, false, false, false, drop_changed);
    return true;
}

bool SECListBaseC::SetItem(int item, int sub_item, std::uint32_t mask, const ListText& text, int image,
                           std::uint32_t state, std::uint32_t state_mask, std::intptr_t data)
{
    LVITEMA record;
    record.mask = mask;
    record.iItem = item;
    record.iSubItem = sub_item;
    record.text = text;
    record.iImage = image;
    record.state = state;
    record.stateMask = state_mask;
    record.lParam = data;
    return SetItem(record, true);
}

// Changes only the extended state word. From item just the index is used, and its other fields are
// ignored.
bool SECListBaseC::SetItemEx(const LVITEMA& item, const SECListExState& ex)
{
    SECListRowRec* row = GetRow(item.iItem);
    if (row == nullptr)
        return false;
    if ((ex.mask & kExStateValid) != 0) {
        const std::uint32_t stored = (row->ext_state & ~ex.stateMask) | (ex.state & ex.stateMask);
        if (stored != row->ext_state) {
            row->ext_state = stored;
            RedrawItem(item.iItem, !HasStyleEx(LVXS_FULLROWSELECT), false, false, false);
        }
    }
    InvalidateItemLayout(item.iItem);
    if (item.iItem != edited_item_)
        RedrawItem(item.iItem, true, false, false, false);
    return true;
}

bool SECListBaseC::GetItemEx(const LVITEMA& item, SECListExState& ex, bool resolve) const
{
    const SECListRowRec* row = GetRow(item.iItem);
    if (row == nullptr)
        return false;
    // With nothing asked for, ex is left untouched and the call still succeeds for an existing
    // row.
    if ((ex.mask & kExStateValid) == 0)
        return true;
    // Once any extended bit is on callback, the owner answers alone and the row's stored word is
    // not consulted.
    if (ex_callback_mask_ != 0 && resolve) {
        ex.mask = kExStateValid;
        NotifyGetDispInfoEx(item, ex);
        return true;
    }
    ex.state = row->ext_state & ex.stateMask;
    return true;
}

bool SECListBaseC::SetItemText(int item, int sub_item, const ListText& text)
{
    LVITEMA record;
    record.mask = LVIF_TEXT;
    record.iItem = item;
    record.iSubItem = sub_item;
    record.text = text;
    record.cchTextMax = text.IsCallback() ? 0 : static_cast<int>(text.str().size());
    return SetItem(record, true);
}

bool SECListBaseC::SetItemText(int item, int sub_item, const std::string& text)
{
    return SetItemText(item, sub_item, ListText::Of(text));
}

// Returns the length in bytes. The text is cleared first, so a missing item or cell gives an empty
// string and 0.
int SECListBaseC::GetItemText(int item, int sub_item, std::string& text, int capacity) const
{
    text.clear();
    LVITEMA record;
    record.mask = LVIF_TEXT;
    record.iItem = item;
    record.iSubItem = sub_item;
    record.cchTextMax = capacity;
    if (!GetItem(record, true, true))
        return 0;
    // GetItem shortens only stored text, so one supplied by the owner is cut to the capacity here.
    text = CutListText(record.text.str(), capacity);
    return static_cast<int>(text.size());
}

bool SECListBaseC::SetItemState(int item, std::uint32_t state, std::uint32_t mask)
{
    LVITEMA record;
    record.mask = LVIF_STATE;
    record.iItem = item;
    record.state = state;
    record.stateMask = mask;
    return SetItem(record, true);
}

std::uint32_t SECListBaseC::GetItemState(int item, std::uint32_t mask) const
{
    LVITEMA record;
    record.mask = LVIF_STATE;
    record.iItem = item;
    record.stateMask = mask;
    // Read without resolving, so the owner is not asked. A missing item gives 0, the same as an
    // item with none of the bits set.
    return GetItem(record, true, false) ? record.state : 0;
}

bool SECListBaseC::SetItemData(int item, std::intptr_t data)
{
    LVITEMA record;
    record.mask = LVIF_PARAM;
    record.iItem = item;
    record.lParam = data;
    return SetItem(record, true);
}

std::intptr_t SECListBaseC::GetItemData(int item) const
{
    LVITEMA record;
    record.mask = LVIF_PARAM;
    record.iItem = item;
    // A result of 0 may mean stored data of 0 or no such item.
    return GetItem(record, true, false) ? record.lParam : 0;
}

bool SECListBaseC::ItemNeedsCallback(int item) const
{
    const SECListRowRec* row = GetRow(item);
    if (row == nullptr)
        return false;
    // The two masks apply to the whole list, so a bit in either makes this true for every existing
    // item.
    if (row->text.IsCallback() || row->image == I_IMAGECALLBACK || callback_mask_ != 0 ||
        ex_callback_mask_ != 0)
        return true;
    // Only sub-items that a column shows are examined.
    for (int c = 0; c < GetColumnCount(); ++c) {
        const SECListCellRec* cell = row->SubItem(model_->Column(c).iSubItem);
        if (cell != nullptr && cell->text.IsCallback())
            return true;
    }
    return false;
}

// Finds the nearest item after start, or before it when a backward flag is given, that has at
// least one of the requested states. The start item itself is excluded, so -1 begins a forward
// search at item 0, and -1 is also the answer when nothing is found.
int SECListBaseC::GetNextItem(int start, std::uint32_t flags) const
{
    const int count = GetItemCount();
    const bool backwards = (flags & (LVNI_ABOVE | LVNI_TOLEFT)) != 0;
    const std::uint32_t states = flags & 0xF;
    int i = backwards ? start - 1 : std::max(start + 1, 0);
    // With no state requested the direct neighbour is the answer, provided it exists.
    if (states == 0)
        return i >= 0 && i < count ? i : -1;
    if (i < 0 || i >= count)
        return -1;
    if ((states & ~kDerivedStateBits) == 0 && callback_mask_ == 0) {
        // Only derived states asked: look among the few items that have them
        // instead of walking the list (callers enumerate selections this way).
        std::vector<int> candidates;
        if ((states & LVNI_SELECTED) != 0)
            candidates = GetSelectedItems();
        if ((states & LVNI_FOCUSED) != 0 && focus_item_ >= 0)
            candidates.push_back(focus_item_);
        if ((states & LVNI_DROPHILITED) != 0 && drop_hilite_item_ >= 0)
            candidates.push_back(drop_hilite_item_);
        int found = -1;
        for (int candidate : candidates) {
            // Forward keeps the smallest candidate from i on, backward the largest up to i. With
            // 2, 5 and 9 selected and a start of 5, forward gives 9 and backward 2. The candidates
            // need no order, and duplicates do no harm.
            if (backwards ? candidate <= i && candidate > found
                          : candidate >= i && (found < 0 || candidate < found))
                found = candidate;
        }
        return found;
    }
    const int step = backwards ? -1 : 1;
    // Other states are stored in each row, so here the items are visited one by one.
    for (; i >= 0 && i < count; i += step)
        if ((GetItemState(i, states) & states) != 0)
            return i;
    return -1;
}

// Moves the drop highlight to another item, clearing the old one first; a negative item only
// clears it.
void SECListBaseC::SetDropHilite(int item)
{
    if (drop_hilite_item_ >= 0)
        SetItemState(drop_hilite_item_, 0, LVIS_DROPHILITED);
    if (item >= 0)
        SetItemState(item, LVIS_DROPHILITED, LVIS_DROPHILITED);
}
