#pragma once
// The Back/Forward history of area and filter changes. Before a change the
// view being left is saved into the entry at the position; after it the
// entries beyond the position go and an empty slot is appended for the new
// view, to be filled when it is left in turn.
//
// Changes made while no session runs are not saved and leave empty slots;
// Back and Forward step over them to the nearest saved entry, so they never
// land on a view that was not saved. Positions outside the history are the
// program's own mistakes (fatal).
#include "ui/shell/ports/pane_host_port.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vc::shell {

class FilterHistory
{
public:
    struct Entry
    {
        std::uint32_t filter = 0;
        std::unique_ptr<FilterStateData> state;
    };

    // Replaces the entry at the position with the view being left.
    void Save(std::uint32_t filter, std::unique_ptr<FilterStateData> state);
    // After a change: drops the entries beyond the position and appends an empty slot.
    void Advance();
    // The nearest saved entry before (after) the position, if any.
    std::optional<int> BackTarget() const;
    std::optional<int> ForwardTarget() const;
    const Entry& At(int index) const { return entries_[static_cast<std::size_t>(index)]; }
    void MoveTo(int index) { position_ = index; }
    void Clear();

    int Position() const { return position_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    bool IsSlotEmpty(int index) const { return !entries_[static_cast<std::size_t>(index)].state; }

private:
    std::vector<Entry> entries_;
    int position_ = -1;
};

} // namespace vc::shell
