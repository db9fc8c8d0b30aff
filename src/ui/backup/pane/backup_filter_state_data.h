#pragma once
// The job list's place in the backup filter, kept by the Back and Forward
// history: the top visible row and the selected jobs.
#include "ui/shell/area_panes/list_filter_state.h"
#include "ui/shell/filter_tree/filter_info.h"

#include <cstdint>

namespace vc::backup {

class BackupFilterStateData final : public shell::RowIdsFilterStateData
{
};

// The one backup filter the program keeps (all backup jobs).
constexpr bool IsBackupFilter(std::uint32_t filter)
{
    return filter == shell::kBackupJobsFilter;
}

} // namespace vc::backup
