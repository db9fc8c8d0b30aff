/*
 * Makes one child pane per area at construction and switches by hiding and showing, so a change of
 * type destroys no pane. SetActiveType records the type, counted from 1, and ActivePane turns it
 * into the pane that the label and filter-state calls go to. Those calls need SetActiveType first;
 * Pane works from construction on.
 */
#include "ui/shell/frame_parts/host_list_view.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

namespace vc::shell {

namespace {

// Storage does not follow this order: Users is made first but, as type 4, lands in slot 3.
constexpr AreaType kCreationOrder[] = {AreaType::Users, AreaType::Backup, AreaType::Messages,
                                       AreaType::Documents};

int IndexOf(AreaType area)
{
    return static_cast<int>(area) - 1;
}

bool IsAreaType(std::int32_t type)
{
    return type >= 1 && type <= 4;
}

} // namespace

CHostListView::CHostListView(const PaneFactory& make_pane, QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    for (AreaType area : kCreationOrder) {
        std::unique_ptr<AreaPane> pane = make_pane ? make_pane(area) : MakePlaceholderAreaPane(area);
        if (!pane)
            pane = MakePlaceholderAreaPane(area);
        pane->setParent(this);
        pane->hide();
        // The host is already the pane's parent and deletes it, so the array keeps plain pointers.
        panes_[IndexOf(area)] = pane.release();
    }
}

AreaPane& CHostListView::Pane(AreaType area) const
{
    return *panes_[IndexOf(area)];
}

void CHostListView::SetActiveType(std::int32_t type)
{
    if (!IsAreaType(type))
        VC_FATAL("CHostListView::SetActiveType");
    // Hide first, so that two panes are never shown together.
    for (int index = 0; index < static_cast<int>(panes_.size()); ++index) {
        if (index != type - 1)
            panes_[index]->hide();
    }
    panes_[type - 1]->setGeometry(rect());
    panes_[type - 1]->show();
    active_type_ = type;
}

AreaPane& CHostListView::ActivePane(const char* function) const
{
    if (!IsAreaType(active_type_))
        VC_FATAL(function);
    return *panes_[active_type_ - 1];
}

bool CHostListView::IsLabelEditing() const
{
    // Fetched before the type test, so that an unset type is fatal here too instead of answering
    // false.
    const AreaPane& pane = ActivePane("CHostListView::IsLabelEditing");
    if (active_type_ == static_cast<std::int32_t>(AreaType::Backup) ||
        active_type_ == static_cast<std::int32_t>(AreaType::Users))
        return false;
    return pane.IsLabelEditing();
}

std::unique_ptr<FilterStateData> CHostListView::GetFilterStateData() const
{
    return ActivePane("CHostListView::GetFilterStateData").GetFilterStateData();
}

void CHostListView::SetFilterStateData(const FilterStateData& state)
{
    ActivePane("CHostListView::SetFilterStateData").SetFilterStateData(state);
}

void CHostListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Hidden panes are sized as well and already fit when their turn comes.
    for (AreaPane* pane : panes_)
        pane->setGeometry(rect());
}

void CHostListView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Before a type is set, focus stays on the host itself.
    if (IsAreaType(active_type_))
        panes_[active_type_ - 1]->setFocus();
}

} // namespace vc::shell
