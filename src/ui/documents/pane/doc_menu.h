#pragma once
// The documents list's row menu (menu 40) and the toolbar strip whose
// pictures it shows (strip 9, registered by the main window).
#include "ui/shell/area_panes/area_row_menu.h"

namespace vc::documents {

MenuDescription DocumentMenuItems();

inline constexpr shell::AreaRowMenu kDocumentRowMenu{40, &DocumentMenuItems, 9};

} // namespace vc::documents
