#pragma once
// The tree/list library's tree: a multi-column tree built on the library's
// list. The nodes live in a tree of their own; the list holds one row for
// each shown item (no hidden item on the way up, every ancestor expanded), in
// pre-order, and each row points back to its node. Columns, header,
// scrolling, selection, the other columns' drawing, label editing and tips
// are the list's; the tree adds the node store, the tree-view interface of
// sec_tree_defs.h, column 0 (indentation, lines, buttons, state image, icon
// and label) and the keyboard and mouse of a tree.
//
// What it promises:
// - Item handles are nodes and stay valid until their item is deleted; rows
//   change with every expansion, collapse, insertion and deletion. Null and
//   TVI_ROOT mean the invisible root wherever a parent or start is accepted.
// - Expansion goes through Expand and its notifications only: the view's own
//   expanding by click, double click and keys is off.
// - IsValidItem answers from the set of live nodes, never by reading memory.
// - Notifications are synchronous calls to the list's notification target;
//   TVN_ITEMEXPANDING and TVN_SELCHANGING veto with the result 1 only.
// - Outside input (owner answers, texts) never ends the program; a handle that
//   is not a live node makes an operation fail or answer null.
#include "ui/components/treelist/sec_list_ctrl.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/components/treelist/sec_tree_node.h"

#include <QFontMetrics>
#include <QPixmap>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class SECTreeModel;

// The tree's row record: the list's record plus the node it shows. The node
// points back at its row (SECTreeItemNode::row) until the row goes.
class SECTreeRowRec : public SECListRowRec
{
public:
    SECTreeRowRec() = default;
    ~SECTreeRowRec() override;
    SECTreeRowRec(const SECTreeRowRec&) = delete;
    SECTreeRowRec& operator=(const SECTreeRowRec&) = delete;

    // Shows the node (null: none) and makes it point back here.
    void Show(SECTreeItemNode* shown);

    SECTreeItemNode* node = nullptr;
    // The label's estimated end while the row is not measured, valid for one
    // layout generation of the tree.
    mutable int estimated_extent = -1;
    mutable unsigned estimate_generation = 0;
};

class SECTreeBaseC : public SECListCtrl
{
    Q_OBJECT

public:
    static constexpr int kDefaultIndent = 20;
    static constexpr int kDropTargetDelayMs = 1000;
    static constexpr int kAnimationSteps = 5;
    // Gap between the last image and the label.
    static constexpr int kLabelGap = 6;
    // The marker that splits a wrapped label into a head and a body.
    static constexpr const char* kHangingIndentMarker = "\\{HI}";

    explicit SECTreeBaseC(QWidget* parent = nullptr);
    ~SECTreeBaseC() override;

    using SECListBaseC::EditLabel;
    using SECListBaseC::EnsureVisible;
    using SECListBaseC::GetItemRect;
    using SECListBaseC::HitTest;
    using SECListBaseC::IsItemSelected;
    using SECListBaseC::SelectItem;
    using SECListBaseC::SelectRange;

    // --- Creation ---
    bool Create(std::uint32_t style, std::uint32_t ex_style, const QRect& rect, QWidget* parent,
                int id) override;
    bool Create(std::uint32_t style, const QRect& rect, QWidget* parent, int id) override;
    // Moves the tree style bits out of the window style and the tree's
    // extended bits out of the extended window style, then lets the list
    // take its own.
    void ApplyCreateStyles(SECListCreateStruct& create) override;
    // Takes the place of the dialog's control with that id, as the list
    // does, with the tips option (0x800000) added to the extended style.
    bool CreateFromDlgItem(int id, QWidget* dialog);

    // --- Insertion and deletion ---
    HTREEITEM InsertItem(const TVINSERTSTRUCTA& insert);
    HTREEITEM InsertItem(std::uint32_t mask, const ListText& text, int image, int selected_image,
                         std::uint32_t state, std::uint32_t state_mask, std::intptr_t data, HTREEITEM parent,
                         HTREEITEM after);
    HTREEITEM InsertItem(const std::string& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(const std::string& text, int image, int selected_image, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    // Appends count items under one parent, then gives the shown ones rows.
    bool InsertItems(const TVITEMA* items, HTREEITEM parent, int count, bool redraw);
    bool DeleteItem(HTREEITEM item);
    // Deletes every item (TVN_DELETEITEM for each) and starts a fresh root.
    bool DeleteAllItems() override;

    // --- Navigation ---
    HTREEITEM GetNextItem(HTREEITEM item, std::uint32_t code) const;
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
    HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetFirstSelectedItem() const { return GetNextItem(nullptr, TVGN_FIRSTSELECTED); }
    HTREEITEM GetNextSelectedItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTSELECTED); }
    HTREEITEM GetPrevSelectedItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVSELECTED); }
    HTREEITEM GetLastVisibleItem() const;
    // Every item in pre-order, shown or not; never the root.
    HTREEITEM GetNextItemInOrder(HTREEITEM item) const;
    HTREEITEM GetPrevItemInOrder(HTREEITEM item) const;

    // --- Item access ---
    // Fills the fields the mask names; callback fields are asked of the owner
    // (TVN_GETDISPINFO) when resolve is set, the mask then naming just them.
    virtual bool GetItem(TVITEMA& item, bool copy_text = true, bool resolve = true) const;
    virtual bool SetItem(const TVITEMA& item);
    bool SetItemImage(HTREEITEM item, int image, int selected_image);
    bool SetItemState(HTREEITEM item, std::uint32_t state, std::uint32_t mask);
    bool SetItemData(HTREEITEM item, std::intptr_t data);
    virtual bool SetItemLabel(HTREEITEM item, const std::string& text);
    bool GetItemImage(HTREEITEM item, int& image, int& selected_image) const;
    std::uint32_t GetItemState(HTREEITEM item, std::uint32_t mask) const;
    std::intptr_t GetItemData(HTREEITEM item) const;
    std::string GetItemText(HTREEITEM item, int column = 0) const;
    virtual bool SetItemText(HTREEITEM item, int column, const std::string& text);
    bool GetItemRect(HTREEITEM item, QRect& rect, int code) const;
    // Answers the old extra height.
    int SetItemRowHeight(HTREEITEM item, int height);
    bool ItemHasChildren(HTREEITEM item) const;
    bool HasCallbackChildren(HTREEITEM item) const;
    bool IsExpanded(HTREEITEM item) const;
    bool IsItemSelected(HTREEITEM item) const;
    bool IsValidItem(HTREEITEM item) const;
    int GetChildCount(HTREEITEM item, bool recursive = false, bool expanded_only = false) const;
    int GetCount() const { return GetChildCount(nullptr, true, false); }
    // The column-0 texts compared without ASCII case.
    virtual int CompareItems(HTREEITEM first, HTREEITEM second) const;

    // --- Expansion, selection and visibility ---
    bool Expand(HTREEITEM item, std::uint32_t action, bool redraw = true, bool force = false);
    bool ExpandAll(HTREEITEM item, bool redraw = true);
    HTREEITEM ExpandCaretItem(std::uint32_t action);
    bool Select(HTREEITEM item, std::uint32_t code);
    bool SelectItem(HTREEITEM item);
    bool SelectDropTarget(HTREEITEM item, bool make_visible = true);
    bool SelectSetFirstVisible(HTREEITEM item) { return Select(item, TVGN_FIRSTVISIBLE); }
    bool SelectAndShow(HTREEITEM item);
    bool SelectSubtree(HTREEITEM item);
    bool SelectRange(HTREEITEM first, HTREEITEM last, bool on);
    bool EnsureVisible(HTREEITEM item, bool keep_parent_in_view = false);
    SECListLabelEdit* EditLabel(HTREEITEM item, int column = 0);
    // The item under a point of the rows' area (the viewport, as the list's
    // hit test), with TVHT_* flags; null where no item answers.
    HTREEITEM HitTest(const QPoint& point, std::uint32_t* flags) const;
    HTREEITEM HitTest(TVHITTESTINFO& info) const;
    bool SortChildren(HTREEITEM item, bool recursive = false, bool ascending = true);
    bool SortChildrenCB(const TVSORTCB& sort, bool recursive = false, bool ascending = true);
    void SetKeepExpandedInView(bool on) { keep_expanded_in_view_ = on; }
    bool GetKeepExpandedInView() const { return keep_expanded_in_view_; }

    // --- Marks and hiding ---
    void MarkItem(HTREEITEM item, bool on);
    bool IsItemMarked(HTREEITEM item) const;
    HTREEITEM GetFirstMarkedItem() const;
    HTREEITEM GetNextMarkedItem(HTREEITEM item) const;
    void MarkShownItems(bool on);
    void HideItem(HTREEITEM item, bool on);
    bool IsItemHidden(HTREEITEM item) const;
    HTREEITEM GetFirstHiddenItem() const;
    HTREEITEM GetNextHiddenItem(HTREEITEM item) const;
    void UnhideAllItems();
    void SetHideMarkedItems(bool on);
    // The item's own marked and hidden flags (kTreeItemMarked,
    // kTreeItemHidden) under the record's mask, and both as inherited.
    virtual bool SetItemExtState(HTREEITEM item, const SECListExState& ex);
    virtual bool GetItemExtState(HTREEITEM item, SECListExState& ex, bool notify) const;
    // Column 0 of a row carries its item's flags.
    bool SetItemEx(const LVITEMA& item, const SECListExState& ex) override;
    bool GetItemEx(const LVITEMA& item, SECListExState& ex, bool resolve) const override;
    bool GetHideMarkedItems() const { return hide_marked_; }

    // --- Level skipping, indent, sub-item texts ---
    void SetSkipLevel(std::uint16_t level);
    std::uint16_t GetSkipLevel() const;
    // Odd values are made even.
    void SetIndent(int indent);
    int GetIndent() const { return indent_; }
    void EnableSubItemStore(bool on);
    bool HasSubItemStore() const { return sub_item_store_ != nullptr; }

    // --- Styles ---
    void GetTreeStyles(std::uint32_t& style, std::uint32_t& ex_style) const;
    void SetTreeStyles(std::uint32_t style, std::uint32_t ex_style, bool redraw);
    std::uint32_t GetTreeStyle() const;
    std::uint32_t GetTreeStyleEx() const { return tree_style_ex_; }
    void SetTreeStyle(std::uint32_t style, bool redraw);
    void SetTreeStyleEx(std::uint32_t ex_style, bool redraw);
    void ModifyTreeStyle(std::uint32_t remove, std::uint32_t add, bool redraw);
    void ModifyTreeStyleEx(std::uint32_t remove, std::uint32_t add, bool redraw);
    void ModifyTreeStyles(std::uint32_t remove, std::uint32_t add, std::uint32_t remove_ex,
                          std::uint32_t add_ex, bool redraw);
    bool HasTreeStyle(std::uint32_t bits) const { return (tree_style_ & bits) == bits; }

    // --- Drawing helpers ---
    // The item's icon with its label 6 pixels to the right; with several
    // selected rows, all of them at their places. hot_spot gets the image's
    // top-left in the list's coordinates. Null without an image list.
    QPixmap CreateDragImage(HTREEITEM item, QPoint* hot_spot = nullptr);
    // The button box of a row, relative to the row's origin.
    virtual QRect GetButtonRect(int row) const;
    void RedrawItem(HTREEITEM item, bool label_only = false, bool erase = true, bool to_bottom = false,
                    bool now = false);
    using SECListBaseC::RedrawItem;

    // --- The hierarchy as a Qt item model ---
    SECTreeModel* GetTreeModel() const { return tree_model_; }

    // --- Rows and nodes ---
    // The row showing the item, or -1: the item knows its row, and the row
    // its index (see SECListModel::FindRow).
    int RowOf(const SECTreeNode* item) const;
    HTREEITEM ItemAtRow(int row) const;

protected:
    // --- Notifications to the owner ---
    virtual void NotifyGetDispInfo(TVITEMA& item) const;
    virtual void NotifySetDispInfo(TVITEMA& item);
    virtual std::intptr_t NotifyItemExpanding(HTREEITEM item, std::uint32_t action);
    virtual void NotifyItemExpanded(HTREEITEM item, std::uint32_t action);
    virtual void NotifyDeleteItem(HTREEITEM item);
    std::intptr_t SendSelectionNotify(int code, HTREEITEM new_item, HTREEITEM old_item, std::uint32_t action);
    virtual std::unique_ptr<SECTreeItemNode> NewNode();
    // Asked instead of the flags while the list's extended-state callback
    // mask is set; told after the flags changed.
    virtual void OnItemExtStateQueried(SECListExState& /*ex*/) const {}
    virtual void OnItemExtStateChanged() {}

    // --- The list's hooks ---
    std::intptr_t NotifyDeleteItem(int row) override;
    std::intptr_t NotifySelChanging(int row, int previous_focus, bool by_mouse) override;
    void NotifySelChanged(int row, int previous_focus, bool by_mouse) override;
    void NotifyBeginDrag(int row, const QPoint& point) override;
    void NotifyBeginRDrag(int row, const QPoint& point) override;
    std::intptr_t NotifyBeginLabelEdit(int row, int sub_item) override;
    bool NotifyEndLabelEdit(int row, int sub_item, std::string& text, bool accept) override;
    void OnLabelEdited(int row, int sub_item) override;
    std::intptr_t NotifyKeyDown(int key) override;
    std::string GetItemString(int row, int sub_item) override;
    std::unique_ptr<SECListRowRec> CreateRow() override;
    void MeasureRow(int row) const override;
    void InvalidateLayout() override;
    // A row not yet measured is estimated from its characters' advances, so
    // that the scroll range does not need every label shaped.
    int GetLabelExtent(int row) const override;
    void DrawCell(QPainter& painter, const QRect& cell, int row, int column) override;
    // The hierarchy lines of a row, drawn into its column-0 cell.
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

    void OnLeftKey(int focus, int sub_item, bool shift, bool ctrl) override;
    void OnRightKey(int focus, int sub_item, bool shift, bool ctrl) override;
    void OnMultiplyKey(int focus, int sub_item, bool shift, bool ctrl) override;
    void OnBackKey(int focus, int sub_item, bool shift, bool ctrl) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The list's row-level calls of the same names stay out of reach: the
    // tree's callers speak items, never rows.
    using SECListBaseC::DeleteItem;
    using SECListBaseC::GetItem;
    using SECListBaseC::InsertItem;
    using SECListBaseC::NotifyGetDispInfo;
    using SECListBaseC::NotifySetDispInfo;
    using SECListBaseC::SetItem;

    using SubItemTexts = std::unordered_map<const SECTreeNode*, std::vector<std::string>>;

    // The node of a handle; null and TVI_ROOT give the root. Null for a handle
    // that is not a live node.
    SECTreeItemNode* NodeOf(HTREEITEM item) const;
    // The node of a handle that must name an item (not the root).
    SECTreeItemNode* ItemNodeOf(HTREEITEM item) const;
    SECTreeItemNode* Root() const { return root_.get(); }
    // A drag of either button starting on a row, told to the owner unless the
    // tree takes no drags or the drag is off the tree's column.
    void SendDragNotify(int code, int row, const QPoint& point);
    static SECTreeItemNode* AsItem(SECTreeNode* node) { return static_cast<SECTreeItemNode*>(node); }
    void CreateRoot();
    bool IsShown(const SECTreeNode* node) const;
    bool IsInheritedFlag(const SECTreeNode* node, std::uint32_t flag) const;
    bool HasAnyChildren(const SECTreeItemNode* node) const;
    // Gives a shown item a row; answers the row.
    int GiveRow(SECTreeItemNode* node);
    // Inserts rows for the given nodes from row on, all at once.
    void InsertRowsFor(int row, const std::vector<SECTreeItemNode*>& nodes);
    // The shown descendants of an expanded node, in pre-order.
    void CollectShownDescendants(const SECTreeNode* node, std::vector<SECTreeItemNode*>& out) const;
    // Gives rows to shown items without one and takes them from the others,
    // in pre-order.
    void RebuildRows();
    void RefreshLayout();
    // Marks a row for measuring again, its estimate too.
    void Remeasure(int row) const;
    bool DeleteItemNode(HTREEITEM item);
    bool DeleteOneNode(SECTreeItemNode* node);
    // Stores the record's fields into the node; answers whether the text was
    // touched, and collects callback fields into pending.
    bool StoreFields(SECTreeItemNode& node, const TVITEMA& item, std::uint32_t& pending);
    HTREEITEM InsertNode(const TVINSERTSTRUCTA& insert, bool give_row);
    void CollapseRows(SECTreeItemNode* node, int row);
    void SortNode(SECTreeNode* parent, bool recursive, bool ascending, const TVSORTCB* callback);
    void RepointRows(SECTreeItemNode* parent);
    void StartDropTimer();
    void StopDropTimer();
    TVITEMA RecordOf(const SECTreeItemNode* node) const;
    // Column-0 layout of a row: x of the first element.
    int IndentOf(const SECTreeItemNode* node) const;
    const ListImageList* ItemImages() const;
    void MeasureLabel(const QFontMetrics& metrics, SECTreeItemNode& node, const QString& text,
                      QRect& rect) const;
    void DrawButton(QPainter& painter, const QRect& cell, int row) const;
    void DrawDottedHorz(QPainter& painter, int x1, int x2, int y) const;
    void DrawDottedVert(QPainter& painter, int x, int y1, int y2) const;
    QFont FontOf(const SECTreeItemNode* node) const;
    const QFontMetrics& MetricsOf(const SECTreeItemNode* node) const;
    // The first line's centre of column 0's icon (or label), relative to the row.
    int ItemCentreY(const SECTreeRowRec& row) const;
    int LevelX(const SECTreeItemNode* node, int depth) const;
    void SelectRowByKey(int row);

    std::unique_ptr<SubItemTexts> sub_item_store_;
    std::unique_ptr<SECTreeItemNode> root_;
    std::unordered_set<const SECTreeNode*> live_nodes_;
    SECTreeModel* tree_model_; // child of the tree
    std::int32_t indent_ = kDefaultIndent;
    bool hide_marked_ = false;
    std::uint32_t tree_style_ = 0;
    std::uint32_t tree_style_ex_ = 0;
    int drop_timer_ = 0;
    std::int32_t drop_delay_ = kDropTargetDelayMs;
    std::int32_t animation_steps_ = kAnimationSteps;
    std::int32_t animated_rows_ = 0;
    bool keep_expanded_in_view_ = true;
    // The metrics of the plain and the bold label font, with the advances of
    // the first 256 characters as they are asked for (-1: not yet).
    struct LabelMetrics
    {
        QFont font;
        std::optional<QFontMetrics> metrics;
        std::array<std::int16_t, 256> advances{};
    };
    LabelMetrics& MetricsCacheOf(const SECTreeItemNode* node) const;
    mutable unsigned layout_generation_ = 1;
    mutable LabelMetrics plain_metrics_;
    mutable LabelMetrics bold_metrics_;
};
