#pragma once
// One area's pane inside the list host (documents, messages, backup jobs,
// users), as the list host uses it: shown or hidden as a whole with its
// child panes, asked whether a label is being edited, and asked for or given
// the area's filter state. The areas' own views derive from it; until an
// area has its view, the list host shows a placeholder that edits nothing
// and keeps no state.
#include "ui/shell/ports/pane_host_port.h"

#include <QWidget>

#include <memory>

namespace vc::shell {

class AreaPane : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual bool IsLabelEditing() const { return false; }
    virtual std::unique_ptr<FilterStateData> GetFilterStateData() const
    {
        return std::make_unique<FilterStateData>();
    }
    virtual void SetFilterStateData(const FilterStateData& /*state*/) {}
    // Empties the area's list (users and backup jobs at every session start and end).
    virtual void ClearList() {}
};

// The placeholder: the area's name on an empty pane.
std::unique_ptr<AreaPane> MakePlaceholderAreaPane(AreaType area);

} // namespace vc::shell
