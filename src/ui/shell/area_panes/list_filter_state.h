#pragma once
// An area list's place in one filter, kept by the Back and Forward history:
// the top visible row, and in the areas whose rows are their objects' ids,
// the selected ids in the list's selection order. Each area derives its own
// kind, so that a pane can tell a state of another area.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/shell/ports/pane_host_port.h"

#include <cstdint>
#include <vector>

namespace vc::shell {

class ListFilterStateData : public FilterStateData
{
public:
    // -1 until captured.
    int top_index = -1;
};

class RowIdsFilterStateData : public ListFilterStateData
{
public:
    std::vector<std::int64_t> selected_ids;
};

// The state as the area's own kind. A state of another kind or of another
// area's filter is our own misuse: fatal "mismatched filter and filter
// state" under the function's name.
template <class State>
const State& AreaFilterState(const FilterStateData& state, bool (*is_area_filter)(std::uint32_t),
                             const char* function)
{
    const auto* own = dynamic_cast<const State*>(&state);
    if (own == nullptr || !is_area_filter(state.filter_id))
        VC_FATAL_TEXT(function, "mismatched filter and filter state");
    return *own;
}

} // namespace vc::shell
