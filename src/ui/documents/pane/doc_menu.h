#pragma once
// The documents list's row menu (menu 40) and the toolbar strip whose
// pictures it shows (strip 9, registered by the main window).
#include "ui/components/menus/menu_resources.h"

namespace vc::documents {

inline constexpr int kDocumentMenu = 40;
inline constexpr int kDocumentMenuToolbar = 9;

MenuDescription DocumentMenuItems();

} // namespace vc::documents
