#pragma once
// The message list's row menu (menu 47): the main window's message commands,
// in the order of its Messages menu, with the pictures of toolbar strip 9
// (registered by the main window).
#include "ui/components/menus/menu_resources.h"

namespace vc::messages {

inline constexpr int kMessageMenu = 47;
inline constexpr int kMessageMenuToolbar = 9;

MenuDescription MessageMenuItems();

} // namespace vc::messages
