/*
 * Builds context menus as nested data and turns them into live Qt menus. The Make functions return
 * fresh menus with their items enabled and unchecked, and FindMenuCommand gives access to one item
 * so that its flags can be changed. That has to happen before FillQMenu, which copies the flags
 * into Qt objects and does not look at the data again.
 */
#include "ui/components/users_tree/users_tree_menu.h"

#include "ui/components/commands/command_target.h"
#include "ui/components/users_tree/users_tree_defs.h"

#include <QMenu>

using namespace users_tree;

namespace {

UsersTreeMenuItem Command(std::uint32_t command, const char* text)
{
    UsersTreeMenuItem item;
    item.command = command;
    item.text = QString::fromLatin1(text);
    return item;
}

// Searches depth first, an item before its children, and the first match wins. The pointer leads
// into the given menu, so it lasts only as long as that menu's vectors are left unchanged.
const UsersTreeMenuItem* FindIn(const UsersTreeMenu& menu, std::uint32_t command)
{
    for (const UsersTreeMenuItem& item : menu) {
        if (item.command == command)
            return &item;
        if (const UsersTreeMenuItem* found = FindIn(item.children, command))
            return found;
    }
    return nullptr;
}

} // namespace

UsersTreeMenu MakeShareListMenu()
{
    return {Command(kCommandReader, "Reader"), Command(kCommandAuthor, "Author"),
            Command(kCommandManager, "Manager"), Command(kCommandDetails, "Details..."),
            Command(kCommandFingerprint, "Fingerprint...")};
}

UsersTreeMenu MakeUserManagerMenu()
{
    UsersTreeMenuItem new_item;
    new_item.text = QStringLiteral("New");
    new_item.children = {Command(kCommandNewUser, "User..."), Command(kCommandNewSection, "Section..."),
                         Command(kCommandNewSubsection, "Subsection...")};
    return {new_item, Command(kCommandEdit, "Edit"), Command(kCommandDelete, "Delete")};
}

UsersTreeMenuItem* FindMenuCommand(UsersTreeMenu& menu, std::uint32_t command)
{
    // Casting const away is valid here because the caller's menu is itself not const.
    return const_cast<UsersTreeMenuItem*>(FindIn(menu, command));
}

const UsersTreeMenuItem* FindMenuCommand(const UsersTreeMenu& menu, std::uint32_t command)
{
    return FindIn(menu, command);
}

void FillQMenu(QMenu& target, const UsersTreeMenu& menu, QWidget* command_widget)
{
    for (const UsersTreeMenuItem& item : menu) {
        // An item with children becomes a submenu: its text and enabled flag are used, while its
        // command, check and default flag are ignored.
        if (!item.children.empty()) {
            QMenu* sub = target.addMenu(item.text);
            sub->setEnabled(item.enabled);
            FillQMenu(*sub, item.children, command_widget);
            continue;
        }
        QAction* action = target.addAction(item.text);
        action->setEnabled(item.enabled);
        // Qt shows a check only on a checkable action; the others are left uncheckable.
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (item.is_default) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
        }
        ConnectCommand(action, item.command, command_widget, CommandRouting::ParentFirst);
    }
}
