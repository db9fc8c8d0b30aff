#include "ui/messages/pane/msg_menu.h"

#include "ui/shell/commands/command_table.h"

namespace vc::messages {

namespace {

// The shared commands that act on the selected messages while the messages
// area is active.
bool IsSharedMessageCommand(int id)
{
    return id == 32827 || id == 32830;
}

} // namespace

MenuDescription MessageMenuItems()
{
    std::vector<MenuItemDescription> items;
    for (const shell::CommandRow& row : shell::CommandTable()) {
        const bool message_row = row.owner == shell::CommandOwner::Messages || IsSharedMessageCommand(row.id);
        // Search opens a filter and Select All acts on the list itself: neither
        // is about the rows under the menu.
        if (!message_row || row.text == nullptr || row.text[0] == '\0' ||
            row.id == shell::kMessageSearchCommand || row.id == shell::kMessageSelectAllCommand)
            continue;
        const std::string_view label = shell::CommandLabelOf(row.text).label;
        items.push_back(MenuCommand(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())),
                                    static_cast<std::uint32_t>(row.id)));
    }
    return {MenuPopup(QStringLiteral("Message"), std::move(items))};
}

} // namespace vc::messages
