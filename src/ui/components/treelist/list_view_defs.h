#pragma once
// The names of the tree/list library's list-view interface, all in one place:
// the mask, state, column, next-item and style bits its callers speak, the
// library's own option bits, the notification codes, and the records that
// carry item, column and extended-state values between the list and its
// owner. The values are those of the list-view programming interface that the
// callers were written against; -1 means "none" for items and columns.
#include "ui/components/treelist/list_text.h"

#include <cstdint>

class QWidget;

// Item mask bits.
inline constexpr std::uint32_t LVIF_TEXT = 0x1;
inline constexpr std::uint32_t LVIF_IMAGE = 0x2;
inline constexpr std::uint32_t LVIF_PARAM = 0x4;
inline constexpr std::uint32_t LVIF_STATE = 0x8;
inline constexpr std::uint32_t LVIF_DI_SETITEM = 0x1000;

// Item state bits. Selected, focused and drop-highlighted are never stored in
// a record: they come from the selection, the focus item and the
// drop-highlight item.
inline constexpr std::uint32_t LVIS_FOCUSED = 0x1;
inline constexpr std::uint32_t LVIS_SELECTED = 0x2;
inline constexpr std::uint32_t LVIS_CUT = 0x4;
inline constexpr std::uint32_t LVIS_DROPHILITED = 0x8;
inline constexpr std::uint32_t kDerivedStateBits = LVIS_FOCUSED | LVIS_SELECTED | LVIS_DROPHILITED;

// An image index the owner supplies on demand.
inline constexpr std::int32_t I_IMAGECALLBACK = -1;

// Column mask bits.
inline constexpr std::uint32_t LVCF_FMT = 0x1;
inline constexpr std::uint32_t LVCF_WIDTH = 0x2;
inline constexpr std::uint32_t LVCF_TEXT = 0x4;
inline constexpr std::uint32_t LVCF_SUBITEM = 0x8;

// Column formats.
inline constexpr std::int32_t LVCFMT_LEFT = 0;
inline constexpr std::int32_t LVCFMT_RIGHT = 1;
inline constexpr std::int32_t LVCFMT_CENTER = 2;

// GetNextItem flags: the low four bits are states, the others directions.
inline constexpr std::uint32_t LVNI_ALL = 0x0;
inline constexpr std::uint32_t LVNI_FOCUSED = 0x1;
inline constexpr std::uint32_t LVNI_SELECTED = 0x2;
inline constexpr std::uint32_t LVNI_CUT = 0x4;
inline constexpr std::uint32_t LVNI_DROPHILITED = 0x8;
inline constexpr std::uint32_t LVNI_ABOVE = 0x100;
inline constexpr std::uint32_t LVNI_BELOW = 0x200;
inline constexpr std::uint32_t LVNI_TOLEFT = 0x400;
inline constexpr std::uint32_t LVNI_TORIGHT = 0x800;

// Item rectangle codes.
inline constexpr int LVIR_BOUNDS = 0;
inline constexpr int LVIR_ICON = 1;
inline constexpr int LVIR_LABEL = 2;

// Image list types.
// Hit-test flags.
inline constexpr std::uint32_t LVHT_NOWHERE = 0x1;
inline constexpr std::uint32_t LVHT_ONITEMICON = 0x2;
inline constexpr std::uint32_t LVHT_ONITEMLABEL = 0x4;
inline constexpr std::uint32_t LVHT_ONITEMSTATEICON = 0x8;
inline constexpr std::uint32_t LVHT_ABOVE = 0x8;
inline constexpr std::uint32_t LVHT_BELOW = 0x10;
inline constexpr std::uint32_t LVHT_TORIGHT = 0x20;
inline constexpr std::uint32_t LVHT_TOLEFT = 0x40;
inline constexpr std::uint32_t LVHT_ONDIVIDER = 0x800;
inline constexpr std::uint32_t LVHT_ONHEADING = 0x1000;
inline constexpr std::uint32_t LVHT_ONITEMROW = 0x2000;
inline constexpr std::uint32_t LVHT_LEFTOFLABEL = 0x4000;
inline constexpr std::uint32_t LVHT_RIGHTOFLABEL = 0x8000;
inline constexpr std::uint32_t kExGrayText = 0x100; // extended state: gray text

inline constexpr int LVSIL_NORMAL = 0;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr int LVSIL_STATE = 2;

// List style bits. Only the icon and report views are laid out and drawn.
inline constexpr std::uint32_t LVS_ICON = 0x0;
inline constexpr std::uint32_t LVS_REPORT = 0x1;
inline constexpr std::uint32_t LVS_TYPEMASK = 0x3;
inline constexpr std::uint32_t LVS_SINGLESEL = 0x4;
inline constexpr std::uint32_t LVS_SHOWSELALWAYS = 0x8;
inline constexpr std::uint32_t LVS_SHAREIMAGELISTS = 0x40;
inline constexpr std::uint32_t LVS_NOLABELWRAP = 0x80;
inline constexpr std::uint32_t LVS_EDITLABELS = 0x200;
inline constexpr std::uint32_t LVS_NOSCROLL = 0x2000;
inline constexpr std::uint32_t LVS_NOCOLUMNHEADER = 0x4000;

// The library's own options (extended list style).
inline constexpr std::uint32_t LVXS_TIPS = 0x100000;     // tips over truncated labels (with LVS_NOLABELWRAP)
inline constexpr std::uint32_t LVXS_HORZGRID = 0x400000; // a grid line under every row
inline constexpr std::uint32_t LVXS_VERTGRID = 0x800000; // grid lines at the column edges
inline constexpr std::uint32_t LVXS_FULLROWSELECT = 0x2000000; // selection and focus span the row
inline constexpr std::uint32_t LVXS_FITCOLUMNS = 0x4000000;    // the label column fills the client width
inline constexpr std::uint32_t LVXS_KEEPWIDTHS = 0x8000000;    // a deleted column's width is not given away

// Window style bits the creation routines look at.
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
// The window-style bits that are list styles, and the extended-window-style
// bits that are the library's options.
inline constexpr std::uint32_t kListStyleBitsOfWindowStyle = 0x0000FFFF & ~0x0C00u;
inline constexpr std::uint32_t kListOptionBitsOfExStyle = 0x1FF00000;

// Key and button flags of selection events.
inline constexpr std::uint32_t MK_RBUTTON = 0x2;
inline constexpr std::uint32_t MK_SHIFT = 0x4;
inline constexpr std::uint32_t MK_CONTROL = 0x8;

// Notification codes.
inline constexpr int NM_CLICK = -2;
inline constexpr int NM_DBLCLK = -3;
inline constexpr int NM_RETURN = -4;
inline constexpr int NM_RCLICK = -5;
inline constexpr int NM_SETFOCUS = -7;
inline constexpr int NM_KILLFOCUS = -8;
inline constexpr int LVN_INSERTITEM = -102;
inline constexpr int LVN_DELETEITEM = -103;
inline constexpr int LVN_BEGINLABELEDITA = -105;
inline constexpr int LVN_ENDLABELEDITA = -106;
inline constexpr int LVN_GETDISPINFOA = -150;
inline constexpr int LVN_KEYDOWN = -155;

// Texts handed between the list and its owner are cut to the list's text
// buffer: 2048 bytes with the terminator, so at most 2047 bytes of text.
inline constexpr int kListTextBufferSize = 2048;

// An item's values. The text is a tagged value (none, a text, or on
// callback); text_capacity limits copies as a buffer of that size would.
struct LVITEMA
{
    std::uint32_t mask = 0;
    std::int32_t iItem = 0;
    std::int32_t iSubItem = 0;
    std::uint32_t state = 0;
    std::uint32_t stateMask = 0;
    ListText text;
    std::int32_t cchTextMax = kListTextBufferSize;
    std::int32_t iImage = 0;
    std::intptr_t lParam = 0;
    std::int32_t iIndent = 0;
};

// A column's values.
struct LVCOLUMNA
{
    std::uint32_t mask = 0;
    std::int32_t fmt = LVCFMT_LEFT;
    std::int32_t cx = 0;
    std::string heading;
    std::int32_t cchTextMax = kListTextBufferSize;
    std::int32_t iSubItem = 0;
};

// The second state word of an item, which derived controls give a meaning.
inline constexpr std::uint32_t kExStateValid = 0x1;
struct SECListExState
{
    std::uint32_t mask = 0;
    std::uint32_t state = 0;
    std::uint32_t stateMask = 0;
};

// Notification records. Every one starts with the header; the target tells
// them apart by the code.
struct NMHDR
{
    QWidget* hwndFrom = nullptr;
    int idFrom = 0;
    int code = 0;
};

struct NMLISTVIEW : NMHDR
{
    std::int32_t iItem = -1;
    std::int32_t iSubItem = 0;
    std::uint32_t uNewState = 0;
    std::uint32_t uOldState = 0;
    std::uint32_t uChanged = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::intptr_t lParam = 0;
};

struct NMLVDISPINFOA : NMHDR
{
    LVITEMA item;
};

struct NMLVKEYDOWN : NMHDR
{
    std::uint16_t wVKey = 0;
    std::uint32_t flags = 0;
};

// The window that receives a list's notifications implements this; the call
// is synchronous and its answer is the notification's result (for the begin
// label edit, 1 cancels). A window that does not implement it answers 0.
class SECListNotifyTarget
{
public:
    virtual ~SECListNotifyTarget() = default;
    virtual std::intptr_t OnListNotify(int control_id, NMHDR& record) = 0;
};

// What the creation routines pass through ApplyCreateStyles.
struct SECListCreateStruct
{
    std::uint32_t style = 0;
    std::uint32_t dwExStyle = 0;
};
