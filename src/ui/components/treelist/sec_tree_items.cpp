// Inserting, reading, changing and deleting items, and the sub-item texts.
#include "ui/components/treelist/sec_tree_base.h"

#include "ui/components/treelist/sec_tree_model.h"

#include <algorithm>

namespace {

// Compares two texts byte by byte with ASCII letters folded to lower case.
int CompareItemTextNoCase(const std::string& first, const std::string& second)
{
    const std::size_t length = std::min(first.size(), second.size());
    for (std::size_t i = 0; i < length; ++i) {
        // Unsigned bytes keep non-ASCII bytes above the letters; with a signed char they would
        // sort first. Folding moves 'A' (65) to 97 and leaves bytes outside A to Z alone.
        const unsigned char a = static_cast<unsigned char>(first[i]);
        const unsigned char b = static_cast<unsigned char>(second[i]);
        const unsigned char fa = a >= 'A' && a <= 'Z' ? static_cast<unsigned char>(a + 32) : a;
        const unsigned char fb = b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + 32) : b;
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    // The shared bytes are equal, so the shorter text comes first: ab before abc.
    if (first.size() == second.size())
        return 0;
    return first.size() < second.size() ? -1 : 1;
}

} // namespace

// --- Insertion -------------------------------------------------------------------

HTREEITEM SECTreeBaseC::InsertItem(const TVINSERTSTRUCTA& insert)
{
    return InsertNode(insert, true);
}

HTREEITEM SECTreeBaseC::InsertItem(std::uint32_t mask, const ListText& text, int image, int selected_image,
                                   std::uint32_t state, std::uint32_t state_mask, std::intptr_t data,
                                   HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCTA insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = mask;
    insert.item.text = text;
    insert.item.iImage = image;
    insert.item.iSelectedImage = selected_image;
    insert.item.state = state;
    insert.item.stateMask = state_mask;
    insert.item.lParam = data;
    return InsertItem(insert);
}

HTREEITEM SECTreeBaseC::InsertItem(const std::string& text, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(TVIF_TEXT, ListText::Of(text), 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM SECTreeBaseC::InsertItem(const std::string& text, int image, int selected_image, HTREEITEM parent,
                                   HTREEITEM after)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, ListText::Of(text), image, selected_image,
                      0, 0, 0, parent, after);
}

// Creates the item, finds its place among the parent's children, links it in between the model's
// begin and end calls, and gives it a row if asked and if it is on show. InsertItems passes false
// for give_row and makes the rows itself in one block. An unknown parent, or an hInsertAfter that
// is not a child of the parent, gives null and adds nothing.
HTREEITEM SECTreeBaseC::InsertNode(const TVINSERTSTRUCTA& insert, bool give_row)
{
    if (root_ == nullptr)
        CreateRoot();
    SECTreeItemNode* parent = NodeOf(insert.hParent);
    if (parent == nullptr)
        return nullptr;
    std::unique_ptr<SECTreeItemNode> created = NewNode();
    SECTreeItemNode* node = created.get();
    // Live from here on, so that sorting can read its text.
    live_nodes_.insert(node);
    TVITEMA values = insert.item;
    values.mask |= TVIF_HANDLE;
    std::uint32_t pending = 0;
    StoreFields(*node, values, pending);
    node->item.mask = values.mask;

    // Where it goes among the parent's children (the stored links: level
    // skipping changes navigation, not where children live).
    const HTREEITEM after = insert.hInsertAfter;
    const SECTreeNode* previous = nullptr;
    bool first = false;
    // Appends, also when hInsertAfter is null. With no children yet previous stays null, and the
    // link step below still takes the append path because both sides are null.
    if (after == nullptr || after == TVI_ROOT || after == TVI_LAST) {
        previous = parent->RawLastChild();
    } else if (after == TVI_FIRST) {
        first = true;
    } else if (after == TVI_SORT || after == TVI_SORT_DESCENDING) {
        const bool descending = after == TVI_SORT_DESCENDING;
        // Takes the children to be sorted already and stops at the first that must come after the
        // new item. Into a, c, d a new b finds c greater and lands after a. Equal texts do not
        // stop the scan, so a new item follows its equals.
        for (std::size_t i = 0; i < parent->RawChildCount(); ++i) {
            const int order = CompareItems(parent->RawChild(i), node);
            if (descending ? order < 0 : order > 0)
                break;
            previous = parent->RawChild(i);
        }
        first = previous == nullptr;
    } else {
        // After an item, which must be one of the parent's children.
        if (!IsValidItem(after) || after->RawParent() != parent) {
            // The node dies with created on return, so it must leave live_nodes_ or a dead pointer
            // would count as a live item.
            live_nodes_.erase(node);
            return nullptr;
        }
        previous = after;
    }
    // The model has to be told the index before the links change. After the child at index 2 the
    // new row is 3; at the front or under a childless parent it is 0.
    const int model_row = first || previous == nullptr ? 0 : static_cast<int>(previous->IndexInParent()) + 1;
    tree_model_->BeginInsert(parent, model_row);
    if (!first && previous == parent->RawLastChild())
        parent->AddLastChild(std::move(created));
    else
        parent->AddChild(std::move(created), first ? nullptr : previous);
    tree_model_->EndInsert();

    // StoreFields leaves out TVIS_EXPANDED, so it is read here, and it counts just when mask,
    // state and stateMask all name it. The flag is set directly, without the expand notifications,
    // and a childless item may carry it until children arrive.
    const bool expanded = (values.mask & TVIF_STATE) != 0 && (values.state & TVIS_EXPANDED) != 0 &&
                          (values.stateMask & TVIS_EXPANDED) != 0;
    node->SetExpanded(expanded);
    if (give_row && IsShown(node)) {
        GiveRow(node);
        if (GetAutoUpdate())
            RefreshLayout();
    }
    return node;
}

// Appends the items without rows first and then gives the rows together, which saves a row search
// and a layout per item. Items that cannot be inserted are skipped.
bool SECTreeBaseC::InsertItems(const TVITEMA* items, HTREEITEM parent, int count, bool redraw)
{
    SECTreeItemNode* parent_node = NodeOf(parent);
    if (items == nullptr || parent_node == nullptr || count < 0)
        return false;
    std::vector<SECTreeItemNode*> added;
    for (int i = 0; i < count; ++i) {
        TVINSERTSTRUCTA insert;
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item = items[i];
        if (HTREEITEM item = InsertNode(insert, false))
            added.push_back(AsItem(item));
    }
    if (!added.empty() && IsShown(added.front())) {
        // The new children follow the parent's shown subtree.
        const int row = GiveRow(added.front());
        // GiveRow has found the place for the first item and the others go right below it: with
        // the first at row 7 and three more, they take 8 to 10. Hidden ones get no row. New items
        // have no children yet, so one row each is enough.
        std::vector<SECTreeItemNode*> rest;
        for (std::size_t i = 1; i < added.size(); ++i)
            if ((added[i]->flags & kTreeItemHidden) == 0)
                rest.push_back(added[i]);
        InsertRowsFor(row + 1, rest);
    }
    if (redraw)
        RefreshLayout();
    return true;
}

// --- Item values -----------------------------------------------------------------

bool SECTreeBaseC::StoreFields(SECTreeItemNode& node, const TVITEMA& item, std::uint32_t& pending)
{
    // A stored callback marker means that the owner holds the value. Such a field is not
    // overwritten; its bit goes into pending, and SetItem passes the new value to the owner. Text
    // differs in one way: a callback marker may replace stored text. The result says whether text
    // was in the mask, not whether it changed.
    TVITEMA& stored = node.item;
    if ((item.mask & TVIF_IMAGE) != 0) {
        if (stored.iImage == I_IMAGECALLBACK)
            pending |= TVIF_IMAGE;
        else
            stored.iImage = item.iImage;
    }
    if ((item.mask & TVIF_SELECTEDIMAGE) != 0) {
        if (stored.iSelectedImage == I_IMAGECALLBACK)
            pending |= TVIF_SELECTEDIMAGE;
        else
            stored.iSelectedImage = item.iSelectedImage;
    }
    if ((item.mask & TVIF_CHILDREN) != 0) {
        if (stored.cChildren == I_CHILDRENCALLBACK)
            pending |= TVIF_CHILDREN;
        else
            stored.cChildren = item.cChildren;
    }
    if ((item.mask & TVIF_PARAM) != 0)
        stored.lParam = item.lParam;
    if ((item.mask & TVIF_STATE) != 0) {
        // Selection and drop highlight belong to the rows, expansion to Expand.
        const std::uint32_t mask = item.stateMask & ~(TVIS_SELECTED | TVIS_DROPHILITED | TVIS_EXPANDED);
        stored.state = (stored.state & ~mask) | (item.state & mask);
    }
    if ((item.mask & TVIF_TEXT) == 0)
        return false;
    if (item.text.IsCallback()) {
        stored.text = ListText::Callback();
    } else if (stored.text.IsCallback()) {
        pending |= TVIF_TEXT;
    } else {
        stored.text = item.text.IsText() ? ListText::Of(item.text.str()) : ListText::Of(std::string());
    }
    node.hanging_indent = false;
    return true;
}

bool SECTreeBaseC::SetItem(const TVITEMA& item)
{
    SECTreeItemNode* node = ItemNodeOf(item.hItem);
    if (node == nullptr)
        return false;
    const TVITEMA before = node->item;
    std::uint32_t pending = 0;
    const bool text_touched = StoreFields(*node, item, pending);
    // The owner is told of just the fields it holds. It gets the stored lParam, which already has
    // the new value if this call set one.
    if (pending != 0) {
        TVITEMA callback = item;
        callback.mask = pending;
        callback.lParam = node->item.lParam;
        NotifySetDispInfo(callback);
    }
    // Sent before the row test, because the model also holds items that have no row.
    if ((item.mask & TVIF_TEXT) != 0)
        tree_model_->NodeChanged(node);
    const int row = RowOf(node);
    if (row < 0)
        return true;
    bool drop_changed = false;
    if ((item.mask & TVIF_STATE) != 0) {
        const std::uint32_t row_mask = item.stateMask & (TVIS_SELECTED | TVIS_CUT | TVIS_DROPHILITED);
        if (row_mask != 0) {
            // Worked out before SetItemState can move the highlight: asking for it at row 4 while
            // row 2 has it gives true, and asking again once row 4 has it gives false.
            drop_changed = (row_mask & TVIS_DROPHILITED) != 0 &&
                           ((item.state & TVIS_DROPHILITED) != 0) != (GetDropHilite() == row);
            SECListCtrl::SetItemState(row, item.state & row_mask, row_mask);
        }
    }
    const std::uint32_t look = TVIS_OVERLAYMASK | TVIS_STATEIMAGEMASK | TVIS_BOLD;
    const bool changed = text_touched || drop_changed || ((before.state ^ node->item.state) & look) != 0 ||
                         before.iImage != node->item.iImage ||
                         before.iSelectedImage != node->item.iSelectedImage;
    if (changed && row != GetEditedItem()) {
        Remeasure(row);
        SECListCtrl::RedrawItem(row, false, true, false, drop_changed);
    }
    return true;
}

// Copies the requested fields into item. Those stored as callbacks are gathered in pending and, if
// resolve is set, asked of the owner. In that case item.mask is cut down to the pending fields, so
// a caller that uses the record again must set its mask anew.
bool SECTreeBaseC::GetItem(TVITEMA& item, bool copy_text, bool resolve) const
{
    const SECTreeItemNode* node = ItemNodeOf(item.hItem);
    if (node == nullptr)
        return false;
    const TVITEMA& stored = node->item;
    std::uint32_t pending = 0;
    if ((item.mask & TVIF_CHILDREN) != 0) {
        item.cChildren = stored.cChildren;
        if (stored.cChildren == I_CHILDRENCALLBACK)
            pending |= TVIF_CHILDREN;
    }
    if ((item.mask & TVIF_IMAGE) != 0) {
        item.iImage = stored.iImage;
        if (stored.iImage == I_IMAGECALLBACK)
            pending |= TVIF_IMAGE;
    }
    if ((item.mask & TVIF_SELECTEDIMAGE) != 0) {
        item.iSelectedImage = stored.iSelectedImage;
        if (stored.iSelectedImage == I_IMAGECALLBACK)
            pending |= TVIF_SELECTEDIMAGE;
    }
    if ((item.mask & TVIF_PARAM) != 0)
        item.lParam = stored.lParam;
    if ((item.mask & TVIF_STATE) != 0) {
        std::uint32_t state = stored.state;
        // Selection and drop highlight live on the row, and StoreFields keeps them off the node.
        // An item without a row therefore reads as neither.
        const int row = RowOf(node);
        if (row >= 0) {
            if (SECListBaseC::IsItemSelected(row))
                state |= TVIS_SELECTED;
            if (GetDropHilite() == row)
                state |= TVIS_DROPHILITED;
        }
        item.state = state & item.stateMask;
    }
    if ((item.mask & TVIF_TEXT) != 0) {
        if (stored.text.IsCallback()) {
            pending |= TVIF_TEXT;
            item.text = ListText::None();
        } else {
            item.text = copy_text ? stored.text.CutTo(item.cchTextMax) : stored.text;
        }
    }
    if (resolve && pending != 0) {
        item.lParam = stored.lParam;
        item.mask = pending;
        NotifyGetDispInfo(item);
    }
    return true;
}

bool SECTreeBaseC::SetItemImage(HTREEITEM item, int image, int selected_image)
{
    TVITEMA record;
    record.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    record.hItem = item;
    record.iImage = image;
    record.iSelectedImage = selected_image;
    return SetItem(record);
}

bool SECTreeBaseC::SetItemState(HTREEITEM item, std::uint32_t state, std::uint32_t mask)
{
    TVITEMA record;
    record.mask = TVIF_HANDLE | TVIF_STATE;
    record.hItem = item;
    record.state = state;
    record.stateMask = mask;
    return SetItem(record);
}

bool SECTreeBaseC::SetItemData(HTREEITEM item, std::intptr_t data)
{
    TVITEMA record;
    record.mask = TVIF_HANDLE | TVIF_PARAM;
    record.hItem = item;
    record.lParam = data;
    return SetItem(record);
}

bool SECTreeBaseC::SetItemLabel(HTREEITEM item, const std::string& text)
{
    TVITEMA record;
    record.mask = TVIF_HANDLE | TVIF_TEXT;
    record.hItem = item;
    record.text = ListText::Of(text);
    return SetItem(record);
}

bool SECTreeBaseC::GetItemImage(HTREEITEM item, int& image, int& selected_image) const
{
    TVITEMA record;
    record.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    record.hItem = item;
    if (!GetItem(record, false, true))
        return false;
    image = record.iImage;
    selected_image = record.iSelectedImage;
    return true;
}

std::uint32_t SECTreeBaseC::GetItemState(HTREEITEM item, std::uint32_t mask) const
{
    TVITEMA record;
    record.mask = TVIF_HANDLE | TVIF_STATE;
    record.hItem = item;
    record.stateMask = mask;
    return GetItem(record, false, false) ? record.state & mask : 0;
}

std::intptr_t SECTreeBaseC::GetItemData(HTREEITEM item) const
{
    const SECTreeItemNode* node = ItemNodeOf(item);
    return node != nullptr ? node->item.lParam : 0;
}

std::string SECTreeBaseC::GetItemText(HTREEITEM item, int column) const
{
    if (column == 0) {
        TVITEMA record;
        record.mask = TVIF_TEXT | TVIF_HANDLE;
        record.hItem = item;
        record.cchTextMax = kListTextBufferSize;
        if (!GetItem(record, true, true))
            return std::string();
        return CutListText(record.text.str(), kListTextBufferSize);
    }
    // With the store on, texts belong to the item and can be read while it has no row. Column 1 is
    // at index 0, so with two texts stored column 2 is the last that gives one. find is used so
    // that reading adds no entry.
    if (sub_item_store_ != nullptr) {
        const auto found = sub_item_store_->find(item);
        if (found == sub_item_store_->end() || column < 1 ||
            static_cast<std::size_t>(column) > found->second.size())
            return std::string();
        return CutListText(found->second[static_cast<std::size_t>(column - 1)], kListTextBufferSize);
    }
    std::string text;
    SECListBaseC::GetItemText(RowOf(item), column, text);
    return text;
}

bool SECTreeBaseC::SetItemText(HTREEITEM item, int column, const std::string& text)
{
    if (column == 0)
        return SetItemLabel(item, text);
    if (ItemNodeOf(item) == nullptr || column < 0)
        return false;
    const int row = RowOf(item);
    // Without the store the text lives in the row, so an item that is not on show cannot take one.
    if (sub_item_store_ == nullptr)
        return row >= 0 && SECListBaseC::SetItemText(row, column, text);
    if (column > GetColumnCount())
        return false;
    std::vector<std::string>& texts = (*sub_item_store_)[item];
    // Gaps are filled with empty texts: column 3 on an item with none stored makes the size 3 and
    // writes index 2.
    if (texts.size() < static_cast<std::size_t>(column))
        texts.resize(static_cast<std::size_t>(column));
    texts[static_cast<std::size_t>(column - 1)] = text;
    if (row >= 0) {
        Remeasure(row);
        SECListCtrl::RedrawItem(row, false, true, false, false);
    }
    return true;
}

// Switching off throws the stored texts away, and switching on later starts empty. Switching on
// twice keeps what is there. Texts already in the rows are not copied into the store.
void SECTreeBaseC::EnableSubItemStore(bool on)
{
    if (!on)
        sub_item_store_.reset();
    else if (sub_item_store_ == nullptr)
        sub_item_store_ = std::make_unique<SubItemTexts>();
}

std::string SECTreeBaseC::GetItemString(int row, int sub_item)
{
    const HTREEITEM item = ItemAtRow(row);
    if (item == nullptr)
        return std::string();
    if (sub_item == 0 || sub_item_store_ != nullptr)
        return GetItemText(item, sub_item);
    return SECListCtrl::GetItemString(row, sub_item);
}

bool SECTreeBaseC::GetItemRect(HTREEITEM item, QRect& rect, int code) const
{
    const int row = RowOf(item);
    if (row < 0) {
        rect = QRect();
        return false;
    }
    return SECListBaseC::GetItemRect(row, 0, rect, code);
}

int SECTreeBaseC::SetItemRowHeight(HTREEITEM item, int height)
{
    SECTreeItemNode* node = ItemNodeOf(item);
    if (node == nullptr)
        return 0;
    // The height is kept on the node and copied to the row, so it outlasts the row; RepointRows
    // takes it from the node again. The result is the old height, or 0 for an unknown item.
    const int old = node->row_height;
    node->row_height = height;
    if (SECListRowRec* row = GetRow(RowOf(item))) {
        row->height = height;
        Remeasure(RowOf(item));
        UpdateScrollBars();
    }
    return old;
}

int SECTreeBaseC::CompareItems(HTREEITEM first, HTREEITEM second) const
{
    // Stored texts are compared in place; callbacks are asked for.
    const SECTreeItemNode* a = ItemNodeOf(first);
    const SECTreeItemNode* b = ItemNodeOf(second);
    // Comparing in place avoids copies and looks at the whole text, whereas GetItemText cuts it at
    // kListTextBufferSize.
    if (a != nullptr && b != nullptr && !a->item.text.IsCallback() && !b->item.text.IsCallback())
        return CompareItemTextNoCase(a->item.text.str(), b->item.text.str());
    return CompareItemTextNoCase(GetItemText(first, 0), GetItemText(second, 0));
}

// --- Deletion ----------------------------------------------------------------------

bool SECTreeBaseC::DeleteItem(HTREEITEM item)
{
    if (root_ == nullptr)
        return true;
    if (NodeOf(item) == nullptr)
        return false;
    const bool ok = DeleteItemNode(item);
    if (GetAutoUpdate() || isVisible())
        RefreshLayout();
    return ok;
}

bool SECTreeBaseC::DeleteAllItems()
{
    return DeleteItem(TVI_ROOT);
}

// Removes one leaf in a fixed order: row, links, notification, live entry. The row goes while the
// node is still linked. The node is held by owned until the function returns, so its memory
// outlasts the notification, and it leaves live_nodes_ just after that. A node with children is
// refused, so callers must work from the leaves up.
bool SECTreeBaseC::DeleteOneNode(SECTreeItemNode* node)
{
    if (node->RawChildCount() != 0)
        return false;
    const int row = RowOf(node);
    if (row >= 0)
        SECListBaseC::DeleteItems(row, 1);
    tree_model_->BeginRemove(node);
    std::unique_ptr<SECTreeNode> owned = node->Unlink();
    tree_model_->EndRemove();
    // The owner may still read the item while it hears of its deletion.
    NotifyDeleteItem(node);
    live_nodes_.erase(node);
    return true;
}

bool SECTreeBaseC::DeleteItemNode(HTREEITEM item)
{
    SECTreeItemNode* start = NodeOf(item);
    if (start == nullptr)
        return false;
    if (start != root_.get()) {
        // Deepest first: always the first leaf below the start, then the start.
        bool ok = true;
        // Each turn goes down to the first leaf and deletes it. For A with children B and C, where
        // B holds D, the order is D, B, C and then A. A failure stops the loop and leaves the rest
        // in place.
        while (ok && start->RawChildCount() != 0) {
            SECTreeNode* leaf = start;
            while (leaf->RawChildCount() != 0)
                leaf = leaf->RawFirstChild();
            ok = DeleteOneNode(AsItem(leaf));
        }
        if (ok) {
            StopDropTimer();
            ok = DeleteOneNode(start);
        }
        return ok;
    }
    // The whole tree: the owner hears of every item in the same order (each
    // first leaf in turn is the post-order), then everything goes at once.
    tree_model_->BeginReset();
    // An explicit stack of nodes, each with the index of its next child, so that a deep tree does
    // not use up the call stack.
    std::vector<std::pair<SECTreeNode*, std::size_t>> path{{root_.get(), 0}};
    while (!path.empty()) {
        auto& [node, next_child] = path.back();
        if (next_child < node->RawChildCount()) {
            // Copied out before emplace_back, which may move the vector's storage and leave node
            // and next_child dangling.
            SECTreeNode* child = node->RawChild(next_child++);
            path.emplace_back(child, 0);
            continue;
        }
        if (node != root_.get()) {
            NotifyDeleteItem(node);
            live_nodes_.erase(node);
        }
        path.pop_back();
    }
    // The rows go before the nodes they point at.
    StopDropTimer();
    const bool ok = SECListBaseC::DeleteAllItems();
    root_.reset();
    live_nodes_.clear();
    if (sub_item_store_ != nullptr)
        sub_item_store_->clear();
    // Both branches lead on to EndReset, so the model is not left in the middle of a reset when
    // the list fails to drop its rows.
    if (ok)
        CreateRoot();
    else
        tree_model_->SetRoot(nullptr);
    tree_model_->EndReset();
    return ok;
}

// --- Counting ----------------------------------------------------------------------

bool SECTreeBaseC::ItemHasChildren(HTREEITEM item) const
{
    const SECTreeItemNode* node = NodeOf(item);
    return node != nullptr && node->GetFirstChild() != nullptr;
}

// Tells whether a childless item claims children that have not been added yet, so that it can
// still be expanded. An item with real children gives false, and HasAnyChildren joins both cases.
// The count may have to come from the owner, so a call can send a notification.
bool SECTreeBaseC::HasCallbackChildren(HTREEITEM item) const
{
    const SECTreeItemNode* node = ItemNodeOf(item);
    if (node == nullptr || node->GetFirstChild() != nullptr)
        return false;
    TVITEMA record;
    record.mask = TVIF_CHILDREN | TVIF_HANDLE;
    record.hItem = item;
    return GetItem(record, false, true) && record.cChildren > 0;
}

bool SECTreeBaseC::HasAnyChildren(const SECTreeItemNode* node) const
{
    return node->GetFirstChild() != nullptr || HasCallbackChildren(const_cast<SECTreeItemNode*>(node));
}

bool SECTreeBaseC::IsExpanded(HTREEITEM item) const
{
    const SECTreeItemNode* node = NodeOf(item);
    return node != nullptr && node->IsExpanded();
}

bool SECTreeBaseC::IsItemSelected(HTREEITEM item) const
{
    const int row = RowOf(item);
    return row >= 0 && SECListBaseC::IsItemSelected(row);
}

// Counts children, and with recursive also what lies below them. expanded_only limits the descent,
// not the direct children: with A open over 2 leaves and B closed over 3, the plain count is 2,
// the recursive one 2 + 2 + 3 = 7, and with expanded_only 2 + 2 = 4.
int SECTreeBaseC::GetChildCount(HTREEITEM item, bool recursive, bool expanded_only) const
{
    const SECTreeItemNode* node = NodeOf(item);
    if (node == nullptr)
        return 0;
    int count = 0;
    for (SECTreeNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        ++count;
        if (recursive && child->GetFirstChild() != nullptr && (!expanded_only || child->IsExpanded()))
            count += GetChildCount(child, true, expanded_only);
    }
    return count;
}
