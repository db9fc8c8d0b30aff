#pragma once
// The tree/list library's list: a multi-column list that speaks the
// list-view programming interface (the records, bits and notification codes of
// list_view_defs.h) and on which the library's tree is built.
//
// What it promises:
// - Items and columns are records it owns (sec_list_records.h), held by its
//   table model in display order. Derived controls make their own item
//   records through CreateRow.
// - Selected, focused and drop-highlighted are never stored bits: the
//   selection lives in the view's selection model, the focus, anchor and
//   drop-highlight are item indices. The selection is sorted, without
//   duplicates, and holds valid indices only; the focus, anchor,
//   drop-highlight and edited items are -1 or valid after every operation.
// - A text on callback or an image of -1 is asked of the owner
//   (LVN_GETDISPINFOA) on every read; GetItemString keeps the owner's answer
//   when the owner sets LVIF_DI_SETITEM.
// - Notifications are synchronous calls to the notification target (the
//   notify window when set, else the parent), with the control id; a window
//   that does not implement SECListNotifyTarget answers 0.
// - Setters of colours and fonts store and never repaint; a text change alone
//   does not redraw.
// - Indices out of range make an operation answer false, 0, -1 or null and
//   change nothing; an insertion index past the count appends.
//
// The Notify* hooks that send nothing (selection changes, drags, set display
// info, extended display info, label edited) are where derived controls send
// their own notifications. Layout, drawing, input and the tip window belong
// to the next layers: RedrawItem, InvalidateLayout, UpdateScrollBars,
// FitLabelColumn and HideTip are the hooks they fill.
#include "ui/components/treelist/list_image_list.h"
#include "ui/components/treelist/list_view_defs.h"
#include "ui/components/treelist/sec_list_client.h"
#include "ui/components/treelist/sec_list_model.h"

#include <QPointer>
#include <QTreeView>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QItemSelectionModel;
class SECListLabelEdit;
class SECListTipWnd;

class SECListBaseC : public QTreeView, public SECListClient
{
    Q_OBJECT

public:
    // The dynamic property of a placeholder widget that SubstituteDlgItem
    // reads as its window style (list styles in the low word).
    static constexpr const char* kWindowStyleProperty = "windowStyle";
    static constexpr int kDefaultHeaderHeight = 20;
    static constexpr int kAutoColumnWidth = 20;
    static constexpr int kNewSubItemColumnWidth = 10;

    explicit SECListBaseC(QWidget* parent = nullptr);
    ~SECListBaseC() override;

    // --- SECListClient ---
    QWidget* GetWindowHandle() const override;
    bool IsLabelWrapping() const override;
    void EndLabelEdit(bool accept) override;
    int GetColumnSubItem(int column) const override;
    void GetScrollOffset(QPoint& offset) const override;
    void GetInnerRect(QRect& rect) const override;
    bool GetItemRect(int item, int column, QRect& rect, int code) const override;
    std::string GetItemString(int item, int sub_item) override;
    void ClientToScreen(QRect& rect) const override;
    QWidget* CaptureMouse(bool on) override;
    bool IsItemSelected(int item) const override;
    QColor GetSelTextColor() const override { return sel_text_color_; }
    QColor GetSelBkColor() const override { return sel_bk_color_; }
    QColor GetTipTextColor() const override { return tip_text_color_; }
    QColor GetTipBkColor() const override { return tip_bk_color_; }
    QFont GetLabelFont() const override;

    // --- Creation ---
    // The window style's low word carries list styles, the extended style's
    // bits 0x1FF00000 the library's options (see ApplyCreateStyles).
    virtual bool Create(std::uint32_t style, std::uint32_t ex_style, const QRect& rect, QWidget* parent,
                        int id);
    virtual bool Create(std::uint32_t style, const QRect& rect, QWidget* parent, int id);
    // Takes the place, geometry, layout slot and tab order of the dialog's
    // control with that id (its window style from kWindowStyleProperty, plus
    // WS_BORDER), which is destroyed. False when there is no such control.
    virtual bool SubstituteDlgItem(int id, QWidget* dialog);
    // Moves the list styles out of the window style and the library's
    // options out of the extended window style.
    virtual void ApplyCreateStyles(SECListCreateStruct& create);
    bool IsCreated() const { return created_; }
    int GetDlgCtrlID() const;

    // --- Colours and fonts (setters store, answer true, never repaint) ---
    QColor GetBkColor() const { return bk_color_; }
    QColor GetTextColor() const { return text_color_; }
    QColor GetTextBkColor() const { return text_bk_color_; }
    QColor GetGrayTextColor() const { return gray_text_color_; }
    QColor GetPlainTextBkColor() const { return plain_text_bk_color_; }
    QColor GetFocusedTextBkColor() const { return focused_text_bk_color_; }
    QFont GetHeaderFont() const;
    QWidget* GetNotifyWindow() const { return notify_window_; }
    bool SetBkColor(const QColor& color);
    bool SetTextColor(const QColor& color);
    bool SetTextBkColor(const QColor& color);
    bool SetSelTextColor(const QColor& color);
    bool SetSelBkColor(const QColor& color);
    bool SetGrayTextColor(const QColor& color);
    bool SetPlainTextBkColor(const QColor& color);
    bool SetFocusedTextBkColor(const QColor& color);
    bool SetTipBkColor(const QColor& color);
    bool SetTipTextColor(const QColor& color);
    // The fonts are not owned; null means the application's default font.
    bool SetLabelFont(const QFont* font);
    bool SetHeaderFont(const QFont* font);
    bool SetNotifyWindow(QWidget* window);
    bool SetFollowSysColors(bool follow);
    bool GetFollowSysColors() const { return follow_sys_colors_; }
    // Takes the ten colours from the application palette again.
    void LoadSystemColors();

    // --- Redrawing and layout hooks ---
    virtual void RedrawItem(int item, bool label_only, bool erase, bool to_bottom, bool now);
    virtual void RedrawItems(int first, int last);
    virtual void InvalidateLayout();
    virtual void InvalidateItemLayout(int item);
    virtual void UpdateScrollBars();
    virtual void FitLabelColumn();
    virtual void HideTip();
    virtual void CancelPendingEdit();
    int GetTopIndex() const { return top_index_; }
    int GetHeaderHeight() const { return header_height_; }

    // --- Geometry (sec_list_layout.cpp); rectangles and points are in the
    // coordinates of the rows' area (the viewport), the header band above it
    // at negative y ---
    int GetCountPerPage() const;
    int GetCountAbove() const;
    int GetLastVisibleIndex() const;
    int GetVisibleCount() const;
    int GetLastPageTop() const;
    int GetRowAtY(int y) const;
    // The heights of the rows from..to together (negative when to < from),
    // the end included or not; a logarithm of the rows (see SECListRowTops).
    int GetRowsHeight(int from, int to, bool include_end) const;
    int GetContentWidth() const;
    // The row's height, measuring it first when it is dirty.
    int GetRowHeight(int item) const;
    // Rows the geometry has looked at so far, for the tests of what placing
    // a row costs.
    std::int64_t GetRowsVisitedByGeometry() const;
    bool FitColumnsToWidth();
    // The tip window, created on first use.
    SECListTipWnd* GetTipWindow();

    // --- Hit testing and scrolling (sec_list_input.cpp, sec_list_scrolling.cpp) ---
    // The item under the point or -1; flags LVHT_*, column the column under it.
    virtual int HitTest(const QPoint& point, std::uint32_t* flags, int* column) const;
    virtual void ScrollRows(int rows, bool from_bottom = false);
    // Positive pixels move the content right.
    virtual void ScrollHorizontally(int pixels);
    virtual void SetTopIndex(int item);
    virtual void EnsureVisible(int item);
    virtual bool EnsureRangeVisible(int first, int last);
    // Which of press or release selects: on the label or icon, on the row with
    // full-row selection, or left of the label past the icon.
    virtual bool ClickSelects(const QPoint& point, int item, std::uint32_t flags, bool* drag_candidate) const;
    // Scrolls one row towards the pointer while a drag is near the top or
    // bottom; the period in milliseconds.
    void StartAutoScroll(int period);
    void StopAutoScroll();
    // One auto-scroll step for the pointer at point (rows' coordinates).
    void OnAutoScroll(const QPoint& point);
    bool IsDragging() const { return dragging_; }
    // Ends the list's own drag state once the owner's drag loop has taken
    // the button's release.
    void EndItemDrag();
    // Draws one cell (sec_list_drawing.cpp).
    virtual void DrawCell(QPainter& painter, const QRect& cell, int item, int column);

    // --- Columns ---
    virtual int InsertColumn(int index, std::unique_ptr<SECListColumnRec> record, bool redraw);
    virtual int InsertColumn(int index, const LVCOLUMNA& column, bool redraw);
    virtual int InsertColumn(int index, const std::string& heading, int format, int width, int sub_item,
                             bool redraw);
    int AddColumn(std::unique_ptr<SECListColumnRec> record);
    int AddColumn(const LVCOLUMNA& column);
    int AddColumn(const std::string& heading, int format = LVCFMT_LEFT, int width = -1, int sub_item = -1);
    virtual bool DeleteColumn(int index);
    virtual bool DeleteColumn(const std::string& heading);
    virtual void DeleteAllColumns();
    virtual bool GetColumn(int index, LVCOLUMNA& column) const;
    virtual bool SetColumn(int index, const LVCOLUMNA& column, bool redraw);
    int GetColumnLeft(int index) const;
    int GetColumnRight(int index) const;
    virtual bool SetColumnWidth(int index, int width);
    int GetColumnWidth(int index) const;
    bool SetColumnFormat(int index, int format);
    int GetColumnFormat(int index) const;
    bool SetColumnHeading(int index, const std::string& heading);
    std::string GetColumnHeading(int index) const;
    bool HasColumn(const std::string& heading) const;
    int GetColumnCount() const { return model_->ColumnCount(); }
    bool FindColumn(const std::string& heading, int* index, int* sub_item) const;
    SECListColumnRec* GetColumnRec(int index) const;
    int GetCurrentColumn() const { return current_column_; }
    void SetCurrentColumn(int column) { current_column_ = column; }

    // --- Items ---
    std::intptr_t GetRowData(const SECListRowRec* record) const { return record ? record->data : 0; }
    int GetItemCount() const { return model_->RowCount(); }
    int GetSubItemCount() const { return sub_item_count_; }
    SECListRowRec* GetRow(int item) const;
    int FindRow(const SECListRowRec* record) const { return model_->FindRow(record); }
    virtual bool SetItem(const LVITEMA& item, bool redraw);
    bool SetItem(int item, int sub_item, std::uint32_t mask, const ListText& text, int image,
                 std::uint32_t state, std::uint32_t state_mask, std::intptr_t data);
    virtual bool SetItemEx(const LVITEMA& item, const SECListExState& ex);
    virtual bool GetItem(LVITEMA& item, bool copy_text, bool resolve) const;
    virtual bool GetItemEx(const LVITEMA& item, SECListExState& ex, bool resolve) const;
    bool SetItemText(int item, int sub_item, const ListText& text);
    bool SetItemText(int item, int sub_item, const std::string& text);
    // The text with callbacks resolved, cut to capacity; answers its length,
    // 0 when the item does not exist.
    int GetItemText(int item, int sub_item, std::string& text, int capacity = kListTextBufferSize) const;
    bool SetItemState(int item, std::uint32_t state, std::uint32_t mask);
    std::uint32_t GetItemState(int item, std::uint32_t mask) const;
    bool SetItemData(int item, std::intptr_t data);
    std::intptr_t GetItemData(int item) const;
    virtual bool DeleteItem(const SECListRowRec* record);
    virtual bool DeleteItems(int first, int count);
    virtual bool DeleteAllItems();
    int GetSelectedCount() const;
    // The selected items, ascending.
    std::vector<int> GetSelectedItems() const;
    virtual int InsertRow(int index, std::unique_ptr<SECListRowRec> record);
    // Inserts the records as consecutive items from index on, in one step.
    int InsertRows(int index, std::vector<std::unique_ptr<SECListRowRec>> records);
    int InsertItem(std::uint32_t mask, int item, const ListText& text, std::uint32_t state,
                   std::uint32_t state_mask, int image, std::intptr_t data);
    int InsertItem(int item, const std::string& text, int image);
    int InsertItem(int item, const std::string& text);
    virtual int InsertItem(const LVITEMA& item);
    int InsertItemAfter(const SECListRowRec* record, LVITEMA item);
    int InsertItemBefore(const SECListRowRec* record, LVITEMA item);

    // --- States and selection ---
    virtual void SetSelectedFocus(int item, bool select);
    virtual void SetFocusItem(int item);
    virtual void DeselectAllExcept(int item);
    virtual void SelectRange(int from, int to, bool select);
    virtual bool SelectItem(int item, bool select);
    int GetFocusItem() const { return focus_item_; }
    int GetAnchorItem() const { return anchor_item_; }
    void GetContentSize(int& width, int& item_count) const;
    std::uint32_t GetCallbackMask() const { return callback_mask_; }
    void SetCallbackMask(std::uint32_t mask) { callback_mask_ = mask; }
    std::uint32_t GetExCallbackMask() const { return ex_callback_mask_; }
    void SetExCallbackMask(std::uint32_t mask) { ex_callback_mask_ = mask; }
    bool ItemNeedsCallback(int item) const;
    int GetNextItem(int start, std::uint32_t flags) const;
    virtual void SetDropHilite(int item);
    int GetDropHilite() const { return drop_hilite_item_; }
    // Selection by mouse or key; key flags MK_SHIFT, MK_CONTROL, MK_RBUTTON.
    // False when the owner vetoed the change (or an earlier veto still
    // blocks Shift and Ctrl).
    virtual bool SelectOnEvent(int item, std::uint32_t hit_flags, std::uint32_t key_flags, bool by_mouse);
    virtual void OnAfterSelect(int /*item*/, bool /*by_mouse*/) {}
    bool GetSelectionVetoed() const { return selection_vetoed_; }
    QWidget* GetNotifyTarget() const;

    // --- Image lists ---
    ListImageList* GetImageList(int type) const;
    // Keeps a copy unless LVS_SHAREIMAGELISTS; never deletes the caller's
    // list. Answers the previous list.
    ListImageList* SetImageList(ListImageList* list, int type);
    static std::unique_ptr<ListImageList> CopyImageList(const ListImageList& list);

    // --- Label editing ---
    // The editor, or null when one is open already or the owner cancelled.
    virtual SECListLabelEdit* EditLabel(int item, int column);
    SECListLabelEdit* GetEditControl() const;
    int GetEditedItem() const { return edited_item_; }
    int GetEditPendingItem() const { return edit_pending_item_; }

    // --- Styles ---
    bool HasStyle(std::uint32_t bits) const { return (list_style_ & bits) == bits; }
    bool HasStyleEx(std::uint32_t bits) const { return (list_style_ex_ & bits) == bits; }
    void GetStyles(std::uint32_t& style, std::uint32_t& ex_style) const;
    virtual void SetStyles(std::uint32_t style, std::uint32_t ex_style, bool redraw);
    std::uint32_t GetListStyle() const { return list_style_; }
    std::uint32_t GetListStyleEx() const { return list_style_ex_; }
    virtual void SetListStyle(std::uint32_t style, bool redraw);
    virtual void SetListStyleEx(std::uint32_t ex_style, bool redraw);
    void ModifyListStyle(std::uint32_t remove, std::uint32_t add, bool redraw);
    void ModifyListStyleEx(std::uint32_t remove, std::uint32_t add, bool redraw);
    void ModifyListStyles(std::uint32_t remove, std::uint32_t add, std::uint32_t remove_ex,
                          std::uint32_t add_ex, bool redraw);
    void SetLabelWrap(bool on);
    void SetTipsEnabled(bool on);
    void SetMultiSelect(bool on);
    bool GetTipsEnabled() const { return HasStyleEx(LVXS_TIPS); }
    bool IsHeaderShown() const { return (list_style_ & LVS_NOCOLUMNHEADER) == 0; }
    void ShowHeader(bool on);
    bool IsMultiSelect() const { return (list_style_ & LVS_SINGLESEL) == 0; }

    // --- Update control ---
    void SetAutoUpdate(bool on) { auto_update_ = on; }
    bool GetAutoUpdate() const { return auto_update_; }
    int GetContentRowCount() const { return GetItemCount(); }

    // --- Item record factory ---
    virtual void AddSubItems(SECListRowRec& record);
    virtual void DeleteSubItems(SECListRowRec& record);
    virtual int InitRow(SECListRowRec& record);
    virtual std::unique_ptr<SECListRowRec> CreateRow();

    // --- Notifications ---
    // Sends a plain notification; its result is kept as the last result.
    virtual std::intptr_t NotifyParent(int code);
    virtual void NotifyBeginDrag(int /*item*/, const QPoint& /*point*/) {}
    virtual std::intptr_t NotifyBeginLabelEdit(int item, int sub_item);
    virtual void NotifyBeginRDrag(int /*item*/, const QPoint& /*point*/) {}
    virtual std::intptr_t NotifyDeleteItem(int item);
    // True when the edit was accepted and the owner answered non-zero; text
    // then holds the text to store (the owner may have changed it).
    virtual bool NotifyEndLabelEdit(int item, int sub_item, std::string& text, bool accept);
    virtual void OnLabelEdited(int /*item*/, int /*sub_item*/) {}
    virtual void NotifySelChanged(int /*item*/, int /*previous_focus*/, bool /*by_mouse*/) {}
    // Non-zero vetoes the change.
    virtual std::intptr_t NotifySelChanging(int /*item*/, int /*previous_focus*/, bool /*by_mouse*/)
    {
        return 0;
    }
    virtual void NotifyGetDispInfo(LVITEMA& item) const;
    virtual void NotifySetDispInfo(const LVITEMA& /*item*/) {}
    virtual void NotifyGetDispInfoEx(const LVITEMA& /*item*/, SECListExState& /*ex*/) const {}
    virtual void NotifySetDispInfoEx(const LVITEMA& /*item*/, const SECListExState& /*ex*/) {}
    virtual std::intptr_t NotifyInsertItem(int item);
    virtual std::intptr_t NotifyKeyDown(int key);
    std::intptr_t GetLastNotificationResult() const { return last_notification_result_; }

    SECListModel* listModel() const { return model_; }

protected:
    // Measures a dirty row: label, icon and sub-item rectangles and height.
    virtual void MeasureRow(int item) const;
    // Makes the row dirty: it is measured again before its next use, and
    // the rows below it are placed anew.
    void MarkRowForMeasuring(int item) const;
    // Where the item's label ends, for the width of a one-column content.
    virtual int GetLabelExtent(int item) const;
    // Completes creation as the window's creation message would: without the
    // report view, no header and one 20-pixel column.
    virtual void OnCreate(std::uint32_t create_style);
    // Sends a notification record to the target; 0 when there is none.
    // The control itself sees it first (ReflectNotify).
    std::intptr_t SendNotify(NMHDR& record) const;
    // Hands the item to the target in a display-information record of the
    // code and takes back what the target wrote into it (list and tree alike).
    template <class Record, class Item> void SendDispInfoNotify(int code, Item& item) const
    {
        Record record;
        record.code = code;
        record.item = item;
        SendNotify(record);
        item = record.item;
    }
    // Ends a label edit with the record, its item already named: an accepted
    // text goes with it (cut to the buffer's size) and comes back as the
    // target left it when the target keeps it. False when the edit or the
    // target refused the text.
    template <class Record> bool SendEndLabelEditNotify(Record& record, std::string& text, bool accept) const
    {
        record.item.cchTextMax = accept ? kListTextBufferSize : 0;
        record.item.text = accept ? ListText::Of(CutListText(text, kListTextBufferSize)) : ListText::None();
        const std::intptr_t result = SendNotify(record);
        if (!accept || result == 0)
            return false;
        text = CutListText(record.item.text.str(), kListTextBufferSize);
        return true;
    }
    // A derived control's own handling of its notifications: true when it
    // handled one, with the result to answer; the target then never sees it.
    virtual bool ReflectNotify(NMHDR& /*record*/, std::intptr_t& /*result*/) { return false; }

    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // With one column the content is as wide as the widest label.
    void updateGeometries() override;
    void leaveEvent(QEvent* event) override;

    // Key handlers: focus item, sub-item of the current column, Shift, Ctrl.
    virtual void OnUpKey(int focus, int sub_item, bool shift, bool ctrl);
    virtual void OnDownKey(int focus, int sub_item, bool shift, bool ctrl);
    virtual void OnHomeKey(int focus, int sub_item, bool shift, bool ctrl);
    virtual void OnEndKey(int focus, int sub_item, bool shift, bool ctrl);
    virtual void OnPageUpKey(int focus, int sub_item, bool shift, bool ctrl);
    virtual void OnPageDownKey(int focus, int sub_item, bool shift, bool ctrl);
    virtual void OnLeftKey(int /*focus*/, int /*sub_item*/, bool /*shift*/, bool /*ctrl*/) {}
    virtual void OnRightKey(int /*focus*/, int /*sub_item*/, bool /*shift*/, bool /*ctrl*/) {}
    virtual void OnMultiplyKey(int /*focus*/, int /*sub_item*/, bool /*shift*/, bool /*ctrl*/) {}
    virtual void OnBackKey(int /*focus*/, int /*sub_item*/, bool /*shift*/, bool /*ctrl*/) {}
    virtual void OnEditKey(int focus, int sub_item, bool shift, bool ctrl);
    virtual void OnReturnKey(int focus, int sub_item, bool shift, bool ctrl);

private:
    bool IsValidItem(int item) const { return item >= 0 && item < GetItemCount(); }
    bool IsValidColumn(int column) const { return column >= 0 && column < GetColumnCount(); }
    bool SelectionAdd(int item);
    bool SelectionRemove(int item);
    void SelectionClear();
    // Moves only the focus (the anchor stays).
    void MoveFocus(int item);
    bool VetoCheck(int item, int previous_focus, bool by_mouse);
    void ApplyStyleToView();
    void SyncHeader();
    void OnEditorTextChanged();
    void DestroyEditor();
    int CurrentSubItem() const;
    // The item text slot addressed by sub_item, or null.
    ListText* TextSlot(SECListRowRec& row, int sub_item) const;
    int LabelColumn() const;
    void SelectByKey(int item, bool shift, bool ctrl);
    void OnHeaderSectionResized(int section, int old_size, int new_size);
    void CancelDividerDrag();
    std::uint32_t KeyFlags(Qt::KeyboardModifiers modifiers) const;

    SECListModel* model_;
    std::int32_t wheel_delta_ = 0;
    std::int32_t top_index_ = 0;
    std::int32_t header_height_ = kDefaultHeaderHeight;
    std::int32_t edit_pending_item_ = -1;
    std::int32_t current_column_ = 0;
    std::int32_t edited_item_ = -1;
    std::int32_t sub_item_count_ = 0;
    std::int32_t focus_item_ = -1;
    std::int32_t drop_hilite_item_ = -1;
    std::int32_t anchor_item_ = -1;
    std::intptr_t last_notification_result_ = 0;
    std::uint32_t callback_mask_ = 0;
    std::uint32_t ex_callback_mask_ = 0;
    int edit_timer_ = 0;
    int auto_scroll_timer_ = 0;
    std::uint32_t list_style_ = 0;
    std::uint32_t list_style_ex_ = 0;
    std::uint32_t window_style_ = 0;
    std::uint32_t scroll_bar_flags_ = 0;
    QColor text_color_;
    QColor text_bk_color_;
    QColor sel_text_color_;
    QColor sel_bk_color_;
    QColor gray_text_color_;
    QColor plain_text_bk_color_;
    QColor focused_text_bk_color_;
    QColor tip_bk_color_;
    QColor tip_text_color_;
    QColor bk_color_;
    bool over_divider_ = false;
    bool selection_vetoed_ = false;
    bool end_edit_guard_ = false;
    bool auto_update_ = false;
    bool dragging_ = false;
    bool drag_candidate_ = false;
    bool follow_sys_colors_ = false;
    bool created_ = false;
    const QFont* label_font_ = nullptr;
    const QFont* header_font_ = nullptr;
    std::array<ListImageList*, 3> image_lists_{};
    std::vector<std::unique_ptr<ListImageList>> image_list_copies_;
    std::int32_t horz_scroll_offset_ = 0;
    std::int32_t vert_pixel_offset_ = 0;
    QPoint mouse_down_point_;
    std::string saved_label_;
    std::vector<int> divider_start_widths_;
    bool divider_tracking_ = false;
    bool divider_cancelled_ = false;
    bool applying_widths_ = false;
    QPointer<SECListLabelEdit> editor_;
    SECListTipWnd* tip_ = nullptr; // child of the list
    QPointer<QWidget> notify_window_;
};
