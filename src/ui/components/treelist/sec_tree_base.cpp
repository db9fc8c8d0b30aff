// The tree's construction, creation, styles, node lookup and the
// notifications it sends to its owner.
#include "ui/components/treelist/sec_tree_base.h"

#include "ui/components/treelist/sec_tree_model.h"

#include <algorithm>

// The model is a child of the tree, so Qt deletes it; it only borrows the nodes, which root_ owns.
SECTreeBaseC::SECTreeBaseC(QWidget* parent) : SECListCtrl(parent), tree_model_(new SECTreeModel(this))
{
    // Rows are expanded and collapsed by the tree alone.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    ModifyListStyle(0, LVS_REPORT | LVS_SHAREIMAGELISTS, false);
    // No header, one selected item, labels on one line until styles say otherwise.
    SetTreeStyleEx(0, false);
    CreateRoot();
}

SECTreeRowRec::~SECTreeRowRec()
{
    // Breaks the link from the node's side too, so that a node never points at a destroyed row.
    Show(nullptr);
}

// Keeps the two pointers in step: the old node is released before the new one is taken, and null
// just releases.
void SECTreeRowRec::Show(SECTreeItemNode* shown)
{
    // The node may already belong to another row. If row B has taken the node from row A, a later
    // Show(nullptr) on A must leave the node pointing at B.
    if (node != nullptr && node->row == this)
        node->row = nullptr;
    node = shown;
    if (node != nullptr)
        node->row = this;
}

SECTreeBaseC::~SECTreeBaseC()
{
    // Nodes go without notifications: the owner may be half destroyed. The
    // rows outlive them (the list's model goes with the list) and let go of
    // them first.
    for (int row = 0; row < GetItemCount(); ++row)
        static_cast<SECTreeRowRec*>(GetRow(row))->Show(nullptr);
    sub_item_store_.reset();
    // The model holds a plain pointer to the root, so it must let go before the nodes are freed.
    tree_model_->SetRoot(nullptr);
    root_.reset();
}

// Makes the invisible root and hands it to the model. When run from the constructor, NewNode()
// resolves to this class's version, as a derived override is not yet in force.
void SECTreeBaseC::CreateRoot()
{
    root_ = NewNode();
    // An item is shown only when every ancestor is expanded, so a collapsed root would keep all
    // top-level items out of the rows.
    root_->SetExpanded(true);
    tree_model_->SetRoot(root_.get());
}

std::unique_ptr<SECTreeItemNode> SECTreeBaseC::NewNode()
{
    return std::make_unique<SECTreeItemNode>();
}

// --- Creation ------------------------------------------------------------------

bool SECTreeBaseC::Create(std::uint32_t style, std::uint32_t ex_style, const QRect& rect, QWidget* parent,
                          int id)
{
    // A second call fails before anything changes, so no extra column is added.
    if (IsCreated())
        return false;
    // One column with an empty title holds the tree.
    if (GetColumnCount() == 0)
        InsertColumn(0, std::string(), LVCFMT_LEFT, rect.width() > 0 ? rect.width() : kAutoColumnWidth, 0,
                     false);
    return SECListCtrl::Create(style, ex_style, rect, parent, id);
}

bool SECTreeBaseC::Create(std::uint32_t style, const QRect& rect, QWidget* parent, int id)
{
    return Create(style, 0, rect, parent, id);
}

void SECTreeBaseC::ApplyCreateStyles(SECListCreateStruct& create)
{
    // Nothing is removed here, so tree styles set before creation stay. The bits are then cleared
    // from the record, so that the list does not read them as its own.
    ModifyTreeStyle(0, create.style & kTreeStyleBitsOfWindowStyle, false);
    create.style &= ~kTreeStyleBitsOfWindowStyle;
    ModifyTreeStyleEx(0, create.dwExStyle & kTreeStyleExBitsOfExStyle, false);
    create.dwExStyle &= ~kTreeStyleExBitsOfExStyle;
    SECListCtrl::ApplyCreateStyles(create);
}

bool SECTreeBaseC::CreateFromDlgItem(int id, QWidget* dialog)
{
    if (!SubstituteDlgItem(id, dialog))
        return false;
    ModifyTreeStyleEx(0, TVXS_FLYBYTOOLTIPS, true);
    return true;
}

// --- Styles --------------------------------------------------------------------

void SECTreeBaseC::GetTreeStyles(std::uint32_t& style, std::uint32_t& ex_style) const
{
    style = GetTreeStyle();
    ex_style = tree_style_ex_;
}

void SECTreeBaseC::SetTreeStyles(std::uint32_t style, std::uint32_t ex_style, bool redraw)
{
    SetTreeStyle(style, false);
    SetTreeStyleEx(ex_style, redraw);
}

// Label editing and the always-shown selection are read back from the list's style, so a change
// made directly on the list is reported here as well.
std::uint32_t SECTreeBaseC::GetTreeStyle() const
{
    std::uint32_t style = tree_style_;
    if (HasStyle(LVS_EDITLABELS))
        style |= TVS_EDITLABELS;
    if (HasStyle(LVS_SHOWSELALWAYS))
        style |= TVS_SHOWSELALWAYS;
    return style;
}

void SECTreeBaseC::SetTreeStyle(std::uint32_t style, bool redraw)
{
    tree_style_ = style & kTreeStyleKept;
    const std::uint32_t add = ((style & TVS_EDITLABELS) != 0 ? LVS_EDITLABELS : 0) |
                              ((style & TVS_SHOWSELALWAYS) != 0 ? LVS_SHOWSELALWAYS : 0);
    // Writes both shared bits either way and leaves the list's other styles alone. With only
    // TVS_EDITLABELS given, LVS_EDITLABELS is added and LVS_SHOWSELALWAYS removed.
    const std::uint32_t remove = (LVS_EDITLABELS | LVS_SHOWSELALWAYS) & ~add;
    ModifyListStyle(remove, add, redraw);
}

// Replaces the whole extended style and brings the list's styles into line with it.
void SECTreeBaseC::SetTreeStyleEx(std::uint32_t ex_style, bool redraw)
{
    tree_style_ex_ = ex_style;
    std::uint32_t list_style = GetListStyle();
    // These three options have opposite senses in tree and list, so a set tree bit clears the list
    // bit. With ex_style 0 the list gets single selection, no label wrap and no column header.
    const auto inverse = [&](std::uint32_t tree_bit, std::uint32_t list_bit) {
        list_style = (ex_style & tree_bit) != 0 ? (list_style & ~list_bit) : (list_style | list_bit);
    };
    inverse(TVXS_MULTISEL, LVS_SINGLESEL);
    inverse(TVXS_WORDWRAP, LVS_NOLABELWRAP);
    inverse(TVXS_COLUMNHEADER, LVS_NOCOLUMNHEADER);
    const std::uint32_t list_style_ex = (ex_style & TVXS_FLYBYTOOLTIPS) != 0
                                            ? (GetListStyleEx() | LVXS_TIPS)
                                            : (GetListStyleEx() & ~LVXS_TIPS);
    // Only the second call may redraw, so the list is not painted with half of the change applied.
    SetListStyle(list_style, false);
    SetListStyleEx(list_style_ex, redraw);
    // A timer already running must not outlast the option that it serves.
    if ((ex_style & TVXS_EXPANDDROPTARGET) == 0)
        StopDropTimer();
}

void SECTreeBaseC::ModifyTreeStyle(std::uint32_t remove, std::uint32_t add, bool redraw)
{
    // Starts from GetTreeStyle() rather than tree_style_: SetTreeStyle() switches off the list's
    // two shared bits when they are absent from its argument. A bit in both remove and add ends up
    // set.
    SetTreeStyle((GetTreeStyle() & ~remove) | add, redraw);
}

void SECTreeBaseC::ModifyTreeStyleEx(std::uint32_t remove, std::uint32_t add, bool redraw)
{
    SetTreeStyleEx((tree_style_ex_ & ~remove) | add, redraw);
}

void SECTreeBaseC::ModifyTreeStyles(std::uint32_t remove, std::uint32_t add, std::uint32_t remove_ex,
                                    std::uint32_t add_ex, bool redraw)
{
    ModifyTreeStyle(remove, add, false);
    ModifyTreeStyleEx(remove_ex, add_ex, redraw);
}

void SECTreeBaseC::SetIndent(int indent)
{
    // Odd values move up by one: 19 becomes 20 and -3 becomes -2, while 0 and even values stay.
    indent_ = indent % 2 != 0 ? indent + 1 : indent;
    InvalidateLayout();
    viewport()->update();
}

// --- Nodes and rows --------------------------------------------------------------

SECTreeItemNode* SECTreeBaseC::NodeOf(HTREEITEM item) const
{
    if (item == nullptr || item == TVI_ROOT)
        return root_.get();
    // Only the pointer's value is looked up, so a handle that is not in the set is turned down
    // without being dereferenced.
    return live_nodes_.count(item) != 0 ? AsItem(item) : nullptr;
}

// Unlike NodeOf(), gives null for the root as well. The notifications use this to leave their item
// record at its defaults when there is no item to report.
SECTreeItemNode* SECTreeBaseC::ItemNodeOf(HTREEITEM item) const
{
    if (item == nullptr || item == TVI_ROOT || live_nodes_.count(item) == 0)
        return nullptr;
    return AsItem(item);
}

bool SECTreeBaseC::IsValidItem(HTREEITEM item) const
{
    return item != nullptr && live_nodes_.count(item) != 0;
}

int SECTreeBaseC::RowOf(const SECTreeNode* item) const
{
    // The cast only fits the handle type, which is not const; the node is not changed here.
    const SECTreeItemNode* node = ItemNodeOf(const_cast<SECTreeNode*>(item));
    return node != nullptr ? FindRow(node->row) : -1;
}

HTREEITEM SECTreeBaseC::ItemAtRow(int row) const
{
    // The cast relies on every row having been made as a SECTreeRowRec by CreateRow(). A missing
    // row gives null, which ItemNodeOf() accepts, so callers can pass the answer straight on.
    const auto* record = static_cast<const SECTreeRowRec*>(GetRow(row));
    return record != nullptr ? record->node : nullptr;
}

// An override must still return a SECTreeRowRec, since rows are cast to that type without a check.
// The new row shows no node until Show() is called on it.
std::unique_ptr<SECListRowRec> SECTreeBaseC::CreateRow()
{
    auto record = std::make_unique<SECTreeRowRec>();
    if (InitRow(*record) != 0)
        return nullptr;
    // The list never draws the tree's icons: column 0 is the tree's.
    record->image = -1;
    return record;
}

TVITEMA SECTreeBaseC::RecordOf(const SECTreeItemNode* node) const
{
    // A copy, so an owner that changes the record's fields does not change the node's. The handle
    // is filled in here rather than relied on from the stored record.
    TVITEMA record = node->item;
    record.hItem = const_cast<SECTreeItemNode*>(node);
    return record;
}

// --- Notifications -----------------------------------------------------------------

void SECTreeBaseC::NotifyGetDispInfo(TVITEMA& item) const
{
    SendDispInfoNotify<NMTVDISPINFOA>(TVN_GETDISPINFO, item);
}

void SECTreeBaseC::NotifySetDispInfo(TVITEMA& item)
{
    NMTVDISPINFOA record;
    record.code = TVN_SETDISPINFO;
    // The owner gets a copy, and nothing it writes there is carried back into item.
    record.item = item;
    SendNotify(record);
}

std::intptr_t SECTreeBaseC::NotifyItemExpanding(HTREEITEM item, std::uint32_t action)
{
    NMTREEVIEWA record;
    record.code = TVN_ITEMEXPANDING;
    record.action = action;
    if (const SECTreeItemNode* node = ItemNodeOf(item))
        record.itemNew = RecordOf(node);
    // The owner's raw answer goes back to the caller, which has to compare it with 1 to detect a
    // veto.
    return SendNotify(record);
}

void SECTreeBaseC::NotifyItemExpanded(HTREEITEM item, std::uint32_t action)
{
    NMTREEVIEWA record;
    record.code = TVN_ITEMEXPANDED;
    record.action = action;
    if (const SECTreeItemNode* node = ItemNodeOf(item)) {
        record.itemNew = RecordOf(node);
        // The state is cut down to the expansion bit alone, read from the node at this moment:
        // TVIS_EXPANDED after an expansion, 0 after a collapse. The node's other state bits are
        // not reported in it.
        record.itemNew.state = node->IsExpanded() ? TVIS_EXPANDED : 0;
    }
    SendNotify(record);
}

// The node must still exist, as the handle is dereferenced without a look into live_nodes_. Call
// it before the node is freed.
void SECTreeBaseC::NotifyDeleteItem(HTREEITEM item)
{
    const auto* node = AsItem(item);
    NMTREEVIEWA record;
    record.code = TVN_DELETEITEM;
    // The mask tells the owner that only the handle and its data value are filled in.
    record.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
    record.itemOld.hItem = item;
    record.itemOld.lParam = node->item.lParam;
    SendNotify(record);
    // The texts of the other columns go only after the owner has been told, so they are still
    // stored during the notification. The store is tested afterwards because the owner's code has
    // run in between.
    if (sub_item_store_ != nullptr)
        sub_item_store_->erase(item);
}

// Shared by the changing and changed notifications. Either handle may be null, as when nothing was
// selected before; that side of the record then keeps its defaults.
std::intptr_t SECTreeBaseC::SendSelectionNotify(int code, HTREEITEM new_item, HTREEITEM old_item,
                                                std::uint32_t action)
{
    NMTREEVIEWA record;
    record.code = code;
    record.action = action;
    if (const SECTreeItemNode* node = ItemNodeOf(new_item))
        record.itemNew = RecordOf(node);
    if (const SECTreeItemNode* node = ItemNodeOf(old_item))
        record.itemOld = RecordOf(node);
    return SendNotify(record);
}

std::intptr_t SECTreeBaseC::NotifyDeleteItem(int /*row*/)
{
    // Rows come and go with expansion; the owner hears of deleted items only.
    return 0;
}

std::intptr_t SECTreeBaseC::NotifySelChanging(int row, int previous_focus, bool by_mouse)
{
    // Only an answer of exactly 1 vetoes; an answer of 2, for example, becomes 0 and lets the
    // change go on. A change not made by the mouse is reported as made by the keyboard.
    return SendSelectionNotify(TVN_SELCHANGING, ItemAtRow(row), ItemAtRow(previous_focus),
                               by_mouse ? TVC_BYMOUSE : TVC_BYKEYBOARD) == 1
               ? 1
               : 0;
}

void SECTreeBaseC::NotifySelChanged(int row, int previous_focus, bool by_mouse)
{
    SendSelectionNotify(TVN_SELCHANGED, ItemAtRow(row), ItemAtRow(previous_focus),
                        by_mouse ? TVC_BYMOUSE : TVC_BYKEYBOARD);
}

void SECTreeBaseC::NotifyBeginDrag(int row, const QPoint& point)
{
    SendDragNotify(TVN_BEGINDRAG, row, point);
}

void SECTreeBaseC::NotifyBeginRDrag(int row, const QPoint& point)
{
    SendDragNotify(TVN_BEGINRDRAG, row, point);
}

void SECTreeBaseC::SendDragNotify(int code, int row, const QPoint& point)
{
    // HasTreeStyle() looks at tree_style_ alone, so it sees only the bits that SetTreeStyle()
    // keeps.
    if (HasTreeStyle(TVS_DISABLEDRAGDROP) || GetCurrentColumn() != 0)
        return;
    NMTREEVIEWA record;
    record.code = code;
    if (const SECTreeItemNode* node = ItemNodeOf(ItemAtRow(row)))
        record.itemNew = RecordOf(node);
    record.ptDrag = point;
    SendNotify(record);
}

std::intptr_t SECTreeBaseC::NotifyBeginLabelEdit(int row, int sub_item)
{
    // Column 0 is the tree's and is announced with a tree record; the other columns go out as the
    // list's own notification.
    if (sub_item != 0)
        return SECListCtrl::NotifyBeginLabelEdit(row, sub_item);
    NMTVDISPINFOA record;
    record.code = TVN_BEGINLABELEDIT;
    if (const SECTreeItemNode* node = ItemNodeOf(ItemAtRow(row))) {
        record.item = RecordOf(node);
        // RecordOf() copies every stored field, but the mask presents only text, handle and data
        // to the owner.
        record.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM;
    }
    return SendNotify(record);
}

bool SECTreeBaseC::NotifyEndLabelEdit(int row, int sub_item, std::string& text, bool accept)
{
    if (sub_item != 0)
        return SECListCtrl::NotifyEndLabelEdit(row, sub_item, text, accept);
    NMTVDISPINFOA record;
    record.code = TVN_ENDLABELEDIT;
    if (const SECTreeItemNode* node = ItemNodeOf(ItemAtRow(row))) {
        record.item = RecordOf(node);
        record.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM;
    }
    // The text is passed on by reference together with the accept flag, and the helper's answer is
    // returned unchanged.
    return SendEndLabelEditNotify(record, text, accept);
}

// Carries an edited text from the row over to the item. Rows come and go with expansion, so a text
// held by the row alone would not last.
void SECTreeBaseC::OnLabelEdited(int row, int sub_item)
{
    const HTREEITEM item = ItemAtRow(row);
    if (item == nullptr)
        return;
    // The qualified call bypasses the tree's own GetItemString() and reads the text as the list
    // holds it.
    const std::string text = SECListBaseC::GetItemString(row, sub_item);
    if (sub_item != 0) {
        // Without the sub-item store the text of another column is not copied to the item.
        if (HasSubItemStore())
            SetItemText(item, sub_item, text);
        return;
    }
    // The label is stored before the target is told, so a target that reads it back sees the new
    // text.
    SetItemLabel(item, text);
    // The interface is optional: a target that does not implement it, or no target at all, gives
    // null and is passed over.
    if (auto* target = dynamic_cast<SECTreeEndLabelEditTarget*>(GetNotifyTarget()))
        target->OnTreeEndLabelEdit(GetDlgCtrlID(), item);
}

std::intptr_t SECTreeBaseC::NotifyKeyDown(int key)
{
    NMTVKEYDOWN record;
    record.code = TVN_KEYDOWN;
    // The field holds 16 bits, so any higher bits of the key are dropped.
    record.wVKey = static_cast<std::uint16_t>(key);
    return SendNotify(record);
}
