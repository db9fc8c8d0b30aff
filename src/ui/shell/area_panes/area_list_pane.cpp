/*
 * Answers the list host and the area's controller by handing each request to one area list view,
 * so the pane keeps no row or selection state of its own. Most requests go to the view;
 * redisplaying and scrolling to an object go straight to its list control.
 */
#include "ui/shell/area_panes/area_list_pane.h"

#include "ui/shell/area_panes/area_list_view.h"

namespace vc::shell {

// Only a reference is kept: the pane never deletes the list, which must live as long as requests
// can arrive.
CAreaListPane::CAreaListPane(CAreaListView& list, QWidget* parent) : AreaPane(parent), list_(list) {}

CAreaListPane::~CAreaListPane() = default;

bool CAreaListPane::IsLabelEditing() const
{
    return list_.IsLabelEditing();
}

std::unique_ptr<FilterStateData> CAreaListPane::GetFilterStateData() const
{
    return list_.GetFilterStateData();
}

void CAreaListPane::SetFilterStateData(const FilterStateData& state)
{
    list_.SetFilterStateData(state);
}

void CAreaListPane::EmptyList()
{
    list_.EmptyList();
}

void CAreaListPane::DeleteRow(std::int64_t id)
{
    list_.DeleteRowOf(id);
}

void CAreaListPane::DeleteRows(const Ids& ids)
{
    list_.DeleteRowsOf(ids);
}

int CAreaListPane::RowCount() const
{
    return list_.RowCount();
}

void CAreaListPane::Redisplay()
{
    list_.GetListCtrl().Redisplay();
}

void CAreaListPane::EnsureObjectVisible(std::int64_t id)
{
    list_.GetListCtrl().EnsureObjectVisible(static_cast<std::uint64_t>(id));
}

void CAreaListPane::GetSelectedObjectIDs(Ids& ids) const
{
    list_.GetSelectedObjectIDs(ids);
}

int CAreaListPane::SelectedCount() const
{
    return list_.SelectedCount();
}

} // namespace vc::shell
