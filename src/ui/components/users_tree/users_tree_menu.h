#pragma once
// The users tree's two context menus as data, so that their enabling can be
// decided (and checked) apart from showing them: the share-list menu (the
// three levels, details, fingerprint) and the user-manager menu ("New" with
// user, section and subsection, then edit and delete).
#include <QString>

#include <cstdint>
#include <vector>

class QMenu;
class QWidget;

struct UsersTreeMenuItem
{
    std::uint32_t command = 0; // 0 for a submenu
    QString text;
    bool enabled = true;
    bool checked = false;    // shown as a radio check
    bool is_default = false; // shown in bold
    std::vector<UsersTreeMenuItem> children;
};

using UsersTreeMenu = std::vector<UsersTreeMenuItem>;

UsersTreeMenu MakeShareListMenu();
UsersTreeMenu MakeUserManagerMenu();

// The item of a command anywhere in the menu, or null.
UsersTreeMenuItem* FindMenuCommand(UsersTreeMenu& menu, std::uint32_t command);
const UsersTreeMenuItem* FindMenuCommand(const UsersTreeMenu& menu, std::uint32_t command);

// Fills a Qt menu; each action routes its command to the widget, its parents
// first.
void FillQMenu(QMenu& target, const UsersTreeMenu& menu, QWidget* command_widget);
