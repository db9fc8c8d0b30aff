/*
 * Keeps the visited views in a list with a current position, -1 while the list is empty. Save
 * fills the current slot when its view is left, and Advance then opens an empty slot for the next
 * one.
 */
#include "ui/shell/central/filter_history.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

namespace vc::shell {

void FilterHistory::Save(std::uint32_t filter, std::unique_ptr<FilterStateData> state)
{
    if (position_ < 0 || position_ >= Count() || !state)
        VC_FATAL_TEXT("CCentralInterface::PreUpdateFilterHistory", "no history entry to save the view in");
    Entry& entry = entries_[static_cast<std::size_t>(position_)];
    entry.filter = filter;
    // The id is written into the state too, so the entry and its state agree.
    state->filter_id = filter;
    entry.state = std::move(state);
}

void FilterHistory::Advance()
{
    if (position_ > Count() - 1)
        VC_FATAL_TEXT("CCentralInterface::PostUpdateFilterHistory", "history position beyond the history");
    if (position_ < 0) {
        if (!entries_.empty())
            VC_FATAL_TEXT("CCentralInterface::PostUpdateFilterHistory", "history without a position");
        position_ = 0;
        entries_.emplace_back();
        return;
    }
    // At position 1 of 4 entries, entries 2 and 3 go, the position becomes 2 and the new slot
    // takes index 2.
    entries_.resize(static_cast<std::size_t>(position_) + 1);
    ++position_;
    entries_.emplace_back();
}

std::optional<int> FilterHistory::BackTarget() const
{
    for (int index = position_ - 1; index >= 0; --index)
        if (!IsSlotEmpty(index))
            return index;
    return std::nullopt;
}

std::optional<int> FilterHistory::ForwardTarget() const
{
    // Without this, position -1 would start the search at index 0.
    if (position_ < 0)
        return std::nullopt;
    for (int index = position_ + 1; index < Count(); ++index)
        if (!IsSlotEmpty(index))
            return index;
    return std::nullopt;
}

void FilterHistory::Clear()
{
    entries_.clear();
    position_ = -1;
}

} // namespace vc::shell
