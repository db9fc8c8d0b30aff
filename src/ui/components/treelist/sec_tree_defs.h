#pragma once
// The names of the tree/list library's tree-view interface: item handles and
// their special values, navigation codes, item masks and states, expansion
// actions, styles, hit flags, notification codes and the records that carry
// items between the tree and its owner. The values are those of the
// tree-view programming interface that the callers were written against.
#include "ui/components/treelist/list_view_defs.h"

#include <QPoint>
#include <cstdint>

class SECTreeNode;

// An item handle is the item's node. Null and TVI_ROOT stand for the
// invisible root wherever a parent or a starting item is accepted.
using HTREEITEM = SECTreeNode*;

namespace sec_tree_detail {
inline HTREEITEM Handle(std::uintptr_t value)
{
    return reinterpret_cast<HTREEITEM>(value);
}
} // namespace sec_tree_detail

inline const HTREEITEM TVI_ROOT = sec_tree_detail::Handle(0xFFFF0000u);
inline const HTREEITEM TVI_FIRST = sec_tree_detail::Handle(0xFFFF0001u);
inline const HTREEITEM TVI_LAST = sec_tree_detail::Handle(0xFFFF0002u);
inline const HTREEITEM TVI_SORT = sec_tree_detail::Handle(0xFFFF0003u);
// Sorted insertion in descending order.
inline const HTREEITEM TVI_SORT_DESCENDING = sec_tree_detail::Handle(0xFFFF0010u);

// Navigation codes (GetNextItem).
inline constexpr std::uint32_t TVGN_ROOT = 0x0;
inline constexpr std::uint32_t TVGN_NEXT = 0x1;
inline constexpr std::uint32_t TVGN_PREVIOUS = 0x2;
inline constexpr std::uint32_t TVGN_PARENT = 0x3;
inline constexpr std::uint32_t TVGN_CHILD = 0x4;
inline constexpr std::uint32_t TVGN_FIRSTVISIBLE = 0x5;
inline constexpr std::uint32_t TVGN_NEXTVISIBLE = 0x6;
inline constexpr std::uint32_t TVGN_PREVIOUSVISIBLE = 0x7;
inline constexpr std::uint32_t TVGN_DROPHILITE = 0x8;
inline constexpr std::uint32_t TVGN_CARET = 0x9;
inline constexpr std::uint32_t TVGN_FIRSTSELECTED = 0x20;
inline constexpr std::uint32_t TVGN_NEXTSELECTED = 0x21;
inline constexpr std::uint32_t TVGN_PREVSELECTED = 0x22;

// Item mask bits.
inline constexpr std::uint32_t TVIF_TEXT = 0x1;
inline constexpr std::uint32_t TVIF_IMAGE = 0x2;
inline constexpr std::uint32_t TVIF_PARAM = 0x4;
inline constexpr std::uint32_t TVIF_STATE = 0x8;
inline constexpr std::uint32_t TVIF_HANDLE = 0x10;
inline constexpr std::uint32_t TVIF_SELECTEDIMAGE = 0x20;
inline constexpr std::uint32_t TVIF_CHILDREN = 0x40;

// Item state bits; the overlay index lives in 0xF00, the state image in 0xF000.
inline constexpr std::uint32_t TVIS_SELECTED = 0x2;
inline constexpr std::uint32_t TVIS_CUT = 0x4;
inline constexpr std::uint32_t TVIS_DROPHILITED = 0x8;
inline constexpr std::uint32_t TVIS_BOLD = 0x10;
inline constexpr std::uint32_t TVIS_EXPANDED = 0x20;
inline constexpr std::uint32_t TVIS_OVERLAYMASK = 0xF00;
inline constexpr std::uint32_t TVIS_STATEIMAGEMASK = 0xF000;

// The state bits that carry a state-image index.
constexpr std::uint32_t INDEXTOSTATEIMAGEMASK(std::uint32_t index)
{
    return index << 12;
}

// Image list types: the item icons and the state images.
inline constexpr int TVSIL_NORMAL = 0;
inline constexpr int TVSIL_STATE = 2;

// Node flags, also the extended state bits of a row: gray text and hidden.
inline constexpr std::uint32_t kTreeItemMarked = 0x100;
inline constexpr std::uint32_t kTreeItemHidden = 0x200;

// Callback values of an item record.
inline constexpr std::int32_t I_CHILDRENCALLBACK = -1;
inline constexpr std::int32_t kTreeNoImage = -12;

// Expansion actions.
inline constexpr std::uint32_t TVE_COLLAPSE = 0x1;
inline constexpr std::uint32_t TVE_EXPAND = 0x2;
inline constexpr std::uint32_t TVE_TOGGLE = 0x3;
inline constexpr std::uint32_t TVE_COLLAPSERESET = 0x8000;

// Selection actions of TVN_SELCHANGING and TVN_SELCHANGED.
inline constexpr std::uint32_t TVC_UNKNOWN = 0x0;
inline constexpr std::uint32_t TVC_BYMOUSE = 0x1;
inline constexpr std::uint32_t TVC_BYKEYBOARD = 0x2;

// Tree styles. Edit-labels and show-selection live in the list style.
inline constexpr std::uint32_t TVS_HASBUTTONS = 0x1;
inline constexpr std::uint32_t TVS_HASLINES = 0x2;
inline constexpr std::uint32_t TVS_LINESATROOT = 0x4;
inline constexpr std::uint32_t TVS_EDITLABELS = 0x8;
inline constexpr std::uint32_t TVS_DISABLEDRAGDROP = 0x10;
inline constexpr std::uint32_t TVS_SHOWSELALWAYS = 0x20;
inline constexpr std::uint32_t TVS_SINGLEEXPAND = 0x400;
// The tree style bits a window style carries at creation, and those kept.
inline constexpr std::uint32_t kTreeStyleBitsOfWindowStyle = 0x43F;
inline constexpr std::uint32_t kTreeStyleKept = 0x417;

// Tree extended style: four bits mirror list options, two are the tree's own.
inline constexpr std::uint32_t TVXS_MULTISEL = 0x100000;          // clears the list's single-selection bit
inline constexpr std::uint32_t TVXS_WORDWRAP = 0x200000;          // clears the list's no-wrap bit
inline constexpr std::uint32_t TVXS_COLUMNHEADER = 0x400000;      // clears the list's no-header bit
inline constexpr std::uint32_t TVXS_FLYBYTOOLTIPS = 0x800000;     // the list's tips option
inline constexpr std::uint32_t TVXS_ANIMATE = 0x1000000;          // animated expand and collapse
inline constexpr std::uint32_t TVXS_EXPANDDROPTARGET = 0x2000000; // expands the drop target after a pause
inline constexpr std::uint32_t kTreeStyleExBitsOfExStyle = 0x3F00000;

// Hit flags.
inline constexpr std::uint32_t TVHT_NOWHERE = 0x1;
inline constexpr std::uint32_t TVHT_ONITEMICON = 0x2;
inline constexpr std::uint32_t TVHT_ONITEMLABEL = 0x4;
inline constexpr std::uint32_t TVHT_ONITEMINDENT = 0x8;
inline constexpr std::uint32_t TVHT_ONITEMBUTTON = 0x10;
inline constexpr std::uint32_t TVHT_ONITEMRIGHT = 0x20;
inline constexpr std::uint32_t TVHT_ONITEMSTATEICON = 0x40;
inline constexpr std::uint32_t TVHT_ABOVE = 0x100;
inline constexpr std::uint32_t TVHT_BELOW = 0x200;
inline constexpr std::uint32_t TVHT_TORIGHT = 0x400;
inline constexpr std::uint32_t TVHT_TOLEFT = 0x800;
inline constexpr std::uint32_t TVHT_ONDIVIDER = 0x1000;
inline constexpr std::uint32_t TVHT_ONHEADING = 0x2000;
inline constexpr std::uint32_t TVHT_ONITEMROW = 0x4000;

// Notification codes.
inline constexpr int TVN_SELCHANGING = -401;
inline constexpr int TVN_SELCHANGED = -402;
inline constexpr int TVN_GETDISPINFO = -403;
inline constexpr int TVN_SETDISPINFO = -404;
inline constexpr int TVN_ITEMEXPANDING = -405;
inline constexpr int TVN_ITEMEXPANDED = -406;
inline constexpr int TVN_BEGINDRAG = -407;
inline constexpr int TVN_BEGINRDRAG = -408;
inline constexpr int TVN_DELETEITEM = -409;
inline constexpr int TVN_BEGINLABELEDIT = -410;
inline constexpr int TVN_ENDLABELEDIT = -411;
inline constexpr int TVN_KEYDOWN = -412;

// The name of the message sent after an accepted edit of a label.
inline constexpr const char* kTreeEndLabelEditMessageName = "SECTreeCtrlNotifyEndLabelEditRegMsg";

// An item's values. The text is a tagged value (none, a text, or on
// callback); cchTextMax limits copies as a buffer of that size would.
struct TVITEMA
{
    std::uint32_t mask = 0;
    HTREEITEM hItem = nullptr;
    std::uint32_t state = 0;
    std::uint32_t stateMask = 0;
    ListText text;
    std::int32_t cchTextMax = kListTextBufferSize;
    std::int32_t iImage = 0;
    std::int32_t iSelectedImage = 0;
    std::int32_t cChildren = 0;
    std::intptr_t lParam = 0;
};

struct TVINSERTSTRUCTA
{
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEMA item;
};

struct NMTREEVIEWA : NMHDR
{
    std::uint32_t action = 0;
    TVITEMA itemOld;
    TVITEMA itemNew;
    QPoint ptDrag;
};

struct NMTVDISPINFOA : NMHDR
{
    TVITEMA item;
};

struct NMTVKEYDOWN : NMHDR
{
    std::uint16_t wVKey = 0;
    std::uint32_t flags = 0;
};

// The message sent after an accepted edit of a label: the control id and the
// item. The notification target of a tree implements this to receive it.
class SECTreeEndLabelEditTarget
{
public:
    virtual ~SECTreeEndLabelEditTarget() = default;
    virtual void OnTreeEndLabelEdit(int control_id, HTREEITEM item) = 0;
};

struct TVHITTESTINFO
{
    QPoint pt;
    std::uint32_t flags = 0;
    HTREEITEM hItem = nullptr;
};

// Compares two items' data with a user value: negative, zero or positive.
using PFNTVCOMPARE = int (*)(std::intptr_t, std::intptr_t, std::intptr_t);

struct TVSORTCB
{
    HTREEITEM hParent = nullptr;
    PFNTVCOMPARE lpfnCompare = nullptr;
    std::intptr_t lParam = 0;
};
