/*
 * A sortable table view whose cells live in the model's row store: setters write there and note
 * what display work is owed. Redisplay then settles the debt as cheaply as it can, by a full sort,
 * by moving the one row out of place or by a repaint. changed_row_, resort_pending_, order_known_
 * and unplaced_row_ carry those notes, so code that changes or moves rows must keep them in step.
 * InitColumns has to run once before rows are touched. A map from user data to row is rebuilt only
 * when a lookup needs it. Clicks, tips and label edits come in through the overridden view events.
 */
#include "ui/components/list/vellum_list_ctrl.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/header/flat_header_ctrl.h"
#include "ui/components/list/column_layout.h"
#include "ui/components/list/list_display.h"
#include "ui/components/list/list_row_store.h"
#include "ui/components/list/vellum_list_delegate.h"
#include "ui/components/list/vellum_list_model.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/profile/profile.h"
#include "ui/components/scrolling/steady_scroll_bar.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace {

// 1 to 254: the tick modulo 255, drawn again while it is 0.
std::uint8_t DrawMask(const Clock& clock)
{
    std::uint32_t mask = 0;
    // Starting from 0 makes the clock be read at least once. A tick of 510 gives 0 and is read
    // again; 511 gives 1. The loop relies on the clock moving on.
    while (mask == 0)
        mask = clock.TickCount() % 255;
    return static_cast<std::uint8_t>(mask);
}

const Clock& DefaultClock()
{
    // Built on first use and kept until the program ends, so the address a list stores in clock_
    // stays valid for as long as the list lives.
    static const SystemClock clock;
    return clock;
}

bool IsValidType(std::int32_t type)
{
    return type >= 0 && type < kListColumnTypeCount;
}

} // namespace

CVellumListCtrl::CVellumListCtrl(QWidget* parent) : CVellumListCtrl(DefaultClock(), parent) {}

// The clock is kept by address, so a caller's clock must outlive the list. The mask is drawn once
// here and handed to the model later, in InitColumns.
CVellumListCtrl::CVellumListCtrl(const Clock& clock, QWidget* parent)
    : QTreeView(parent), clock_(&clock), model_(new VellumListModel(this)),
      header_(new CFlatHeaderCtrl(this)), row_tip_(new ListRowTip(this)), mask_(DrawMask(clock))
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // The view may then measure one row for all of them; ItemsPerPage likewise takes the height of
    // row 0 as that of the rest.
    setUniformRowHeights(true);
    // A row added to a long list rarely moves the handle.
    setVerticalScrollBar(new CSteadyScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new CSteadyScrollBar(Qt::Horizontal, this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    // The view must not sort by itself: a header click goes to OnColumnClicked, which keeps the
    // sort key and the order notes in step with the rows.
    setSortingEnabled(false);
    setHeader(header_);
    header_->setFirstSectionMovable(true);
    setModel(model_);
    header_->setSectionsClickable(true); // the tree view turns clicks off with its own sorting
    setItemDelegate(new VellumListDelegate(model_, this));
    model_->SetClock(clock_);
    model_->SetStaleRowHandler([this](int row) { RefreshStaleRow(row); });
    viewport()->setMouseTracking(true); // row tooltips follow the cursor
    SyncRowShade();
    connect(header_, &QHeaderView::sectionClicked, this, &CVellumListCtrl::OnColumnClicked);
}

CVellumListCtrl::~CVellumListCtrl() = default;

const ListRowStore& CVellumListCtrl::Rows() const
{
    CheckColumnsDefined("CVellumListCtrl::Rows");
    return model_->Store();
}

void CVellumListCtrl::SetImageList(std::vector<QIcon> images)
{
    model_->SetCellImages(std::move(images));
}

void CVellumListCtrl::SetHeaderImageList(std::vector<QIcon> images, QSize image_size)
{
    model_->SetHeaderImages(std::move(images));
    // InitColumns takes the width of image columns from this size, so it must be set before the
    // columns are defined.
    header_image_size_ = image_size;
    header_->SetImageSize(image_size);
}

void CVellumListCtrl::SetRowRefreshCallback(RowRefreshCallback callback, void* context)
{
    // The callback gets a row's user data, not its index, together with the context. With a null
    // callback nothing is refreshed, but stale marks are still cleared.
    refresh_callback_ = callback;
    refresh_context_ = context;
}

void CVellumListCtrl::SetToolTipSource(ListToolTipSource source)
{
    row_tip_->SetSource(std::move(source));
}

// ---- checks ----

void CVellumListCtrl::CheckColumnsDefined(const char* function) const
{
    VC_CHECK(model_->HasColumns(), function);
}

void CVellumListCtrl::CheckRow(int row, const char* function) const
{
    // Columns are checked first, so a call made too early is told apart from a row out of range.
    CheckColumnsDefined(function);
    VC_CHECK(row >= 0 && row < model_->Store().RowCount(), function);
}

void CVellumListCtrl::CheckCell(int row, int column, const char* function) const
{
    CheckColumnsDefined(function);
    VC_CHECK(column >= 0 && column < model_->columnCount(), function);
    VC_CHECK(row >= 0 && row < model_->Store().RowCount(), function);
}

void CVellumListCtrl::CheckTypedCell(int row, int column, std::int32_t type_a, std::int32_t type_b,
                                     const char* function) const
{
    CheckCell(row, column, function);
    // A column passes if it has either type; setters with one valid type pass it twice. CheckCell
    // has to come first, as it bounds the index used here.
    const std::int32_t type = model_->Columns()[static_cast<std::size_t>(column)].type;
    VC_CHECK(type == type_a || type == type_b, function);
}

// ---- columns ----

void CVellumListCtrl::InitColumns(int count, int tie_break_column, const ListColumnDesc* columns,
                                  int initial_sort_column, bool ascending)
{
    constexpr const char* kFunction = "CVellumListCtrl::InitColumns";
    // Columns are defined once for the life of the list; a second call fails this check.
    VC_CHECK(!model_->HasColumns(), kFunction);
    VC_CHECK(count >= 1 && columns != nullptr, kFunction);
    VC_CHECK(tie_break_column >= 0 && tie_break_column < count, kFunction);
    // -1 asks for the tie-break column as the first sort column.
    VC_CHECK(initial_sort_column >= -1 && initial_sort_column < count, kFunction);
    for (int i = 0; i < count; ++i)
        VC_CHECK(IsValidType(columns[i].type), kFunction);

    // Drawing is still off on return; a later Redisplay or sort turns it on again.
    SuspendRedraw();
    // The header has no sections to size until the model has its columns, so this comes before the
    // loop.
    model_->DefineColumns(mask_, columns, count);
    // Image columns are twice as wide as an image: 16-pixel images give 32 pixels. The same figure
    // is the minimum width of the other columns.
    const int image_width = 2 * header_image_size_.width();
    for (int i = 0; i < count; ++i) {
        const ListColumnDesc& desc = columns[i];
        const bool image_column = desc.type == ColumnImage;
        header_->resizeSection(i, image_column ? image_width : desc.width);
        HDITEMEX extension;
        extension.flags = image_column ? 0x1E : 0x1A;
        extension.min_width = image_width;
        // For an image column the minimum and maximum are equal, which pins its width.
        extension.max_width = image_column ? image_width : 0;
        extension.tip_text = desc.title;
        header_->SetItemEx(i, extension);
    }
    header_->viewport()->update();
    tie_break_column_ = tie_break_column;
    sort_column_ = initial_sort_column == -1 ? tie_break_column : initial_sort_column;
    ascending_ = ascending;
}

void CVellumListCtrl::SaveColumnSettings(const QString& section, const QString& entry) const
{
    CheckColumnsDefined("CVellumListCtrl::SaveColumnSettings");
    ColumnLayout layout;
    layout.sort_column = sort_column_;
    layout.ascending = ascending_;
    // The order is stored by position on screen, the widths by logical column. With three columns
    // and the last dragged to the front, the order is 2, 0, 1 while the widths stay listed for 0,
    // 1, 2.
    for (int position = 0; position < header_->count(); ++position)
        layout.order.push_back(header_->logicalIndex(position));
    for (int column = 0; column < header_->count(); ++column)
        layout.widths.push_back(header_->sectionSize(column));
    Profile().WriteProfileBinary(section, entry, EncodeColumnLayout(layout));
}

void CVellumListCtrl::LoadColumnSettings(const QString& section, const QString& entry)
{
    CheckColumnsDefined("CVellumListCtrl::LoadColumnSettings");
    const std::optional<QByteArray> value = Profile().GetProfileBinary(section, entry);
    if (!value)
        return;
    ColumnLayout layout;
    if (!DecodeColumnLayout(*value, model_->columnCount(), &layout))
        return; // the refusal is in the trace log; the list keeps its own layout
    // Only the sort key changes here. The rows stay where they are until the next sort, which
    // cannot take the single-row shortcut.
    sort_column_ = layout.sort_column;
    ascending_ = layout.ascending;
    order_known_ = false; // the rows were sorted by another key
    for (int position = 0; position < static_cast<int>(layout.order.size()); ++position) {
        // Positions are settled from left to right. The section wanted next is still at or to the
        // right of its position, so moving it left leaves the settled ones alone. For order 2, 0,
        // 1 the first move puts everything in place.
        const int now = header_->visualIndex(layout.order[static_cast<std::size_t>(position)]);
        if (now != position)
            header_->moveSection(now, position);
    }
    for (int column = 0; column < static_cast<int>(layout.widths.size()); ++column)
        header_->resizeSection(column, layout.widths[static_cast<std::size_t>(column)]);
}

// ---- batches ----

void CVellumListCtrl::SuspendRedraw()
{
    // This is a switch, not a counter: one ResumeRedraw ends however many suspends came before it.
    viewport()->setUpdatesEnabled(false);
}

void CVellumListCtrl::ResumeRedraw()
{
    viewport()->setUpdatesEnabled(true);
}

bool CVellumListCtrl::IsRedrawSuspended() const
{
    return !viewport()->updatesEnabled();
}

void CVellumListCtrl::NoteChange(int row, bool changed_value, int column)
{
    // One row is remembered as long as it is the same one. Changes to rows 3 and 3 leave 3; a
    // change to row 5 after that gives kSeveralRowsChanged, which then sticks until it is reset.
    changed_row_ = (changed_row_ == kNoRowChanged || changed_row_ == row) ? row : kSeveralRowsChanged;
    // A sort is asked for only when the value differs, the column is the sort column and that
    // column wants resorting on change. Otherwise the row is just repainted in place.
    if (!resort_pending_ && changed_value && column == sort_column_ &&
        model_->Columns()[static_cast<std::size_t>(column)].resort_on_change)
        resort_pending_ = true;
}

void CVellumListCtrl::NoteOrderChange(int row)
{
    // With the order already unknown a full sort is due anyway, so there is nothing finer to
    // record.
    if (!order_known_)
        return;
    // Rows 3 and 3 leave one row to place; rows 3 and 5 give up the known order, since the search
    // in PlaceUnplacedRow needs all the other rows sorted.
    if (unplaced_row_ == -1 || unplaced_row_ == row)
        unplaced_row_ = row;
    else
        order_known_ = false; // two rows out of place: the next sort takes every row
}

void CVellumListCtrl::NoteOrderChangeOf(int row, bool changed_value, int column)
{
    // These two columns are keys of the order. The user data, its last key, is handled in
    // SetRowUserData.
    if (changed_value && (column == sort_column_ || column == tie_break_column_))
        NoteOrderChange(row);
}

void CVellumListCtrl::InitRows(int count)
{
    constexpr const char* kFunction = "CVellumListCtrl::InitRows";
    CheckColumnsDefined(kFunction);
    VC_CHECK(count >= 0, kFunction);
    SuspendRedraw();
    resort_pending_ = true;
    // Row numbers noted before the reset mean nothing afterwards, so both the changed row and the
    // unplaced row are dropped, and the next Redisplay sorts everything.
    changed_row_ = kNoRowChanged;
    order_known_ = false;
    unplaced_row_ = -1;
    model_->ResetRows(count);
    id_map_stale_ = true;
}

int CVellumListCtrl::AddRow()
{
    CheckColumnsDefined("CVellumListCtrl::AddRow");
    SuspendRedraw();
    const int row = model_->AppendRow();
    resort_pending_ = true;
    // The first row added to a sorted list is placed by search alone. A second one before
    // Redisplay makes two rows out of place and so brings a full sort.
    NoteOrderChange(row);
    return row;
}

void CVellumListCtrl::DeleteRow(int row)
{
    CheckRow(row, "CVellumListCtrl::DeleteRow");
    SuspendRedraw();
    model_->RemoveRow(row);
    // Rows below the removed one move up, which makes their entries in the map wrong.
    id_map_stale_ = true;
    // No sort is needed, but the rows below have shifted, so more than one row must be repainted.
    // A noted unplaced row shifts too: 7 becomes 6 when row 4 goes.
    changed_row_ = kSeveralRowsChanged;
    // The other rows keep their order.
    if (unplaced_row_ == row)
        unplaced_row_ = -1;
    else if (unplaced_row_ > row)
        --unplaced_row_;
}

void CVellumListCtrl::DeleteRows(std::vector<int> rows)
{
    constexpr const char* kFunction = "CVellumListCtrl::DeleteRows";
    // The indices all refer to the list as it stands now, so they are checked before any row is
    // removed.
    for (const int row : rows)
        CheckRow(row, kFunction);
    // The binary searches below need the rows sorted, and counting the rows removed before another
    // one needs them free of duplicates.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.size() <= 1) {
        // A single removal goes through DeleteRow and leaves the current row and selection to the
        // model and the view.
        if (!rows.empty())
            DeleteRow(rows.front());
        return;
    }
    SuspendRedraw();
    const auto removed = [&rows](int row) { return std::binary_search(rows.begin(), rows.end(), row); };
    // Turns an old index into a new one by counting the removed rows above it: with 2 and 5
    // removed, old row 6 has two before it and becomes row 4.
    const auto removed_before = [&rows](int row) {
        return static_cast<int>(std::lower_bound(rows.begin(), rows.end(), row) - rows.begin());
    };
    QItemSelectionModel* selection = selectionModel();
    // Where the current row goes when it is removed: to the nearest row
    // left above it, else below it, as one removal after another would.
    int current_row = -1;
    int current_column = 0;
    bool current_removed = false;
    if (selection != nullptr && selection->currentIndex().isValid()) {
        // The current row and the selection are read before the removal, which changes both.
        const QModelIndex current = selection->currentIndex();
        current_column = current.column();
        current_removed = removed(current.row());
        int row = current.row();
        // With rows 3 and 4 removed and 4 current, this stops at 2. With 0 and 1 removed and 1
        // current it runs off the top, the search below finds old row 2, and that becomes new row
        // 0. If no row is left the result is -1.
        while (row >= 0 && removed(row))
            --row;
        if (row < 0) {
            row = current.row();
            while (row < GetRowCount() && removed(row))
                ++row;
            if (row == GetRowCount())
                row = -1;
        }
        current_row = row < 0 ? -1 : row - removed_before(row);
    }
    const bool all_selected = selection != nullptr && IsEveryRowSelected();
    // Whether a selected row goes, read from the selection's ranges.
    bool selected_removed = all_selected;
    if (selection != nullptr && !selected_removed) {
        for (const QItemSelectionRange& range : selection->selection()) {
            // The first removed row at or below the top of the range decides: for a range of 4 to
            // 9 with 2 and 7 removed it finds 7, which is inside.
            const auto first = std::lower_bound(rows.begin(), rows.end(), range.top());
            if (first != rows.end() && *first <= range.bottom()) {
                selected_removed = true;
                break;
            }
        }
    }

    model_->RemoveRows(rows);
    id_map_stale_ = true;
    changed_row_ = kSeveralRowsChanged;
    // The other rows keep their order.
    if (unplaced_row_ != -1)
        unplaced_row_ = removed(unplaced_row_) ? -1 : unplaced_row_ - removed_before(unplaced_row_);

    if (selection == nullptr)
        return;
    // A layout change leaves a selection of the whole table as the view
    // kept it before, bounded by rows that may be gone: every row left is
    // selected again.
    bool told = false;
    if (all_selected && GetRowCount() > 0 && !IsEveryRowSelected()) {
        selection->select(
            QItemSelection(model_->index(0, 0), model_->index(GetRowCount() - 1, model_->columnCount() - 1)),
            QItemSelectionModel::ClearAndSelect);
        told = true;
    }
    // NoUpdate moves only the current cell; the selection, perhaps just restored above, stays as
    // it is.
    if (current_removed && current_row >= 0)
        selection->setCurrentIndex(model_->index(current_row, current_column), QItemSelectionModel::NoUpdate);
    // The layout change tells the selection's listeners (the messages
    // preview, the documents status text) nothing, where a removal of each
    // row would have: they hear once that the selection changed. Its rows
    // that went are gone, so the change names none.
    if ((selected_removed || current_removed) && !told)
        emit selection->selectionChanged(QItemSelection(), QItemSelection());
}

int CVellumListCtrl::GetRowCount() const
{
    // Before InitColumns the answer is 0 rather than a failed check, so focus and label code can
    // ask at any time.
    return model_->HasColumns() ? model_->Store().RowCount() : 0;
}

void CVellumListCtrl::Redisplay()
{
    const int rows = GetRowCount();
    // A single changed row must still exist, because its index is passed to the model below.
    VC_CHECK(changed_row_ == kNoRowChanged || changed_row_ == kSeveralRowsChanged ||
                 (changed_row_ >= 0 && changed_row_ < rows),
             "CVellumListCtrl::Redisplay");
    // Everything is sorted when the order is unknown, or when the one row out of place cannot be
    // found a place by search. If a sort is pending but no row is out of place, the order already
    // holds and the code below only updates the header and resumes drawing.
    if (resort_pending_ && (!order_known_ || (unplaced_row_ != -1 && !CanPlaceUnplacedRow()))) {
        SortAndDisplay(sort_column_, ascending_);
        row_tip_->RowsChanged(changed_row_, kSeveralRowsChanged);
        changed_row_ = kNoRowChanged;
        return;
    }
    bool moved = false;
    if (resort_pending_) {
        resort_pending_ = false;
        header_->SetSortColumn(sort_column_, ascending_);
        ResumeRedraw();
        if (unplaced_row_ != -1) {
            const int from = unplaced_row_;
            // Drawing is resumed and resort_pending_ cleared before this; the call itself clears
            // unplaced_row_, so afterwards the order counts as complete again.
            const int to = PlaceUnplacedRow();
            if (from != to) {
                // The layout change repaints the rows, as after a sort.
                moved = true;
                changed_row_ = kNoRowChanged;
                viewport()->update();
            } else if (changed_row_ == kNoRowChanged) {
                changed_row_ = to; // a new row that stays last
            }
        }
    }
    if (changed_row_ == kSeveralRowsChanged) {
        ResumeRedraw();
        model_->SignalRowsChanged(0, rows - 1);
    } else if (changed_row_ != kNoRowChanged) {
        ResumeRedraw();
        model_->SignalRowsChanged(changed_row_, changed_row_);
    }
    // A move shifts the rows between the old and the new place, so the tip is told of several
    // changes although changed_row_ has been cleared.
    row_tip_->RowsChanged(moved ? kSeveralRowsChanged : changed_row_, kSeveralRowsChanged);
    changed_row_ = kNoRowChanged;
}

// ---- rows ----

void CVellumListCtrl::SetRowUserData(int row, std::uint64_t value)
{
    CheckRow(row, "CVellumListCtrl::SetRowUserData");
    ListRowStore& rows = model_->Store();
    // Read before the write, because both the order note and the upkeep of the map depend on what
    // the row held before.
    const std::uint64_t old_value = rows.UserData(row);
    rows.SetUserData(row, value);
    if (old_value != value)
        NoteOrderChange(row); // the last key of the order
    // A stale map is rebuilt as a whole by FindRow, so there is no point in patching it.
    if (id_map_stale_ || old_value == value)
        return;
    // Keep a fresh map fresh while rows are added one by one: the new value
    // maps to this row unless a later row holds it too (the later row wins).
    int mapped = -1;
    if (old_value != 0 && id_map_.Lookup(old_value, mapped) && mapped == row) {
        id_map_stale_ = true; // an earlier row with the old value may now be the one found
        return;
    }
    // If row 2 holds 9 in the map, giving 9 to row 5 maps it to 5, while giving it to row 1 leaves
    // it at 2. Zero means no value and is not entered.
    if (value != 0 && (!id_map_.Lookup(value, mapped) || mapped < row))
        id_map_.SetAt(value, row);
}

std::uint64_t CVellumListCtrl::GetRowUserData(int row) const
{
    CheckRow(row, "CVellumListCtrl::GetRowUserData");
    return model_->Store().UserData(row);
}

int CVellumListCtrl::FindRow(std::uint64_t value) const
{
    if (!model_->HasColumns())
        return -1;
    // Rebuilding on demand costs one pass over the rows, however many deletions or sorts came
    // before the lookup.
    if (id_map_stale_) {
        id_map_.RemoveAll();
        const ListRowStore& rows = model_->Store();
        for (int row = 0; row < rows.RowCount(); ++row) {
            if (const std::uint64_t user_data = rows.UserData(row); user_data != 0)
                id_map_.SetAt(user_data, row); // a later row with the same value wins
        }
        id_map_stale_ = false;
    }
    int row = -1;
    // Zero is never entered in the map, so looking for it gives -1 even when rows hold 0.
    if (value == 0 || !id_map_.Lookup(value, row))
        return -1;
    return row;
}

void CVellumListCtrl::SetRowBold(int row, bool bold, bool quiet)
{
    CheckRow(row, "CVellumListCtrl::SetRowBold");
    if (!quiet)
        SuspendRedraw();
    ListRowStore& rows = model_->Store();
    rows.SetFlags(row, bold ? (rows.Flags(row) | kRowBold) : (rows.Flags(row) & ~kRowBold));
    // Bold belongs to no column value, so the row is marked for repaint without NoteChange and no
    // sort is asked for.
    if (!quiet)
        changed_row_ = (changed_row_ == kNoRowChanged || changed_row_ == row) ? row : kSeveralRowsChanged;
}

bool CVellumListCtrl::GetRowBold(int row) const
{
    CheckRow(row, "CVellumListCtrl::GetRowBold");
    return (model_->Store().Flags(row) & kRowBold) != 0;
}

// ---- cells ----

void CVellumListCtrl::SetText(int row, int column, std::string_view text, bool quiet)
{
    CheckTypedCell(row, column, ColumnText, ColumnSubject, "CVellumListCtrl::SetText");
    if (!quiet)
        SuspendRedraw();
    const bool changed = model_->Store().SetText(row, column, text);
    // Recorded for quiet writes too: the stored key has changed whether or not it is shown, and a
    // later placement by search would go wrong if it believed the row still in order.
    NoteOrderChangeOf(row, changed, column);
    // A loud write marks the row for repaint even when the value is the same; only a real
    // difference can ask for a sort. The other setters follow the same pattern.
    if (!quiet)
        NoteChange(row, changed, column);
}

void CVellumListCtrl::SetDate(int row, int column, std::int64_t time, bool quiet)
{
    CheckTypedCell(row, column, ColumnDateTime, ColumnTimeIfToday, "CVellumListCtrl::SetDate");
    if (!quiet)
        SuspendRedraw();
    const bool changed = model_->Store().SetValue(row, column, time);
    NoteOrderChangeOf(row, changed, column);
    if (!quiet)
        NoteChange(row, changed, column);
}

void CVellumListCtrl::SetSize(int row, int column, std::int64_t size, bool quiet)
{
    CheckTypedCell(row, column, ColumnSize, ColumnSize, "CVellumListCtrl::SetSize");
    if (!quiet)
        SuspendRedraw();
    const bool changed = model_->Store().SetValue(row, column, size);
    NoteOrderChangeOf(row, changed, column);
    if (!quiet)
        NoteChange(row, changed, column);
}

void CVellumListCtrl::SetProgress(int row, int column, double first, double second, bool quiet)
{
    CheckTypedCell(row, column, ColumnProgress, ColumnProgress, "CVellumListCtrl::SetProgress");
    if (!quiet)
        SuspendRedraw();
    // The values are kept as floats, so they come back rounded: 0.1 is read as about 0.1000000015.
    // The store compares the narrowed values.
    const bool changed =
        model_->Store().SetProgress(row, column, static_cast<float>(first), static_cast<float>(second));
    NoteOrderChangeOf(row, changed, column);
    if (!quiet)
        NoteChange(row, changed, column);
}

void CVellumListCtrl::SetImage(int row, int column, std::int32_t image, bool quiet)
{
    // Unlike the other setters this one takes a column of any type, so a text or date cell can
    // carry an image as well.
    CheckCell(row, column, "CVellumListCtrl::SetImage");
    if (!quiet)
        SuspendRedraw();
    ListRowStore& rows = model_->Store();
    // Compared here, before the write. A new image in the sort column counts as a change of order
    // even where that column's type is not an image.
    const bool changed = rows.Image(row, column) != image;
    rows.SetImage(row, column, image);
    NoteOrderChangeOf(row, changed, column);
    if (!quiet)
        NoteChange(row, changed, column);
}

void CVellumListCtrl::SetInteger(int row, int column, std::int64_t value, bool quiet)
{
    CheckTypedCell(row, column, ColumnInteger, ColumnInteger, "CVellumListCtrl::SetInteger");
    if (!quiet)
        SuspendRedraw();
    const bool changed = model_->Store().SetValue(row, column, value);
    NoteOrderChangeOf(row, changed, column);
    if (!quiet)
        NoteChange(row, changed, column);
}

std::string CVellumListCtrl::GetItemText(int row, int column) const
{
    CheckTypedCell(row, column, ColumnText, ColumnSubject, "CVellumListCtrl::GetItemText");
    return model_->Store().Text(row, column);
}

bool CVellumListCtrl::ItemTextEquals(int row, int column, std::string_view text) const
{
    CheckTypedCell(row, column, ColumnText, ColumnSubject, "CVellumListCtrl::ItemTextEquals");
    return model_->Store().TextEquals(row, column, text);
}

std::int64_t CVellumListCtrl::GetItemDate(int row, int column) const
{
    CheckTypedCell(row, column, ColumnDateTime, ColumnTimeIfToday, "CVellumListCtrl::GetItemDate");
    return model_->Store().Value(row, column);
}

std::int64_t CVellumListCtrl::GetItemSize(int row, int column) const
{
    CheckTypedCell(row, column, ColumnSize, ColumnSize, "CVellumListCtrl::GetItemSize");
    return model_->Store().Value(row, column);
}

std::pair<double, double> CVellumListCtrl::GetItemProgress(int row, int column) const
{
    CheckTypedCell(row, column, ColumnProgress, ColumnProgress, "CVellumListCtrl::GetItemProgress");
    const auto [first, second] = model_->Store().Progress(row, column);
    return {first, second};
}

std::int32_t CVellumListCtrl::GetItemImage(int row, int column) const
{
    CheckCell(row, column, "CVellumListCtrl::GetItemImage");
    return model_->Store().Image(row, column);
}

std::int64_t CVellumListCtrl::GetItemInteger(int row, int column) const
{
    CheckTypedCell(row, column, ColumnInteger, ColumnInteger, "CVellumListCtrl::GetItemInteger");
    return model_->Store().Value(row, column);
}

// ---- sorting ----

ListSortKey CVellumListCtrl::CurrentSortKey() const
{
    const auto& columns = model_->Columns();
    // A snapshot of both keys, so that one sort or one search compares all its rows by the same
    // rule.
    ListSortKey key;
    key.column = sort_column_;
    key.type = columns[static_cast<std::size_t>(sort_column_)].type;
    key.ascending = ascending_;
    key.tie_break_column = tie_break_column_;
    key.tie_break_type = columns[static_cast<std::size_t>(tie_break_column_)].type;
    VC_CHECK(IsValidType(key.type) && IsValidType(key.tie_break_type), "CVellumListCtrl::CompareRows");
    return key;
}

int CVellumListCtrl::CompareRows(int row_a, int row_b) const
{
    CheckRow(row_a, "CVellumListCtrl::CompareRows");
    CheckRow(row_b, "CVellumListCtrl::CompareRows");
    // The key is built afresh on each call. The sort and the search build it once and ask the
    // store directly.
    return model_->Store().CompareRows(row_a, row_b, CurrentSortKey());
}

bool CVellumListCtrl::CanPlaceUnplacedRow() const
{
    const ListColumnInfo& column = model_->Columns()[static_cast<std::size_t>(sort_column_)];
    // Unordered progress values make the order inconsistent, so only the
    // full (stable) sort knows where rows go.
    if (column.type == ColumnProgress)
        return false;
    if (!column.refresh_before_sort)
        return true;
    // A refresh-before-sort column may change rows before the sort. When the
    // sort refreshes only stale rows and none is stale, it would change no
    // value: the new row's place is found as for any other column, rather
    // than sorting every row again for each row added.
    return sort_refreshes_stale_only_ && !HasStaleRow();
}

bool CVellumListCtrl::HasStaleRow() const
{
    // One pass over the flags that stops at the first stale row, far less work than sorting the
    // list.
    const ListRowStore& rows = model_->Store();
    for (int row = 0; row < rows.RowCount(); ++row) {
        if ((rows.Flags(row) & kRowStale) != 0)
            return true;
    }
    return false;
}

int CVellumListCtrl::PlaceUnplacedRow()
{
    ListRowStore& rows = model_->Store();
    const ListSortKey key = CurrentSortKey();
    const int row = unplaced_row_;
    // The search runs over the other rows as if this one had been taken out. It needs them to be
    // in order already and unplaced_row_ to be valid, which Redisplay makes sure of.
    const int others = rows.RowCount() - 1;
    // Skips the row itself: for row 3, positions 0 to 2 are rows 0 to 2, and position 3 is row 4.
    const auto other = [row](int position) { return position < row ? position : position + 1; };
    // The first of the other rows that does not sort before the row, and the
    // first that sorts after it.
    const auto partition = [&](bool include_equal) {
        int low = 0;
        int high = others;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            const int order = rows.CompareRows(other(middle), row, key);
            if (order < 0 || (include_equal && order == 0))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    // Say the rows are 10, 20, 20, 30 and a new 20 at row 4, with equal values comparing as 0. The
    // lower bound is 1 and the upper 3, so row 4 is clamped to 3 and lands just before the 30,
    // where a stable sort would put it.
    const int lower = partition(false);
    const int upper = partition(true);
    // Among equal rows a stable sort keeps the row where it stood.
    const int target = std::clamp(row, lower, upper);
    if (target != row) {
        // The rows are moved first, because RemapMovedRows reads them at their new positions.
        model_->MoveRow(row, target);
        RemapMovedRows(row, target);
    }
    unplaced_row_ = -1;
    return target;
}

void CVellumListCtrl::RemapMovedRows(int from, int to)
{
    if (id_map_stale_)
        return;
    const ListRowStore& rows = model_->Store();
    // Only rows between the two places changed their index; entries outside this span stay right
    // as they are.
    const int first = std::min(from, to);
    const int last = std::max(from, to);
    // For a move from 2 to 5, row 5 was row 2, and rows 2 to 4 were rows 3 to 5. For a move from 5
    // to 2, rows 3 to 5 were rows 2 to 4.
    const auto old_position = [&](int row) {
        if (row == to)
            return from;
        return from < to ? row + 1 : row - 1;
    };
    for (int row = first; row <= last; ++row) {
        const std::uint64_t value = rows.UserData(row);
        if (value == 0)
            continue;
        int mapped = -1;
        // A value held by another row too: which one wins is worked out afresh.
        if (!id_map_.Lookup(value, mapped) || mapped != old_position(row)) {
            id_map_stale_ = true;
            return;
        }
        id_map_.SetAt(value, row);
    }
}

void CVellumListCtrl::SortAndDisplay(int column, bool ascending)
{
    constexpr const char* kFunction = "CVellumListCtrl::SortAndDisplay";
    CheckColumnsDefined(kFunction);
    VC_CHECK(column >= 0 && column < model_->columnCount(), kFunction);
    sort_column_ = column;
    ascending_ = ascending;
    header_->SetSortColumn(column, ascending);

    ListRowStore& rows = model_->Store();
    if (model_->Columns()[static_cast<std::size_t>(column)].refresh_before_sort) {
        // The callback may write the very cells that are compared, so refreshing comes before the
        // order is worked out. Here the mark is cleared after the callback, so one that the
        // callback sets on its own row does not last.
        for (int row = 0; row < rows.RowCount(); ++row) {
            const bool stale = (rows.Flags(row) & kRowStale) != 0;
            if (refresh_callback_ != nullptr && (stale || !sort_refreshes_stale_only_))
                refresh_callback_(rows.UserData(row), refresh_context_);
            rows.SetFlags(row, rows.Flags(row) & ~kRowStale);
        }
    }
    {
        WaitCursor wait;
        // Each entry is the present index of the row that belongs at that position: values 30, 10,
        // 20 sorted upwards give 1, 2, 0.
        std::vector<int> order(static_cast<std::size_t>(rows.RowCount()));
        std::iota(order.begin(), order.end(), 0);
        if (rows.RowCount() > 1) {
            const ListSortKey key = CurrentSortKey();
            // A merge sort: it stays in bounds even where unordered progress
            // values make the order inconsistent.
            std::stable_sort(order.begin(), order.end(),
                             [&rows, &key](int a, int b) { return rows.CompareRows(a, b, key) < 0; });
        }
        model_->ApplyOrder(order); // the selection and the current row follow their rows
    }
    id_map_stale_ = true;
    // Reset only now, because setters called from the refresh callback may have noted changes and
    // suspended drawing again. The sort has already taken those values into account.
    resort_pending_ = false;
    order_known_ = true;
    unplaced_row_ = -1;
    ResumeRedraw();
    viewport()->update();
}

void CVellumListCtrl::OnColumnClicked(int column)
{
    // A click on a header without usable columns is ignored; passed on, it would fail the checks
    // in SortAndDisplay.
    if (!model_->HasColumns() || column < 0 || column >= model_->columnCount())
        return;
    // A second click on the sort column turns the direction round; another column starts
    // ascending.
    SortAndDisplay(column, column == sort_column_ ? !ascending_ : true);
}

void CVellumListCtrl::RefreshStaleRow(int row)
{
    ListRowStore& rows = model_->Store();
    // Cleared before the callback, the reverse of the sort's refresh, so a row the callback marks
    // stale again stays marked.
    rows.SetFlags(row, rows.Flags(row) & ~kRowStale);
    if (refresh_callback_ != nullptr)
        refresh_callback_(rows.UserData(row), refresh_context_);
}

// ---- display events ----

void CVellumListCtrl::SyncRowShade()
{
    // The shade is worked out from each colour group's own base colour, so it has to be renewed
    // whenever the palette changes.
    QPalette shaded = palette();
    bool changed = false;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor shade = ShadedRowColour(shaded.color(group, QPalette::Base));
        if (shaded.color(group, QPalette::AlternateBase) != shade) {
            shaded.setColor(group, QPalette::AlternateBase, shade);
            changed = true;
        }
    }
    if (changed)
        setPalette(shaded); // comes back here once, with nothing left to change
}

void CVellumListCtrl::changeEvent(QEvent* event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        SyncRowShade();
}

void CVellumListCtrl::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    if (GetRowCount() == 0 || selectionModel() == nullptr)
        return;
    // NoUpdate makes row 0 current without selecting it: the keys have a row to start from, while
    // GetSelectedRows still returns nothing.
    if (!selectionModel()->hasSelection() && !currentIndex().isValid())
        selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
}

void CVellumListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    row_tip_->MouseMoved(event->position().toPoint());
    QTreeView::mouseMoveEvent(event);
}

bool CVellumListCtrl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && row_tip_->HasSource()) {
        // The event counts as handled even if no tip is shown, so the base class does not put up a
        // tip of its own. Without a source the event does reach the base class.
        row_tip_->ShowAt(static_cast<QHelpEvent*>(event)->pos());
        return true;
    }
    if (event->type() == QEvent::Leave)
        row_tip_->MouseLeft();
    return QTreeView::viewportEvent(event);
}

// ---- labels ----

void CVellumListCtrl::SetLabelEditing(bool enabled)
{
    label_editing_ = enabled;
    model_->SetLabelEditing(enabled);
}

void CVellumListCtrl::SetLabelEditCallbacks(LabelEditBegin begin, LabelEditEnd end)
{
    label_edit_begin_ = std::move(begin);
    label_edit_end_ = std::move(end);
}

bool CVellumListCtrl::EditLabel(int row)
{
    if (row < 0 || row >= GetRowCount())
        return false;
    // AllEditTriggers marks a request from the program and gets past the trigger test in edit().
    // Column 0 holds the label.
    return edit(model_->index(row, 0), QAbstractItemView::AllEditTriggers, nullptr);
}

bool CVellumListCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!label_editing_ || !index.isValid() || state() == QAbstractItemView::EditingState)
        return QTreeView::edit(index, trigger, event);
    // A click edits only on the label itself; the edit key edits the
    // current row's label whatever cell is current.
    if (trigger == QAbstractItemView::SelectedClicked && index.column() != 0)
        return false;
    // A trigger that the view has not enabled is left to the base class, so the owner is not asked
    // about an edit that would not start.
    if (!(editTriggers() & trigger) && trigger != QAbstractItemView::AllEditTriggers)
        return QTreeView::edit(index, trigger, event);
    const QModelIndex label = index.siblingAtColumn(0);
    // The owner can refuse the edit by returning false; without a callback every label may be
    // edited.
    if (label_edit_begin_ && !label_edit_begin_(label.row()))
        return false;
    // Set before the editor opens, so that closeEditor knows the row. Being persistent, the index
    // follows its row when the model moves it, and text left from an earlier edit is dropped.
    label_edit_index_ = label;
    label_edit_text_.reset();
    if (QTreeView::edit(label, QAbstractItemView::AllEditTriggers, event))
        return true;
    label_edit_index_ = QPersistentModelIndex();
    return false;
}

void CVellumListCtrl::commitData(QWidget* editor)
{
    // The typed text goes to the owner, never into the cell.
    const QMetaProperty text = editor->metaObject()->userProperty();
    // The user property is the one a widget declares as its value, such as the text of a
    // QLineEdit. An editor without one gives an empty string, which still counts as committed
    // text. The base class is not called, so the model is not written.
    label_edit_text_ = text.isValid() ? text.read(editor).toString() : QString();
}

void CVellumListCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const int row = label_edit_index_.isValid() ? label_edit_index_.row() : -1;
    std::optional<QString> text;
    // The owner gets no text when the edit was cancelled or nothing was committed, which differs
    // from an empty string that was typed.
    if (hint != QAbstractItemDelegate::RevertModelCache)
        text = label_edit_text_;
    // The row and the text are already in locals, so the members can be cleared before the owner
    // is called. The owner may then start another edit from its callback without losing that
    // edit's state.
    label_edit_index_ = QPersistentModelIndex();
    label_edit_text_.reset();
    QTreeView::closeEditor(editor, hint);
    // Called last, once the editor is closed. If the edited row no longer has a valid index, the
    // owner is not called.
    if (label_edit_end_ && row != -1)
        label_edit_end_(row, text);
}

// ---- owners' helpers ----

void CVellumListCtrl::SetRowOnDemand(std::uint64_t value, std::int64_t time)
{
    // A known object reuses its row. A value of 0 is never found, so each call with 0 adds a row.
    int row = FindRow(value);
    if (row == -1) {
        row = AddRow();
        SetRowUserData(row, value);
    }
    ListRowStore& rows = model_->Store();
    // The mark leaves the rest of the row to the refresh callback, which runs through
    // RefreshStaleRow or before a sort on a column that refreshes first.
    rows.SetFlags(row, rows.Flags(row) | kRowStale);
    // Only lists with a date or time column at index 4 may use this; the type check in SetDate
    // fails for others. As a loud write it also marks the row for the next Redisplay.
    SetDate(row, 4, time, false);
}

std::vector<int> CVellumListCtrl::GetSelectedRows() const
{
    std::vector<int> rows;
    if (!model_->HasColumns() || selectionModel() == nullptr)
        return rows;
    // The view's own list of selected rows tests each row of each range
    // against every range: the square of the ranges a scattered selection
    // holds. Ranges over whole rows (all the user and SelectRows make) are
    // read as spans instead.
    const QItemSelection selection = selectionModel()->selection();
    const int last_column = model_->columnCount() - 1;
    std::vector<std::pair<int, int>> spans;
    spans.reserve(static_cast<std::size_t>(selection.size()));
    for (const QItemSelectionRange& range : selection) {
        // One range that does not span all columns sends the whole selection through the view's
        // own list, which holds only rows selected in full.
        if (range.left() != 0 || range.right() != last_column) {
            for (const QModelIndex& index : selectionModel()->selectedRows())
                rows.push_back(index.row());
            std::sort(rows.begin(), rows.end());
            return rows;
        }
        spans.emplace_back(range.top(), range.bottom());
    }
    std::sort(spans.begin(), spans.end());
    // Overlapping spans yield each row once: 1 to 4 and 3 to 6 give 1 to 4, then start again at 5
    // and end at 6. The result is in ascending order.
    int next = 0; // the first row not yet taken
    for (const auto& [top, bottom] : spans) {
        for (int row = std::max(top, next); row <= bottom; ++row)
            rows.push_back(row);
        next = std::max(next, bottom + 1);
    }
    return rows;
}

bool CVellumListCtrl::IsEveryRowSelected() const
{
    if (!model_->HasColumns() || selectionModel() == nullptr || GetRowCount() == 0)
        return false;
    const QItemSelection selection = selectionModel()->selection();
    // The test is strict: a whole table held as two adjoining ranges answers false.
    if (selection.size() != 1)
        return false;
    const QItemSelectionRange& range = selection.front();
    return range.top() == 0 && range.bottom() == GetRowCount() - 1 && range.left() == 0 &&
           range.right() == model_->columnCount() - 1;
}

void CVellumListCtrl::GetSelectedObjectIDs(std::vector<std::uint64_t>& ids) const
{
    ids.clear();
    // The values come in row order from the top, and a selected row without user data contributes
    // 0.
    for (const int row : GetSelectedRows())
        ids.push_back(model_->Store().UserData(row));
}

std::uint64_t CVellumListCtrl::GetSelectedRowUserData() const
{
    std::vector<std::uint64_t> ids;
    GetSelectedObjectIDs(ids);
    // This is the topmost selected row, not the current one. A 0 means either no selection or a
    // row without user data.
    return ids.empty() ? 0 : ids.front();
}

int CVellumListCtrl::ItemsPerPage() const
{
    const int row_height = GetRowCount() > 0 ? rowHeight(model_->index(0, 0)) : 0;
    // Only whole rows count: a height of 200 with rows of 24 gives 8. The result is at least 1,
    // even for an empty list or a very low view.
    return row_height > 0 ? std::max(1, viewport()->height() / row_height) : 1;
}

void CVellumListCtrl::EnsureObjectVisible(std::uint64_t value)
{
    const int row = FindRow(value);
    if (row == -1)
        return;
    const QModelIndex focused = currentIndex();
    // The view scrolls only to rows within a page of the current one: with row 10 current and 8
    // rows to a page, row 18 is brought into view and row 19 is not. Without a current row it
    // scrolls at any distance.
    if (!focused.isValid() || std::abs(row - focused.row()) <= ItemsPerPage())
        scrollTo(model_->index(row, 0), QAbstractItemView::EnsureVisible);
}
