#pragma once
// The job list's row menu (menu 56, "&Backup Right Button"): Create New
// Backup Job and a separator, Edit (the default item, what a double click
// runs), View Report, a separator and Delete, labelled as the window's
// backup commands and drawn with the pictures of toolbar strip 9
// (registered by the main window). It opens beside the rows too.
#include "ui/shell/area_panes/area_row_menu.h"

#include <cstdint>

namespace vc::backup {

inline constexpr std::uint32_t kCreateJobCommand = 32868;
inline constexpr std::uint32_t kEditJobCommand = 32829;
inline constexpr std::uint32_t kViewReportCommand = 32772;
inline constexpr std::uint32_t kDeleteJobsCommand = 32869;

MenuDescription BackupMenuItems();

inline constexpr shell::AreaRowMenu kBackupRowMenu{56, &BackupMenuItems, 9};

} // namespace vc::backup
