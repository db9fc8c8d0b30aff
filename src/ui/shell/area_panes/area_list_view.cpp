/*
 * Connects a list control to an area whose traits decide its columns, row filling, menu and
 * selection handling. Rows are known by object ids held as their user data, so deleting, selecting
 * and restoring first look up the row of an id. Where the traits ask for it, changes to the
 * selection or rows draw a new generation number, which tells when the cached selection count is
 * out of date. Columns are defined once, and their layout is loaded then and saved on destruction.
 */
#include "ui/shell/area_panes/area_list_view.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/shell/area_panes/area_pane_host.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>
#include <string>
#include <utility>

namespace vc::shell {

namespace {

// Shared by every list, so that a list made where another was never repeats
// a generation its controller still holds.
std::uint64_t NextSelectionGeneration()
{
    static std::uint64_t last = 0;
    return ++last;
}

} // namespace

CAreaListView::CAreaListView(AreaListTraits traits, unsigned extra_styles, QWidget* parent)
    : CVellumListView(extra_styles, parent), traits_(traits)
{
    CVellumListCtrl& list = GetListCtrl();
    SyncImageList();
    std::vector<QIcon> header_images;
    for (int i = 0; i < images_.Count(); ++i)
        header_images.emplace_back(images_.Image(i));
    list.SetHeaderImageList(std::move(header_images), QSize(16, 16));
    // With rows on demand the control calls back to have a row filled, and sorting refreshes just
    // the stale rows instead of all of them.
    if (traits_.rows_on_demand) {
        list.SetRowRefreshCallback(&CAreaListView::RefreshRow, this);
        list.SetSortRefreshesStaleRowsOnly(true);
    }
    connect(&list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (area_host_ != nullptr && index.isValid())
            OnRowDoubleClick(index);
    });
    if (traits_.selection_generation) {
        NoteSelectionChange();
        // Rows going, coming or moving change the selected objects without a
        // selection signal.
        const QAbstractItemModel* model = list.model();
        const auto note = [this] { NoteSelectionChange(); };
        connect(model, &QAbstractItemModel::modelReset, this, note);
        connect(model, &QAbstractItemModel::rowsInserted, this, note);
        connect(model, &QAbstractItemModel::rowsRemoved, this, note);
        connect(model, &QAbstractItemModel::rowsMoved, this, note);
        connect(model, &QAbstractItemModel::layoutChanged, this, note);
    }
    // The generation moves before the handler runs, so a count asked for from within
    // OnSelectionChanged is already the new one.
    connect(list.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (traits_.selection_generation)
            NoteSelectionChange();
        OnSelectionChanged();
    });
    list.installEventFilter(this);
    list.viewport()->installEventFilter(this);
}

CAreaListView::~CAreaListView()
{
    // The layout is saved only if the columns were defined; otherwise there is none of this list's
    // own to store.
    CVellumListCtrl& list = GetListCtrl();
    if (columns_defined_)
        list.SaveColumnSettings(QString::fromUtf8(traits_.layout_section),
                                QString::fromUtf8(traits_.layout_entry));
    // The list outlives this part of the view while its base goes.
    list.viewport()->removeEventFilter(this);
    list.removeEventFilter(this);
    disconnect(&list, nullptr, this, nullptr);
    disconnect(list.model(), nullptr, this, nullptr);
    disconnect(list.selectionModel(), nullptr, this, nullptr);
    if (traits_.rows_on_demand)
        list.SetRowRefreshCallback(nullptr, nullptr);
}

void CAreaListView::SyncImageList()
{
    // Images are compared by number alone: the list gets a new set when the count differs from the
    // one last handed over.
    if (images_in_list_ == images_.Count())
        return;
    std::vector<QIcon> icons;
    icons.reserve(static_cast<std::size_t>(images_.Count()));
    for (int i = 0; i < images_.Count(); ++i)
        icons.emplace_back(images_.Image(i));
    GetListCtrl().SetImageList(std::move(icons));
    images_in_list_ = images_.Count();
}

void CAreaListView::NoteSelectionChange()
{
    selection_generation_ = NextSelectionGeneration();
}

void CAreaListView::InitColumns()
{
    // Repeated calls do nothing, so widths and sorting changed since the first call survive.
    if (columns_defined_)
        return;
    std::vector<ListColumnDesc> columns;
    for (const AreaListColumn& spec : traits_.columns) {
        ListColumnDesc desc;
        desc.type = spec.type;
        desc.title = spec.title;
        desc.image = spec.header_image;
        desc.width = spec.width;
        desc.resort_on_change = spec.resort_on_change;
        desc.refresh_before_sort = spec.refresh_before_sort;
        columns.push_back(desc);
    }
    const int count = static_cast<int>(columns.size());
    CVellumListCtrl& list = GetListCtrl();
    list.InitColumns(count, traits_.tie_break_column, columns.data(), traits_.sort_column, traits_.ascending);
    if (traits_.widen_to_titles) {
        // A title wider than its column's default would show cut.
        QHeaderView& header = *list.header();
        // Columns only ever grow here: a default of 40 under a title needing 62 becomes 62, one of
        // 80 stays. Image columns keep their width.
        for (int i = 0; i < count; ++i)
            if (traits_.columns[static_cast<std::size_t>(i)].type != ColumnImage)
                header.resizeSection(i, std::max(header.sectionSize(i), header.sectionSizeHint(i)));
    }
    columns_defined_ = true;
    // Loaded after the defaults and the widening, so that stored settings have the last word.
    list.LoadColumnSettings(QString::fromUtf8(traits_.layout_section),
                            QString::fromUtf8(traits_.layout_entry));
}

QString CAreaListView::ColumnTitle(int column) const
{
    return QString::fromUtf8(traits_.columns[static_cast<std::size_t>(column)].title);
}

bool CAreaListView::IsLabelEditing() const
{
    return GetListCtrl().IsLabelEditing();
}

// ---- rows ----

void CAreaListView::RefreshRow(std::uint64_t user_data, void* context)
{
    // The callback is a plain function, so the view arrives as the context pointer. The flag stops
    // a fill that itself triggers a refresh from entering again.
    auto* view = static_cast<CAreaListView*>(context);
    if (view->area_host_ == nullptr || view->refreshing_row_)
        return;
    view->refreshing_row_ = true;
    view->FillRowOnDemand(static_cast<std::int64_t>(user_data));
    view->refreshing_row_ = false;
}

void CAreaListView::SetRowIDs(const Ids& ids)
{
    // Only the ids are set here; the contents of the rows are filled separately.
    CVellumListCtrl& list = GetListCtrl();
    list.InitRows(static_cast<int>(ids.size()));
    for (std::size_t row = 0; row < ids.size(); ++row)
        list.SetRowUserData(static_cast<int>(row), static_cast<std::uint64_t>(ids[row]));
}

void CAreaListView::SetRowOnDemand(std::int64_t id, std::int64_t create_time)
{
    GetListCtrl().SetRowOnDemand(static_cast<std::uint64_t>(id), create_time);
}

void CAreaListView::EmptyList()
{
    GetListCtrl().InitRows(0);
    if (traits_.selection_generation)
        NoteSelectionChange();
}

void CAreaListView::DeleteRowOf(std::int64_t id)
{
    const int row = FindRowOf(id);
    if (row == -1)
        return;
    GetListCtrl().DeleteRow(row);
    if (traits_.selection_generation)
        NoteSelectionChange();
}

void CAreaListView::DeleteRowsOf(const Ids& ids)
{
    // All row numbers are looked up before anything is deleted, because each deletion would shift
    // the rows below it. Ids without a row are skipped.
    std::vector<int> rows;
    rows.reserve(ids.size());
    for (const std::int64_t id : ids) {
        if (const int row = FindRowOf(id); row != -1)
            rows.push_back(row);
    }
    if (rows.empty())
        return;
    GetListCtrl().DeleteRows(std::move(rows));
    if (traits_.selection_generation)
        NoteSelectionChange();
}

int CAreaListView::FindRowOf(std::int64_t id) const
{
    return GetListCtrl().FindRow(static_cast<std::uint64_t>(id));
}

int CAreaListView::RowCount() const
{
    return GetListCtrl().GetRowCount();
}

// ---- selection ----

void CAreaListView::GetSelectedObjectIDs(Ids& ids) const
{
    std::vector<std::uint64_t> selected;
    GetListCtrl().GetSelectedObjectIDs(selected);
    ids.assign(selected.begin(), selected.end());
}

std::int64_t CAreaListView::GetSelectedRowUserData() const
{
    return static_cast<std::int64_t>(GetListCtrl().GetSelectedRowUserData());
}

int CAreaListView::SelectedCount() const
{
    const auto count = [this] { return static_cast<int>(GetListCtrl().GetSelectedRows().size()); };
    if (!traits_.selection_generation)
        return count();
    // The toolbar asks each of its commands after every event, and counting
    // the selected rows asks the model about every cell of each: the count
    // holds until the selection or the rows change.
    if (counted_generation_ != selection_generation_) {
        // Count and generation are stored together; the count is valid only while the two
        // generations match.
        counted_selection_ = count();
        counted_generation_ = selection_generation_;
    }
    return counted_selection_;
}

void CAreaListView::SelectRows(const Ids& ids)
{
    // Noted up front, so the generation moves even when the ids equal the present selection and no
    // signal follows.
    if (traits_.selection_generation)
        NoteSelectionChange();
    CVellumListCtrl& list = GetListCtrl();
    QItemSelectionModel* selection = list.selectionModel();
    std::vector<int> rows;
    for (const std::int64_t id : ids) {
        if (const int row = FindRowOf(id); row != -1)
            rows.push_back(row);
    }
    // None of the ids has a row: the old selection is cleared, not kept.
    if (rows.empty()) {
        selection->clearSelection();
        return;
    }
    // Taken before the rows are moved away below. It is the row of the first id found, not the
    // topmost: ids at rows 7 and 2 make row 7 current.
    const QModelIndex first = list.model()->index(rows.front(), 0);
    const bool several = rows.size() > 1;
    const QItemSelection wanted = WholeRowRuns(std::move(rows));
    // Moving the current index without touching the selection leaves a single selection change,
    // made by the select call.
    if (traits_.select_in_one_step) {
        selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        selection->select(wanted, QItemSelectionModel::ClearAndSelect);
        return;
    }
    // The view's own current row is also where a Shift range starts; the
    // other rows join it in one change.
    list.setCurrentIndex(first);
    selection->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (several)
        selection->select(wanted, QItemSelectionModel::Select);
}

// Joins neighbouring rows into ranges, so that a large selection needs few of them. Rows 5, 2, 3,
// 3, 9 are sorted and give 2 to 3, 5 and 9; the comparison with "at most one more" also absorbs
// duplicates.
QItemSelection CAreaListView::WholeRowRuns(std::vector<int> rows) const
{
    const CVellumListCtrl& list = GetListCtrl();
    std::sort(rows.begin(), rows.end());
    const int last_column = list.model()->columnCount() - 1;
    QItemSelection runs;
    for (std::size_t start = 0; start < rows.size();) {
        std::size_t end = start;
        while (end + 1 < rows.size() && rows[end + 1] <= rows[end] + 1)
            ++end;
        runs.select(list.model()->index(rows[start], 0), list.model()->index(rows[end], last_column));
        start = end + 1;
    }
    return runs;
}

void CAreaListView::SelectAllRows()
{
    CVellumListCtrl& list = GetListCtrl();
    if (list.GetRowCount() == 0)
        return;
    // The first row becomes current without being selected by this step; selectAll then does the
    // selecting.
    list.selectionModel()->setCurrentIndex(list.model()->index(0, 0), QItemSelectionModel::NoUpdate);
    list.selectAll();
}

std::optional<std::uint64_t> CAreaListView::SelectionGeneration() const
{
    // No value means that this list keeps no generation, so a caller cannot conclude from it that
    // the selection is unchanged.
    if (!traits_.selection_generation)
        return std::nullopt;
    return selection_generation_;
}

// ---- filter state ----

int CAreaListView::TopIndex() const
{
    const CVellumListCtrl& list = GetListCtrl();
    const QModelIndex top = list.indexAt(QPoint(0, 0));
    // With rows present but none at the top corner the answer is 0; -1 stands for an empty list.
    return top.isValid() ? top.row() : (list.GetRowCount() > 0 ? 0 : -1);
}

void CAreaListView::ScrollBackTo(int top_index)
{
    CVellumListCtrl& list = GetListCtrl();
    const int count = list.GetRowCount();
    // Nothing to do for the first row, for the -1 of an empty list, or for a position the list no
    // longer reaches.
    if (top_index <= 0 || top_index >= count)
        return;
    const int row_height = list.visualRect(list.model()->index(0, 0)).height();
    const int per_page = row_height > 0 ? std::max(1, list.viewport()->height() / row_height) : 1;
    // Bringing the page's last row into view puts the wanted row on top when the list scrolls down
    // from its start. A viewport 200 high with rows of 20 holds 10, so top row 30 asks for row 39,
    // or for row 34 in a list of 35.
    const int bottom = top_index + per_page - 1;
    list.scrollTo(list.model()->index(bottom < count ? bottom : count - 1, 0),
                  QAbstractItemView::EnsureVisible);
}

std::unique_ptr<FilterStateData> CAreaListView::GetFilterStateData() const
{
    // The traits make the area's own kind of state, the kind SetFilterStateData later insists on.
    std::unique_ptr<RowIdsFilterStateData> state = traits_.filter_state.make();
    state->top_index = TopIndex();
    GetSelectedObjectIDs(state->selected_ids);
    return state;
}

void CAreaListView::SetFilterStateData(const FilterStateData& state)
{
    const RowIdsFilterStateData* own = traits_.filter_state.own(state);
    if (own == nullptr)
        VC_FATAL_TEXT((std::string(traits_.class_name) + "::SetFilterStateData").c_str(),
                      "mismatched filter and filter state");
    // The rows must already be in the list, since positions and ids without a row are ignored.
    // Scrolling comes first because selecting also sets the current row, which can move the view
    // itself.
    ScrollBackTo(own->top_index);
    SelectRows(own->selected_ids);
}

} // namespace vc::shell
