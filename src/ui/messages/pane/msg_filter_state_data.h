#pragma once
// The message list's place in one message filter, kept by the Back and
// Forward history: the top visible row and the selected messages.
#include "ui/shell/area_panes/list_filter_state.h"

#include <cstdint>

namespace vc::messages {

class MsgFilterStateData final : public shell::RowIdsFilterStateData
{
};

// The message filters: inbox 201 to not yet downloaded 207.
constexpr bool IsMessagesFilter(std::uint32_t filter)
{
    return filter >= 201 && filter <= 207;
}

} // namespace vc::messages
