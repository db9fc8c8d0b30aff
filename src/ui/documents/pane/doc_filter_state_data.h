#pragma once
// The documents list's place in one filter, kept by the Back and Forward
// history: the top visible row and the selected documents.
#include "ui/shell/area_panes/list_filter_state.h"

#include <cstdint>

namespace vc::documents {

class DocFilterStateData final : public shell::RowIdsFilterStateData
{
};

// The documents' filters: 101 to 111 and the folders from 1100 upwards.
constexpr bool IsDocumentsFilter(std::uint32_t filter)
{
    return (filter >= 101 && filter <= 111) || filter >= 1100;
}

} // namespace vc::documents
