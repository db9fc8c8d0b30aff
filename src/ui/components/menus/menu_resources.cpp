/*
 * Keeps the menu and toolbar descriptions in two maps by id, and builds the items that menu
 * descriptions consist of.
 */
#include "ui/components/menus/menu_resources.h"

#include <map>
#include <utility>

namespace {

std::map<int, MenuDescription>& Menus()
{
    // Created on the first call, so that a registration during static initialisation finds the map
    // ready.
    static std::map<int, MenuDescription> menus;
    return menus;
}

std::map<int, ToolbarDescription>& Toolbars()
{
    static std::map<int, ToolbarDescription> toolbars;
    return toolbars;
}

} // namespace

MenuItemDescription MenuCommand(const QString& text, std::uint32_t command_id, MenuFlags flags)
{
    // IsPopup looks at this bit alone, so a command must not carry it in from the caller's flags.
    flags.setFlag(MenuFlag::Popup, false);
    return MenuItemDescription{text, command_id, flags, {}};
}

MenuItemDescription MenuSeparator()
{
    return MenuItemDescription{QString(), 0, MenuFlag::Separator, {}};
}

MenuItemDescription MenuPopup(const QString& text, std::vector<MenuItemDescription> items)
{
    return MenuItemDescription{text, 0, MenuFlag::Popup, std::move(items)};
}

void RegisterMenu(int id, MenuDescription description)
{
    Menus()[id] = std::move(description);
}

const MenuDescription* FindMenuDescription(int id)
{
    // find, because operator[] would add an empty description for an unknown id.
    const auto found = Menus().find(id);
    return found == Menus().end() ? nullptr : &found->second;
}

void RegisterToolbar(int id, ToolbarDescription description)
{
    Toolbars()[id] = std::move(description);
}

const ToolbarDescription* FindToolbarDescription(int id)
{
    const auto found = Toolbars().find(id);
    return found == Toolbars().end() ? nullptr : &found->second;
}
