#pragma once
// The pane host as the central interface and the main window use it: the
// session start and end of the panes, the log pane, label editing, and the
// list host's active area with its filter state.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace vc::shell {

// The active area's filter and selection, made and applied by its pane;
// each area derives its own. The history stamps it with the filter it was
// taken from; a pane checks that it restores a state of its own area.
class FilterStateData
{
public:
    virtual ~FilterStateData() = default;

    std::uint32_t filter_id = 0;
};

// The areas the list host shows, by their type numbers.
enum class AreaType : std::int32_t {
    Documents = 1,
    Messages = 2,
    Backup = 3,
    Users = 4,
};

class PaneHostPort
{
public:
    virtual ~PaneHostPort() = default;

    // Refills the filter tree and empties the user and backup lists.
    virtual void OnSessionStart() = 0;
    // Empties the filter tree, the user and backup lists and the log pane.
    virtual void OnSessionEnd() = 0;
    // False when the panes are not set up yet.
    virtual bool ShowStatusWindow(bool show) = 0;
    virtual bool IsLabelEditing() const = 0;
    // Rebuilds the filter tree's filters (the hidden filters may have changed).
    virtual void UpdateFilters() = 0;

    virtual void SetActiveType(AreaType type) = 0;
    virtual std::unique_ptr<FilterStateData> GetFilterStateData() const = 0;
    virtual void SetFilterStateData(const FilterStateData& state) = 0;

    // Safe from any thread.
    virtual void PostLogLine(const QString& text, const QStringList& details) = 0;
};

} // namespace vc::shell
