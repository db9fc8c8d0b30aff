#pragma once
// What every area's controller asks of its pane's list alike: the rows (a
// batch of changes ended by one redraw) and the selection. Each area's pane
// view derives from it (virtually, so that the pane base answers it once)
// and adds the area's own rows and parts.
#include <cstdint>
#include <vector>

class ListPaneView
{
public:
    using Ids = std::vector<std::int64_t>;

    virtual ~ListPaneView() = default;

    // --- rows ---
    virtual void EmptyList() = 0;
    // Removes the object's row, when it has one.
    virtual void DeleteRow(std::int64_t id) = 0;
    // Removes the rows of the objects that have one. A list answers in one
    // pass over its rows; this default removes them one by one.
    virtual void DeleteRows(const Ids& ids)
    {
        for (const std::int64_t id : ids)
            DeleteRow(id);
    }
    virtual int RowCount() const = 0;
    // Ends a batch of row changes: sorts and redraws once.
    virtual void Redisplay() = 0;
    virtual void EnsureObjectVisible(std::int64_t id) = 0;

    // --- selection ---
    virtual void GetSelectedObjectIDs(Ids& ids) const = 0;
    virtual int SelectedCount() const = 0;
};
