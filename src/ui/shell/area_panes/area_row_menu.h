#pragma once
// An area list's row menu: the menu resource's id, its items (registered
// under that id the first time the menu is made) and the registered toolbar
// strip whose pictures the items show.
#include "ui/components/menus/menu_resources.h"

namespace vc::shell {

struct AreaRowMenu
{
    int id = 0;
    MenuDescription (*items)() = nullptr;
    int toolbar = 9;
};

} // namespace vc::shell
