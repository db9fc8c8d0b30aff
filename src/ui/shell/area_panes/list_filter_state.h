#pragma once
// An area list's place in one filter, kept by the Back and Forward history:
// the top visible row, and in the areas whose rows are their objects' ids,
// the selected ids in the list's selection order. Each area derives its own
// kind, so that a pane can tell a state of another area.
#include "ui/shell/ports/pane_host_port.h"

#include <cstdint>
#include <memory>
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

// An area's own kind of state: made empty, and a state seen as that kind
// (null for a state of another kind or of another area's filter).
struct RowIdsStateKind
{
    std::unique_ptr<RowIdsFilterStateData> (*make)() = nullptr;
    const RowIdsFilterStateData* (*own)(const FilterStateData& state) = nullptr;
};

template <class State, bool (*IsAreaFilter)(std::uint32_t)> constexpr RowIdsStateKind RowIdsStateKindOf()
{
    return {[]() -> std::unique_ptr<RowIdsFilterStateData> { return std::make_unique<State>(); },
            [](const FilterStateData& state) -> const RowIdsFilterStateData* {
                const auto* own = dynamic_cast<const State*>(&state);
                return own != nullptr && IsAreaFilter(state.filter_id) ? own : nullptr;
            }};
}

} // namespace vc::shell
