// The list's construction, its client face, colours, fonts, image lists and
// the redrawing hooks.
#include "ui/components/treelist/sec_list_base.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/treelist/sec_list_item_delegate.h"
#include "ui/components/treelist/sec_list_label_edit.h"
#include "ui/components/treelist/sec_list_tip_wnd.h"

#include <QApplication>
#include <QHeaderView>
#include <QPalette>
#include <QScrollBar>
#include <algorithm>

// Sets up a flat tree view whose built-in expanding, editing and column dragging are switched off,
// leaving these to the list's own methods. The style word is still 0 here, so ApplyStyleToView
// runs for a list without the report style; later style changes have to be applied separately.
SECListBaseC::SECListBaseC(QWidget* parent) : QTreeView(parent), model_(new SECListModel(this))
{
    // The model's row tops ask the list for each height they need through this callback.
    model_->RowTops().SetMeasure([this](int row) { return GetRowHeight(row); });
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(false);
    // The list's own selection rules decide every selection change.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Single cells can be selected, so the list can let the cell in column 0 stand for its item;
    // see IsItemSelected.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    // In Fixed mode the header does not let the user resize sections itself; widths change through
    // code, and sectionResized still reports them.
    header()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setFixedHeight(header_height_);
    // Without this the style's minimum width would keep a column from shrinking to 0.
    header()->setMinimumSectionSize(0);
    header()->setSectionsMovable(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new SECListItemDelegate(this));
    // Delivers move events even while no button is held down.
    viewport()->setMouseTracking(true);
    // The header's mouse events arrive at its viewport, so the filter has to sit there and not on
    // the header.
    header()->viewport()->installEventFilter(this);
    connect(header(), &QHeaderView::sectionResized, this, &SECListBaseC::OnHeaderSectionResized);
    LoadSystemColors();
    ApplyStyleToView();
}

SECListBaseC::~SECListBaseC()
{
    // The editor reaches back into the list: cut it off before the list goes.
    if (editor_ != nullptr) {
        // The order matters: the editor is detached first, so that its destruction does not call
        // back into a list that is going away.
        editor_->DetachClient();
        delete editor_.data();
    }
}

// --- SECListClient ---------------------------------------------------------

QWidget* SECListBaseC::GetWindowHandle() const
{
    return const_cast<SECListBaseC*>(this);
}

bool SECListBaseC::IsLabelWrapping() const
{
    return (list_style_ & LVS_NOLABELWRAP) == 0;
}

int SECListBaseC::GetColumnSubItem(int column) const
{
    return IsValidColumn(column) ? model_->Column(column).iSubItem : -1;
}

void SECListBaseC::GetScrollOffset(QPoint& offset) const
{
    offset = QPoint(horz_scroll_offset_, vert_pixel_offset_);
}

// May change the item although it reads: an owner's answer can be stored on the way. An item that
// cannot be fetched gives an empty string.
std::string SECListBaseC::GetItemString(int item, int sub_item)
{
    // Fetched as painting and editing fetch a cell: through the text buffer,
    // callbacks resolved, and the owner's answer kept when it asks for that.
    LVITEMA record;
    record.mask = LVIF_TEXT;
    record.iItem = item;
    record.iSubItem = sub_item;
    record.cchTextMax = kListTextBufferSize;
    if (!GetItem(record, true, true))
        return std::string();
    // The owner sets LVIF_DI_SETITEM in the returned record to have its answer kept. A text that
    // is still the callback marker is not stored, since it is no answer.
    if ((record.mask & LVIF_DI_SETITEM) != 0 && (record.mask & LVIF_TEXT) != 0 && !record.text.IsCallback()) {
        LVITEMA store = record;
        // Narrowed to the text, so that nothing else in the fetched record is written back to the
        // item.
        store.mask = LVIF_TEXT | LVIF_DI_SETITEM;
        SetItem(store, false);
    }
    // At most 2047 bytes come back, whatever the length of the owner's answer.
    return CutListText(record.text.str(), kListTextBufferSize);
}

void SECListBaseC::ClientToScreen(QRect& rect) const
{
    // Only the corner is mapped and the size stays. Item rectangles are relative to the viewport,
    // so the viewport does the mapping, not the list widget.
    rect.moveTopLeft(viewport()->mapToGlobal(rect.topLeft()));
}

QWidget* SECListBaseC::CaptureMouse(bool on)
{
    if (!on)
        return nullptr;
    // Read before grabbing, because afterwards the viewport itself would be the grabber.
    QWidget* previous = QWidget::mouseGrabber();
    viewport()->grabMouse();
    return previous;
}

bool SECListBaseC::IsItemSelected(int item) const
{
    if (!IsValidItem(item))
        return false;
    // The cell in column 0 decides for the whole item; selected cells in other columns do not
    // count.
    return selectionModel()->isSelected(model_->index(item, 0));
}

QFont SECListBaseC::GetLabelFont() const
{
    // The font is read through the caller's pointer on every call, so it has to stay alive while
    // it is set.
    return label_font_ != nullptr ? *label_font_ : QApplication::font();
}

// --- Colours and fonts -----------------------------------------------------

QFont SECListBaseC::GetHeaderFont() const
{
    return header_font_ != nullptr ? *header_font_ : QApplication::font();
}

// Overwrites all ten colours, including those given through the setters, so custom colours have to
// be set again afterwards. Gray text comes from the disabled group, the others from the active
// group.
void SECListBaseC::LoadSystemColors()
{
    const QPalette palette = QApplication::palette();
    text_color_ = palette.color(QPalette::Active, QPalette::Text);
    text_bk_color_ = palette.color(QPalette::Active, QPalette::Base);
    sel_text_color_ = palette.color(QPalette::Active, QPalette::HighlightedText);
    sel_bk_color_ = palette.color(QPalette::Active, QPalette::Highlight);
    gray_text_color_ = palette.color(QPalette::Disabled, QPalette::Text);
    plain_text_bk_color_ = palette.color(QPalette::Active, QPalette::Base);
    focused_text_bk_color_ = palette.color(QPalette::Active, QPalette::Base);
    tip_bk_color_ = palette.color(QPalette::Active, QPalette::ToolTipBase);
    tip_text_color_ = palette.color(QPalette::Active, QPalette::ToolTipText);
    bk_color_ = palette.color(QPalette::Active, QPalette::Base);
}

bool SECListBaseC::SetBkColor(const QColor& color)
{
    bk_color_ = color;
    // The text background follows the list background, so a different one has to be set after this
    // call, not before.
    text_bk_color_ = color;
    return true;
}

// Writes out the setter for one colour member, for the nine setters below. SetBkColor stays
// outside because it changes two members.
#define VC_LIST_COLOR_SETTER(name, member)                                                                   \
    bool SECListBaseC::name(const QColor& color)                                                             \
    {                                                                                                        \
        member = color;                                                                                      \
        return true;                                                                                         \
    }
VC_LIST_COLOR_SETTER(SetTextColor, text_color_)
VC_LIST_COLOR_SETTER(SetTextBkColor, text_bk_color_)
VC_LIST_COLOR_SETTER(SetSelTextColor, sel_text_color_)
VC_LIST_COLOR_SETTER(SetSelBkColor, sel_bk_color_)
VC_LIST_COLOR_SETTER(SetGrayTextColor, gray_text_color_)
VC_LIST_COLOR_SETTER(SetPlainTextBkColor, plain_text_bk_color_)
VC_LIST_COLOR_SETTER(SetFocusedTextBkColor, focused_text_bk_color_)
VC_LIST_COLOR_SETTER(SetTipBkColor, tip_bk_color_)
VC_LIST_COLOR_SETTER(SetTipTextColor, tip_text_color_)
#undef VC_LIST_COLOR_SETTER

bool SECListBaseC::SetLabelFont(const QFont* font)
{
    label_font_ = font;
    return true;
}

bool SECListBaseC::SetHeaderFont(const QFont* font)
{
    header_font_ = font;
    return true;
}

bool SECListBaseC::SetNotifyWindow(QWidget* window)
{
    notify_window_ = window;
    return true;
}

bool SECListBaseC::SetFollowSysColors(bool follow)
{
    // Only the flag is stored; the current colours stay until LoadSystemColors runs.
    follow_sys_colors_ = follow;
    return true;
}

// --- Image lists -----------------------------------------------------------

ListImageList* SECListBaseC::GetImageList(int type) const
{
    // The types 0 to 2 are used directly as indices into the three slots, so anything else has to
    // be turned away first.
    if (type < LVSIL_NORMAL || type > LVSIL_STATE)
        return nullptr;
    return image_lists_[static_cast<std::size_t>(type)];
}

// A null list empties the slot. When a copy is kept, GetImageList answers the copy's address and
// not the one passed in, and later changes to the caller's list do not show. A shared list is used
// in place, so the caller must keep it alive.
ListImageList* SECListBaseC::SetImageList(ListImageList* list, int type)
{
    if (type < LVSIL_NORMAL || type > LVSIL_STATE)
        return nullptr;
    ListImageList* previous = image_lists_[static_cast<std::size_t>(type)];
    ListImageList* stored = list;
    // The style is looked at only now: switching LVS_SHAREIMAGELISTS later does not convert lists
    // already set.
    if (list != nullptr && !HasStyle(LVS_SHAREIMAGELISTS)) {
        // Copies live until the list goes: a caller may still hold a
        // previous one it was handed back.
        image_list_copies_.push_back(CopyImageList(*list));
        // The vector holds pointers, so its growth moves them but not the lists, and addresses
        // handed out earlier stay valid.
        stored = image_list_copies_.back().get();
    }
    image_lists_[static_cast<std::size_t>(type)] = stored;
    return previous;
}

std::unique_ptr<ListImageList> SECListBaseC::CopyImageList(const ListImageList& list)
{
    auto copy = std::make_unique<ListImageList>();
    copy->image_size = list.image_size;
    copy->images.reserve(list.images.size());
    // Plain assignment of a QPixmap shares its data; copy() gives the new list pixel data of its
    // own.
    for (const QPixmap& image : list.images)
        copy->images.push_back(image.copy());
    return copy;
}

SECListTipWnd* SECListBaseC::GetTipWindow()
{
    if (tip_ == nullptr)
        tip_ = new SECListTipWnd(this, this);
    return tip_;
}

void SECListBaseC::HideTip()
{
    // Looks at the member directly, since GetTipWindow would create a window just to hide it.
    if (tip_ != nullptr)
        tip_->Hide();
}

void SECListBaseC::CancelPendingEdit()
{
    // An id of 0 means that no timer runs. Resetting it keeps a second call from killing a timer
    // that has since been given the same id.
    if (edit_timer_ != 0) {
        killTimer(edit_timer_);
        edit_timer_ = 0;
    }
    edit_pending_item_ = -1;
}

// --- Notifications ---------------------------------------------------------

QWidget* SECListBaseC::GetNotifyTarget() const
{
    // The QPointer becomes null when the notify window is destroyed, and notifications then go to
    // the parent again.
    return notify_window_ != nullptr ? notify_window_.data() : parentWidget();
}

int SECListBaseC::GetDlgCtrlID() const
{
    return ControlIdOf(this);
}

// Passes a record first to the control itself through ReflectNotify and then, if that did not
// handle it, to the target. The target may write into the record, which is how display texts and
// edited labels travel back to the caller.
std::intptr_t SECListBaseC::SendNotify(NMHDR& record) const
{
    // Const because reading an item can ask the owner for its values, yet the record and
    // ReflectNotify need a mutable list.
    auto* self = const_cast<SECListBaseC*>(this);
    record.hwndFrom = self;
    std::intptr_t result = 0;
    if (self->ReflectNotify(record, result))
        return result;
    // A cross-cast from the widget to the interface; a null target or a window without the
    // interface both give null, and the answer is 0.
    auto* target = dynamic_cast<SECListNotifyTarget*>(GetNotifyTarget());
    if (target == nullptr)
        return 0;
    // Filled in only for the target; ReflectNotify has already run and saw whatever id the record
    // held before.
    record.idFrom = GetDlgCtrlID();
    return target->OnListNotify(record.idFrom, record);
}

std::intptr_t SECListBaseC::NotifyParent(int code)
{
    NMHDR record;
    record.code = code;
    // Stored after the call returns, so if the target triggers another plain notification
    // meanwhile, the outer result is the one that remains. The item, key and edit notifications
    // below return their results without storing them.
    last_notification_result_ = SendNotify(record);
    return last_notification_result_;
}

std::intptr_t SECListBaseC::NotifyDeleteItem(int item)
{
    NMLISTVIEW record;
    record.code = LVN_DELETEITEM;
    record.iItem = item;
    return SendNotify(record);
}

std::intptr_t SECListBaseC::NotifyInsertItem(int item)
{
    NMLISTVIEW record;
    record.code = LVN_INSERTITEM;
    record.iItem = item;
    return SendNotify(record);
}

std::intptr_t SECListBaseC::NotifyKeyDown(int key)
{
    NMLVKEYDOWN record;
    record.code = LVN_KEYDOWN;
    record.wVKey = static_cast<std::uint16_t>(key);
    return SendNotify(record);
}

std::intptr_t SECListBaseC::NotifyBeginLabelEdit(int item, int sub_item)
{
    NMLVDISPINFOA record;
    record.code = LVN_BEGINLABELEDITA;
    record.item.mask = LVIF_TEXT;
    record.item.iItem = item;
    record.item.iSubItem = sub_item;
    // No text goes with this record, hence a capacity of 0 in place of the default 2048.
    record.item.cchTextMax = 0;
    record.item.lParam = GetItemData(item);
    return SendNotify(record);
}

// The text is replaced only when the result is true; after a cancelled edit or a refusal by the
// owner the caller's string is unchanged. The owner is told of a cancelled edit too, with no text
// in the record.
bool SECListBaseC::NotifyEndLabelEdit(int item, int sub_item, std::string& text, bool accept)
{
    NMLVDISPINFOA record;
    record.code = LVN_ENDLABELEDITA;
    record.item.mask = LVIF_TEXT;
    record.item.iItem = item;
    record.item.iSubItem = sub_item;
    record.item.lParam = GetItemData(item);
    return SendEndLabelEditNotify(record, text, accept);
}

// The item is copied into the record and back, so without a target it returns with the values it
// came with.
void SECListBaseC::NotifyGetDispInfo(LVITEMA& item) const
{
    SendDispInfoNotify<NMLVDISPINFOA>(LVN_GETDISPINFOA, item);
}

// --- Item record factory ---------------------------------------------------

void SECListBaseC::AddSubItems(SECListRowRec& record)
{
    for (int i = 0; i < sub_item_count_; ++i)
        record.sub_items.push_back(std::make_unique<SECListCellRec>());
}

void SECListBaseC::DeleteSubItems(SECListRowRec& record)
{
    record.sub_items.clear();
}

// Zero means success. A derived control that answers anything else makes CreateRow drop the record
// and return null.
int SECListBaseC::InitRow(SECListRowRec& record)
{
    AddSubItems(record);
    return 0;
}

// Both steps are virtual: a control with a larger record type overrides this method, while one
// that only fills records differently can override InitRow.
std::unique_ptr<SECListRowRec> SECListBaseC::CreateRow()
{
    auto record = std::make_unique<SECListRowRec>();
    if (InitRow(*record) != 0)
        return nullptr;
    return record;
}

// The pointer is borrowed from the model, and callers must not delete it.
SECListRowRec* SECListBaseC::GetRow(int item) const
{
    return IsValidItem(item) ? &model_->Row(item) : nullptr;
}

// --- View overrides --------------------------------------------------------

QItemSelectionModel::SelectionFlags SECListBaseC::selectionCommand(const QModelIndex&, const QEvent*) const
{
    // The view never changes the selection by itself.
    return QItemSelectionModel::NoUpdate;
}
