#pragma once
// The message list's place in one message filter, kept by the Back and
// Forward history: the top visible row and the selected messages.
#include "ui/shell/ports/pane_host_port.h"

#include <cstdint>
#include <vector>

namespace vc::messages {

class MsgFilterStateData final : public shell::FilterStateData
{
public:
    // -1 until captured.
    int top_index = -1;
    // In the list's selection order.
    std::vector<std::int64_t> selected_ids;
};

// The message filters: inbox 201 to not yet downloaded 207.
constexpr bool IsMessagesFilter(std::uint32_t filter)
{
    return filter >= 201 && filter <= 207;
}

} // namespace vc::messages
