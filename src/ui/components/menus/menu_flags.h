#pragma once
// How a menu item is added or shown: the state bits of menu descriptions and
// of the append, insert and text operations of OwMenu.
#include <QFlags>

enum class MenuFlag : unsigned {
    Grayed = 0x1,  // shown greyed and cannot be chosen
    Checked = 0x8, // a tick (or, with RadioCheck, a bullet)
    Popup = 0x10,  // the item opens a submenu
    RadioCheck = 0x200,
    ByPosition = 0x400, // the number given is a position, not a command id
    Separator = 0x800,
    Default = 0x1000, // the default item, drawn bold
};
Q_DECLARE_FLAGS(MenuFlags, MenuFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(MenuFlags)
