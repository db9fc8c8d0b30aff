#pragma once
// The base of the areas' panes in the list host (documents and messages; a
// new area's pane derives from it too): an AreaPane built around one area
// list view, which answers the list host (label editing, the history's
// filter state) and the rows and selection every controller asks of its
// pane (ListPaneView) through that list. The area's pane lays out the list
// with its other parts and adds what its controller asks besides.
#include "ui/shell/frame_parts/area_pane.h"
#include "ui/shell/ports/list_pane_view.h"

namespace vc::shell {

class CAreaListView;

class CAreaListPane : public AreaPane, public virtual ListPaneView
{
    Q_OBJECT

public:
    ~CAreaListPane() override;

    // --- AreaPane ---
    bool IsLabelEditing() const override;
    std::unique_ptr<FilterStateData> GetFilterStateData() const override;
    void SetFilterStateData(const FilterStateData& state) override;

    // --- ListPaneView ---
    void EmptyList() override;
    void DeleteRow(std::int64_t id) override;
    void DeleteRows(const Ids& ids) override;
    int RowCount() const override;
    void Redisplay() override;
    void EnsureObjectVisible(std::int64_t id) override;
    void GetSelectedObjectIDs(Ids& ids) const override;
    int SelectedCount() const override;

protected:
    // The list belongs to the area's pane, which places it among its parts.
    CAreaListPane(CAreaListView& list, QWidget* parent);

private:
    CAreaListView& list_;
};

} // namespace vc::shell
