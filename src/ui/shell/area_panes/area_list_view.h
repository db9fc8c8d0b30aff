#pragma once
// The base of the areas' list views (documents and messages; a new area's
// list derives from it too): a CVellumListView whose rows stand for the
// area's objects by their 64-bit ids, written by the area's controller and
// handed back to it for every gesture. The list decides nothing about the
// objects.
//
// Written once here: the columns from the area's table with its sort, the
// saved layout ("section" / "entry": loaded after the columns are made,
// saved when the view goes), the program's image strip for the cells and
// the header, rows by id, the selection, the filter state's scroll rule,
// the double click, Tab to the filter tree, and the row menu (made from the
// area's menu resource with the pictures of a toolbar strip, its default
// item marked and the items of each of its menus enabled by the host as
// that menu opens; opened on a row by the mouse, or by the menu key at the
// first selected row moved right and down by half its height, or at the top
// visible row when that row is not wholly in view).
//
// The area's traits name what differs: its columns, its kind of filter
// state, its menu, and the behaviours the areas do not share
// (AreaListTraits). The area's view writes its row cells, composes its tool
// tips and answers its double click.
#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/components/listview/vellum_list_view.h"
#include "ui/shell/area_panes/area_row_menu.h"
#include "ui/shell/area_panes/list_filter_state.h"

#include <QItemSelection>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class OwMenu;

namespace vc::shell {

class AreaPaneHost;

// One column of an area's list.
struct AreaListColumn
{
    const char* title;
    std::int32_t type;
    // The header image, -1 none.
    std::int32_t header_image;
    // Ignored for image columns (two header images wide).
    std::int32_t width;
    // A changed value in the sort column re-sorts.
    bool resort_on_change;
    // Every row is filled before a sort by the column (rows filled on demand).
    bool refresh_before_sort;
};

struct AreaListTraits
{
    // --- columns and their layout ---
    std::span<const AreaListColumn> columns;
    int sort_column = 0;
    bool ascending = true;
    // Orders the rows the sort column finds equal.
    int tie_break_column = 0;
    // A column starts at least as wide as its title (a stored layout still wins).
    bool widen_to_titles = false;
    const char* layout_section = "";
    const char* layout_entry = "";

    // --- the history's filter state ---
    // RowIdsStateKindOf<the area's state, its filters>().
    RowIdsStateKind filter_state;
    // Names the fatal misuse of another area's state:
    // "<class_name>::SetFilterStateData".
    const char* class_name = "";

    // --- the row menu ---
    AreaRowMenu menu;

    // --- where the areas differ ---
    // Tab and Shift+Tab in the list move to the filter tree; false when the
    // pane routes Tab itself.
    bool tab_to_filter_tree = true;
    // The menu key without a selected row goes on to the default handling;
    // false: it is taken and does nothing.
    bool menu_key_passes_unselected = true;
    // SelectRows changes the selection in one step (one notice for the
    // whole selection); otherwise the first row is made current by the view
    // (the mark of range selections) and the other rows added to it in a
    // second step.
    bool select_in_one_step = false;
    // A number that changes with every change of the selection or of the
    // rows, and the selected count kept until it changes: for an area that
    // works things out from the selection again and again (the enable words).
    bool selection_generation = false;
    // Rows are made empty and filled as the list is about to show them
    // (FillRowOnDemand); the owner fills a row again on every change to its
    // object, so a sort refreshes only the stale rows.
    bool rows_on_demand = false;
    // The row menu also opens beside the rows and, on the menu key, with no
    // row selected: it holds a command that needs no row.
    bool menu_without_row = false;
};

class CAreaListView : public CVellumListView
{
    Q_OBJECT

public:
    using Ids = std::vector<std::int64_t>;
    // Shows the row menu at a screen point (tests record instead).
    using MenuTracker = std::function<void(OwMenu& menu, const QPoint& screen_point)>;

    ~CAreaListView() override;

    // Defines the columns and loads the saved layout (once).
    void InitColumns();
    bool IsLabelEditing() const;

    // --- rows ---
    // The rows become the ids, in that order, each empty until written.
    void SetRowIDs(const Ids& ids);
    // Registers the object's row (made when absent) for filling when shown.
    void SetRowOnDemand(std::int64_t id, std::int64_t create_time);
    void EmptyList();
    void DeleteRowOf(std::int64_t id);
    // Removes the rows of the ids that have one, together in one pass.
    void DeleteRowsOf(const Ids& ids);
    // -1 when the object has no row.
    int FindRowOf(std::int64_t id) const;
    int RowCount() const;

    // --- selection ---
    void GetSelectedObjectIDs(Ids& ids) const;
    // The first selected row's object, 0 none.
    std::int64_t GetSelectedRowUserData() const;
    int SelectedCount() const;
    // Selects the rows of the ids that have one (the rows selected before
    // are cleared); the first is focused and the mark of range selections.
    void SelectRows(const Ids& ids);
    // Every row selected, the first focused.
    void SelectAllRows();
    // None unless the traits keep one; no two lists share a value.
    std::optional<std::uint64_t> SelectionGeneration() const;

    // --- the history's filter state ---
    // The top row and the selection, as the area's kind of state. An area
    // whose rows do not keep their ids between fills keeps its own.
    virtual std::unique_ptr<FilterStateData> GetFilterStateData() const;
    // A state of another kind or of another area's filter is our own
    // misuse: fatal "mismatched filter and filter state".
    virtual void SetFilterStateData(const FilterStateData& state);

    // --- the row menu ---
    // The menu with its items, pictures and default item; each of its menus
    // has the host enable its items as it is about to show.
    std::unique_ptr<OwMenu> MakeRowMenu();
    // Where the menu key opens the menu, in screen coordinates.
    QPoint KeyboardMenuPoint() const;
    void SetMenuTracker(MenuTracker tracker) { menu_tracker_ = std::move(tracker); }

    const VellumcrestImageList& Images() const { return images_; }

protected:
    CAreaListView(AreaListTraits traits, unsigned extra_styles, QWidget* parent);

    // The host outlives the view; null until the pane is initialised.
    void SetAreaHost(AreaPaneHost* host) { area_host_ = host; }
    AreaPaneHost* AreaHost() const { return area_host_; }
    const AreaListTraits& Traits() const { return traits_; }
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A double click on a row, with a host.
    virtual void OnRowDoubleClick(const QModelIndex& index) = 0;
    // The selection changed.
    virtual void OnSelectionChanged() {}
    // With rows on demand: writes the row of the object, which the list is
    // about to show or sort.
    virtual void FillRowOnDemand(std::int64_t /*id*/) {}
    // While the list has a row filled that it is about to paint: the cells
    // change quietly, as the list is in the middle of its own update.
    bool RefreshingRow() const { return refreshing_row_; }

    // The title of one of the area's columns.
    QString ColumnTitle(int column) const;
    VellumcrestImageList& ImageList() { return images_; }
    // Hands the list the strip's images once it grew.
    void SyncImageList();
    // The selected documents may have changed (with a selection generation).
    void NoteSelectionChange();
    // The rows (any order, a row named twice once) as runs of neighbours,
    // one range over whole rows each: one change selects them all, where a
    // range per row would make every later reading of the selection test
    // each row against every range, and the selection model widens ranges
    // to whole rows by merging each into all it widened before.
    QItemSelection WholeRowRuns(std::vector<int> rows) const;

    // The top visible row for the filter state: 0 when none is at the top
    // but rows exist, -1 with no rows.
    int TopIndex() const;
    // Brings a saved top row back to the top: with n rows a page, row
    // top + n - 1 (or the last row) is scrolled into view. Only for a top
    // above 0 and below the row count.
    void ScrollBackTo(int top_index);

private:
    static void RefreshRow(std::uint64_t user_data, void* context);
    void ShowRowMenu(const QPoint& screen_point);
    bool OnContextMenu(QObject* watched, QEvent* event);

    const AreaListTraits traits_;
    AreaPaneHost* area_host_ = nullptr;
    VellumcrestImageList images_{0};
    int images_in_list_ = 0;
    bool columns_defined_ = false;
    bool refreshing_row_ = false;
    MenuTracker menu_tracker_;
    std::uint64_t selection_generation_ = 0;
    // SelectedCount's last answer and the generation it was counted at.
    mutable std::optional<std::uint64_t> counted_generation_;
    mutable int counted_selection_ = 0;
};

} // namespace vc::shell
