#pragma once
// The report list behind every list pane: typed columns, rows keyed by a
// 64-bit user value (the object id of the row), cell values kept masked in
// memory, batched updates, sorting and the column layout in the profile.
//
// A QTreeView without root decoration (uniform rows, extended row selection)
// over a table model that owns the rows; the view asks for texts and images
// when it paints.
//
// Batches: InitRows, AddRow, DeleteRow and the non-quiet setters change the
// rows and remember which row changed (-1 none, a row, kSeveralRowsChanged);
// Redisplay ends the batch. It sorts again when a re-sort is pending (after
// InitRows, AddRow, or a changed value in the sort column of a column marked
// resort-on-change), and otherwise repaints the one changed row or all rows.
// When the rows stood in sorted order but for one added or changed row, that
// row alone moves to its place (a binary search and one model move), which
// leaves the order a full sort would give; anything else sorts every row.
// Quiet setters change the cell and nothing else. While a batch is open the
// view does not repaint.
//
// Display: cells are drawn at paint time (VellumListDelegate): bold rows in a
// bold copy of the list font, odd rows on the shaded background, progress
// cells as bars. A header click sorts by that column (again: the other way).
// When the list gains the focus with rows but no selected or current row, row
// 0 becomes current without being selected. Row tooltips come from the tip
// source (the list's view).
//
// Labels: with label editing on (the list view's edit-labels style) the
// first cell of a row is edited in place. The begin callback may refuse an
// edit; the end callback gets the typed text, or nothing when the edit was
// cancelled. The cell keeps its text either way: its owner renames through
// its own path and writes the row again.
//
// Misuse is fatal (FatalError naming the method): InitColumns twice or with a
// bad count, tie-break or sort column; rows or columns out of range; a setter
// on a column of another type; row work before InitColumns. A stored layout
// that does not fit is ignored.
#include "ui/components/list/list_column.h"
#include "ui/components/list/list_row_tip.h"

#include "engine/foundation/containers/vellumcrest_rehash_map.h"

#include <QIcon>
#include <QPersistentModelIndex>
#include <QSize>
#include <QString>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CFlatHeaderCtrl;
class Clock;
class VellumListModel;
class ListRowStore;
struct ListSortKey;

// Called for a row's user data when the row must be filled: before a stale
// row is shown and, for refresh-before-sort columns, before every sort. The
// callback sets the row's cells (quietly, as it runs while the view paints).
using RowRefreshCallback = void (*)(std::uint64_t user_data, void* context);

class CVellumListCtrl : public QTreeView
{
    Q_OBJECT

public:
    static constexpr int kNoRowChanged = -1;
    static constexpr int kSeveralRowsChanged = 0x7FFFFFFF;

    // The mask byte is drawn from the clock's millisecond tick; the clock's
    // day is "today" for time-if-today cells, so it must outlive the list.
    explicit CVellumListCtrl(QWidget* parent = nullptr);
    CVellumListCtrl(const Clock& clock, QWidget* parent);
    ~CVellumListCtrl() override;

    // Images of the cells, and of the header with their common size; set
    // before InitColumns (image columns are two header images wide).
    void SetImageList(std::vector<QIcon> images);
    void SetHeaderImageList(std::vector<QIcon> images, QSize image_size);
    void SetRowRefreshCallback(RowRefreshCallback callback, void* context);
    // For an owner that sets a row's cells again whenever its object
    // changes: a sort by a refresh-before-sort column then refreshes only
    // the stale rows, the others already holding their current values.
    void SetSortRefreshesStaleRowsOnly(bool stale_only) { sort_refreshes_stale_only_ = stale_only; }
    void SetToolTipSource(ListToolTipSource source);

    void InitColumns(int count, int tie_break_column, const ListColumnDesc* columns, int initial_sort_column,
                     bool ascending);
    void SaveColumnSettings(const QString& section, const QString& entry) const;
    void LoadColumnSettings(const QString& section, const QString& entry);

    void InitRows(int count);
    int AddRow();
    void DeleteRow(int row);
    // Removes the rows (in any order, a row named twice once) in one pass
    // over the list, where a DeleteRow for each would take one pass per
    // row: the rows left, the selection and the current row end as after
    // DeleteRow of each. When a selected row or the current row goes, the
    // selection model tells selectionChanged once for the batch.
    void DeleteRows(std::vector<int> rows);
    int GetRowCount() const;

    void SetRowUserData(int row, std::uint64_t value);
    std::uint64_t GetRowUserData(int row) const;
    int FindRow(std::uint64_t value) const;
    void SetRowBold(int row, bool bold, bool quiet = false);
    bool GetRowBold(int row) const;

    void SetText(int row, int column, std::string_view text, bool quiet = false);
    void SetDate(int row, int column, std::int64_t time, bool quiet = false);
    void SetSize(int row, int column, std::int64_t size, bool quiet = false);
    void SetProgress(int row, int column, double first, double second, bool quiet = false);
    void SetImage(int row, int column, std::int32_t image, bool quiet = false);
    void SetInteger(int row, int column, std::int64_t value, bool quiet = false);

    std::string GetItemText(int row, int column) const;
    // Whether SetText with the text would leave the cell as it is.
    bool ItemTextEquals(int row, int column, std::string_view text) const;
    std::int64_t GetItemDate(int row, int column) const;
    std::int64_t GetItemSize(int row, int column) const;
    std::pair<double, double> GetItemProgress(int row, int column) const;
    std::int32_t GetItemImage(int row, int column) const;
    std::int64_t GetItemInteger(int row, int column) const;

    void SortAndDisplay(int column, bool ascending);
    void Redisplay();
    int CompareRows(int row_a, int row_b) const;

    void SetRowOnDemand(std::uint64_t value, std::int64_t time);
    // The selected rows, ascending; read in one pass over the selection.
    std::vector<int> GetSelectedRows() const;
    void GetSelectedObjectIDs(std::vector<std::uint64_t>& ids) const;
    std::uint64_t GetSelectedRowUserData() const;
    void EnsureObjectVisible(std::uint64_t value);

    using LabelEditBegin = std::function<bool(int row)>;
    using LabelEditEnd = std::function<void(int row, const std::optional<QString>& text)>;
    void SetLabelEditing(bool enabled);
    bool IsLabelEditingEnabled() const { return label_editing_; }
    void SetLabelEditCallbacks(LabelEditBegin begin, LabelEditEnd end);
    // Opens the editor on the row's first cell; false when label editing is
    // off, the row is out of range or the begin callback refuses.
    bool EditLabel(int row);
    bool IsLabelEditing() const { return state() == QAbstractItemView::EditingState; }

    int GetSortColumn() const { return sort_column_; }
    bool GetSortAscending() const { return ascending_; }
    int GetTieBreakColumn() const { return tie_break_column_; }
    bool IsResortPending() const { return resort_pending_; }
    int GetChangedRowMark() const { return changed_row_; }
    // True while a batch holds the view's repaints back.
    bool IsRedrawSuspended() const;
    std::uint8_t GetMask() const { return mask_; }

    CFlatHeaderCtrl* FlatHeader() const { return header_; }
    const ListRowTip& RowTip() const { return *row_tip_; }
    VellumListModel* ListModel() const { return model_; }
    // The rows as stored, for checks of what lies in memory.
    const ListRowStore& Rows() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void OnColumnClicked(int column);
    void SyncRowShade();
    void RefreshStaleRow(int row);
    void CheckColumnsDefined(const char* function) const;
    void CheckRow(int row, const char* function) const;
    void CheckCell(int row, int column, const char* function) const;
    void CheckTypedCell(int row, int column, std::int32_t type_a, std::int32_t type_b,
                        const char* function) const;
    void SuspendRedraw();
    void ResumeRedraw();
    void NoteChange(int row, bool changed_value, int column);
    // A value the order reads (sort or tie-break column, user data) of the
    // row changed, or the row is new.
    void NoteOrderChange(int row);
    void NoteOrderChangeOf(int row, bool changed_value, int column);
    // Whether the one unplaced row can move to its place instead of a sort.
    bool CanPlaceUnplacedRow() const;
    bool HasStaleRow() const;
    // Moves the unplaced row where a full sort would put it; its new index.
    int PlaceUnplacedRow();
    void RemapMovedRows(int from, int to);
    int ItemsPerPage() const;
    // One selection range over every cell of the list.
    bool IsEveryRowSelected() const;
    ListSortKey CurrentSortKey() const;

    const Clock* clock_;
    VellumListModel* model_;
    CFlatHeaderCtrl* header_;
    ListRowTip* row_tip_;
    std::uint8_t mask_;
    int sort_column_ = -1;
    int tie_break_column_ = 0;
    bool ascending_ = true;
    bool resort_pending_ = false;
    int changed_row_ = kNoRowChanged;
    // The rows stand in the order of the last full sort, but for
    // unplaced_row_ (-1: none) when there is one.
    bool order_known_ = false;
    int unplaced_row_ = -1;
    RowRefreshCallback refresh_callback_ = nullptr;
    void* refresh_context_ = nullptr;
    bool sort_refreshes_stale_only_ = false;
    QSize header_image_size_;
    bool label_editing_ = false;
    LabelEditBegin label_edit_begin_;
    LabelEditEnd label_edit_end_;
    QPersistentModelIndex label_edit_index_;
    std::optional<QString> label_edit_text_;

    mutable CRehashMap<std::uint64_t, std::uint64_t, int, int> id_map_;
    mutable bool id_map_stale_ = true;
};
