#pragma once
// The program's menus and toolbar image strips, described in code and
// registered by id at start-up; OwMenu::LoadMenu and OwMenu::LoadToolbar
// build from them.
//
// A menu description is a list of items: a text ("&" before the mnemonic, a
// TAB before the accelerator text), a command id (0 for a separator), flags,
// and for a popup its own items. A toolbar is an image strip of our own
// drawing (a PNG, normally in the Qt resources, or a picture drawn at run
// time) cut into images of one size,
// with one command id per button; a button with id 0 is a separator and has
// no image, so the strip holds one image per non-zero button, in order.
//
// Registration belongs to the user-interface thread; a later registration
// under the same id replaces the earlier one.
#include "ui/components/menus/menu_flags.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

struct MenuItemDescription
{
    QString text;
    std::uint32_t command_id = 0;
    MenuFlags flags;
    std::vector<MenuItemDescription> popup;

    bool IsPopup() const { return flags.testFlag(MenuFlag::Popup); }
    bool IsSeparator() const { return !IsPopup() && command_id == 0; }
};

using MenuDescription = std::vector<MenuItemDescription>;

MenuItemDescription MenuCommand(const QString& text, std::uint32_t command_id, MenuFlags flags = {});
MenuItemDescription MenuSeparator();
MenuItemDescription MenuPopup(const QString& text, std::vector<MenuItemDescription> items);

struct ToolbarDescription
{
    // The strip's file; not read when image is set.
    QString image_path;
    QSize image_size{16, 15};
    std::vector<std::uint32_t> buttons;
    // The strip drawn at run time, or null.
    QImage image;
};

void RegisterMenu(int id, MenuDescription description);
// Null when no menu has that id.
const MenuDescription* FindMenuDescription(int id);

void RegisterToolbar(int id, ToolbarDescription description);
const ToolbarDescription* FindToolbarDescription(int id);
