#pragma once
// Which area shows a filter: 401 Users; 301 Backup; 101 to 111 and every
// folder id from 1100 up Documents (folder ids start at 1100); 201 to 207
// Messages. Any other id is the program's own mistake.
#include "ui/shell/ports/pane_host_port.h"

#include <cstdint>
#include <optional>

namespace vc::shell {

inline constexpr std::uint32_t kFirstFolderFilter = 1100;

std::optional<AreaType> AreaOfFilter(std::uint32_t filter);

} // namespace vc::shell
