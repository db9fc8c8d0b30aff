// Inserting, deleting and describing columns.
#include "ui/components/treelist/sec_list_base.h"

#include <QHeaderView>
#include <algorithm>

// Pushes the model's column widths into the Qt header, and runs after each change here that adds,
// removes or resizes columns. The model stays the source: a negative cx is shown as 0 in the
// header while the record keeps its value.
void SECListBaseC::SyncHeader()
{
    QHeaderView* view = header();
    // resizeSection emits sectionResized synchronously, so the flag marks these resizes as the
    // list's own. Its earlier value is put back at the end, not plain false, so a caller that had
    // already raised it stays covered.
    const bool applying = applying_widths_;
    applying_widths_ = true;
    for (int i = 0; i < GetColumnCount(); ++i) {
        view->resizeSection(i, std::max(0, model_->Column(i).cx));
        // Dividers drag except the last one.
        view->setSectionResizeMode(i,
                                   i + 1 < GetColumnCount() ? QHeaderView::Interactive : QHeaderView::Fixed);
    }
    // With no columns, section 0 spans the whole inner width, the same width GetColumnWidth
    // answers in that state.
    if (GetColumnCount() == 0) {
        QRect inner;
        GetInnerRect(inner);
        view->resizeSection(0, inner.width());
    }
    applying_widths_ = applying;
}

// All other insert and add overloads end here. Takes ownership of the record and answers the index
// really used, or -1 for a null record or negative index; an index past the end is clamped to
// append.
int SECListBaseC::InsertColumn(int index, std::unique_ptr<SECListColumnRec> record, bool redraw)
{
    if (record == nullptr || index < 0)
        return -1;
    // The open edit is accepted before any column or cell changes place.
    EndLabelEdit(true);
    HideTip();
    index = std::min(index, GetColumnCount());
    // The first column is forced to the left-aligned label, sub-item 0, whatever the record asked
    // for, so it never gets cells of its own.
    if (index == 0) {
        record->fmt = LVCFMT_LEFT;
        record->iSubItem = 0;
    }
    // Sub-items count from 1 in a row's cells, 0 being the label. With sub_item_count_ at 2, a
    // request for -1 or 7 becomes 3, stored at sub_items[2]; a request for 2 shares the existing
    // cells instead.
    if (record->iSubItem < 0 || record->iSubItem > sub_item_count_) {
        // A column of its own: every item gets a fresh cell for it, on
        // callback, after the existing ones, so no other column's cells move.
        record->iSubItem = sub_item_count_ + 1;
        for (int i = 0; i < GetItemCount(); ++i)
            model_->Row(i).sub_items.push_back(std::make_unique<SECListCellRec>());
        if (record->cx == -1)
            record->cx = kNewSubItemColumnWidth;
        ++sub_item_count_;
    }
    model_->InsertColumn(index, std::move(record));
    SyncHeader();
    if (redraw && auto_update_) {
        if (HasStyleEx(LVXS_FITCOLUMNS))
            FitLabelColumn();
        InvalidateLayout();
        viewport()->update();
    }
    return index;
}

// Fields missing from the mask get defaults: the -1 sub-item asks for fresh cells, and the -1
// width then becomes kNewSubItemColumnWidth.
int SECListBaseC::InsertColumn(int index, const LVCOLUMNA& column, bool redraw)
{
    auto record = std::make_unique<SECListColumnRec>();
    record->heading = (column.mask & LVCF_TEXT) != 0 ? column.heading : std::string();
    record->fmt = (column.mask & LVCF_FMT) != 0 ? column.fmt : LVCFMT_LEFT;
    record->cx = (column.mask & LVCF_WIDTH) != 0 ? column.cx : -1;
    record->iSubItem = (column.mask & LVCF_SUBITEM) != 0 ? column.iSubItem : -1;
    return InsertColumn(index, std::move(record), redraw);
}

int SECListBaseC::InsertColumn(int index, const std::string& heading, int format, int width, int sub_item,
                               bool redraw)
{
    auto record = std::make_unique<SECListColumnRec>();
    record->heading = heading;
    record->fmt = format;
    record->cx = width;
    record->iSubItem = sub_item;
    return InsertColumn(index, std::move(record), redraw);
}

int SECListBaseC::AddColumn(std::unique_ptr<SECListColumnRec> record)
{
    return InsertColumn(GetColumnCount(), std::move(record), true);
}

int SECListBaseC::AddColumn(const LVCOLUMNA& column)
{
    return InsertColumn(GetColumnCount(), column, true);
}

int SECListBaseC::AddColumn(const std::string& heading, int format, int width, int sub_item)
{
    return InsertColumn(GetColumnCount(), heading, format, width, sub_item, true);
}

// Removes the column and, if no other column shows them, its cells in each row. Sub-item 0 is the
// label and has no cell to erase.
bool SECListBaseC::DeleteColumn(int index)
{
    if (!IsValidColumn(index))
        return false;
    EndLabelEdit(true);
    HideTip();
    const SECListColumnRec& column = model_->Column(index);
    // Sub-item and width are copied out now because the record goes away with RemoveColumn, and
    // the width is handed on before that.
    const int sub_item = column.iSubItem;
    const int width = std::max(0, column.cx);
    // The cells go with the column, unless another column still shows them.
    bool shared = false;
    for (int c = 0; c < GetColumnCount(); ++c)
        shared |= c != index && model_->Column(c).iSubItem == sub_item;
    const bool remove_cells = sub_item > 0 && !shared;
    if (remove_cells) {
        for (int i = 0; i < GetItemCount(); ++i) {
            auto& cells = model_->Row(i).sub_items;
            // Sub-item n sits at position n - 1; a row with fewer cells is left alone.
            if (static_cast<std::size_t>(sub_item) <= cells.size())
                cells.erase(cells.begin() + (sub_item - 1));
        }
    }
    // Unless widths are to be kept, the first other label column takes over the freed width: 200
    // beside a deleted 80 becomes 280.
    if (!HasStyleEx(LVXS_KEEPWIDTHS)) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            if (c != index && model_->Column(c).iSubItem == 0) {
                model_->Column(c).cx += width;
                break;
            }
        }
    }
    // Erasing moved later cells down by one, so higher sub-items must follow. After sub-item 2 of
    // 3 goes, the column showing 3 shows 2, and its cell is now sub_items[1].
    if (remove_cells) {
        --sub_item_count_;
        for (int c = 0; c < GetColumnCount(); ++c)
            if (model_->Column(c).iSubItem > sub_item)
                --model_->Column(c).iSubItem;
    }
    model_->RemoveColumn(index);
    // Keeps the current column in range, falling back to 0 when none are left.
    if (current_column_ >= GetColumnCount())
        current_column_ = std::max(0, GetColumnCount() - 1);
    SyncHeader();
    return true;
}

bool SECListBaseC::DeleteColumn(const std::string& heading)
{
    int index = -1;
    // Deletes only the first column with this heading; FindColumn must succeed before index is
    // used.
    return FindColumn(heading, &index, nullptr) && DeleteColumn(index);
}

void SECListBaseC::DeleteAllColumns()
{
    EndLabelEdit(true);
    model_->RemoveAllColumns();
    current_column_ = 0;
    SyncHeader();
    UpdateScrollBars();
}

// The caller's mask selects which fields are filled; the others stay untouched. Text is cut to the
// caller's cchTextMax.
bool SECListBaseC::GetColumn(int index, LVCOLUMNA& column) const
{
    const SECListColumnRec* record = GetColumnRec(index);
    if (record == nullptr)
        return false;
    if ((column.mask & LVCF_FMT) != 0)
        column.fmt = record->fmt;
    if ((column.mask & LVCF_WIDTH) != 0)
        column.cx = record->cx;
    if ((column.mask & LVCF_TEXT) != 0)
        column.heading = CutListText(record->heading, column.cchTextMax);
    if ((column.mask & LVCF_SUBITEM) != 0)
        column.iSubItem = record->iSubItem;
    return true;
}

bool SECListBaseC::SetColumn(int index, const LVCOLUMNA& column, bool redraw)
{
    SECListColumnRec* record = GetColumnRec(index);
    if (record == nullptr)
        return false;
    if ((column.mask & LVCF_FMT) != 0)
        record->fmt = column.fmt;
    if ((column.mask & LVCF_WIDTH) != 0)
        record->cx = column.cx;
    if ((column.mask & LVCF_TEXT) != 0)
        record->heading = column.heading;
    if ((column.mask & LVCF_SUBITEM) != 0)
        record->iSubItem = column.iSubItem;
    model_->ColumnsChanged();
    SyncHeader();
    if (redraw) {
        InvalidateLayout();
        if (HasStyleEx(LVXS_FITCOLUMNS))
            FitLabelColumn();
        viewport()->update();
    }
    return true;
}

// Left edge in scrolled coordinates. With widths 100 and 50 and an offset of 30, column 0 starts
// at -30 and column 1 at 70; an index past the end gives the right edge of the last column, 120.
int SECListBaseC::GetColumnLeft(int index) const
{
    int left = 0;
    for (int i = 0; i < index && i < GetColumnCount(); ++i)
        left += model_->Column(i).cx;
    return left - horz_scroll_offset_;
}

int SECListBaseC::GetColumnRight(int index) const
{
    return GetColumnLeft(index) + GetColumnWidth(index);
}

bool SECListBaseC::SetColumnWidth(int index, int width)
{
    SECListColumnRec* record = GetColumnRec(index);
    if (record == nullptr)
        return false;
    record->cx = width;
    // Wrapped labels change height with the width, so each row's stored height is dropped and all
    // row tops are marked as changed.
    if (IsLabelWrapping()) {
        for (int i = 0; i < GetItemCount(); ++i) {
            model_->Row(i).dirty = true;
            model_->Row(i).height = -1;
        }
        model_->RowTops().MarkAllChanged();
    }
    SyncHeader();
    return true;
}

// An invalid index answers 0, but with no columns at all every index answers the full inner width.
int SECListBaseC::GetColumnWidth(int index) const
{
    if (GetColumnCount() == 0) {
        QRect inner;
        GetInnerRect(inner);
        return inner.width();
    }
    const SECListColumnRec* record = GetColumnRec(index);
    return record != nullptr ? record->cx : 0;
}

bool SECListBaseC::SetColumnFormat(int index, int format)
{
    SECListColumnRec* record = GetColumnRec(index);
    if (record == nullptr)
        return false;
    record->fmt = format;
    model_->ColumnsChanged();
    return true;
}

int SECListBaseC::GetColumnFormat(int index) const
{
    const SECListColumnRec* record = GetColumnRec(index);
    return record != nullptr ? record->fmt : 0;
}

bool SECListBaseC::SetColumnHeading(int index, const std::string& heading)
{
    SECListColumnRec* record = GetColumnRec(index);
    if (record == nullptr)
        return false;
    record->heading = heading;
    model_->ColumnsChanged();
    return true;
}

std::string SECListBaseC::GetColumnHeading(int index) const
{
    const SECListColumnRec* record = GetColumnRec(index);
    return record != nullptr ? record->heading : std::string();
}

bool SECListBaseC::HasColumn(const std::string& heading) const
{
    return FindColumn(heading, nullptr, nullptr);
}

// Exact, case-sensitive match; the leftmost column wins when headings repeat. Either output may be
// null, and neither is written when nothing matches.
bool SECListBaseC::FindColumn(const std::string& heading, int* index, int* sub_item) const
{
    for (int i = 0; i < GetColumnCount(); ++i) {
        if (model_->Column(i).heading == heading) {
            if (index != nullptr)
                *index = i;
            if (sub_item != nullptr)
                *sub_item = model_->Column(i).iSubItem;
            return true;
        }
    }
    return false;
}

// The pointer refers to the model's own record, so writes through it change the column directly
// and it must not be kept once the column is deleted.
SECListColumnRec* SECListBaseC::GetColumnRec(int index) const
{
    return IsValidColumn(index) ? &model_->Column(index) : nullptr;
}
