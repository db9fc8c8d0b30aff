#pragma once
// The message list's row menu (menu 47): the main window's message commands,
// in the order of its Messages menu, with the pictures of toolbar strip 9
// (registered by the main window).
#include "ui/shell/area_panes/area_row_menu.h"

namespace vc::messages {

MenuDescription MessageMenuItems();

inline constexpr shell::AreaRowMenu kMessageRowMenu{47, &MessageMenuItems, 9};

} // namespace vc::messages
