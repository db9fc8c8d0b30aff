/*
 * Chooses the default item of the document, message and user menus from the current options, the
 * online state and the user selection. Each public method picks a command id and passes it to one
 * shared helper, which looks the id up in the data of the menu's actions. Nothing is stored
 * between calls, so a menu shows the state of the last call made for it.
 */
#include "ui/shell/frame/menu_defaults.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "ui/shell/ports/documents_area.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/ports/user_directory_area.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace vc::shell {
namespace {

constexpr int kEditCode = 23;
constexpr int kViewCode = 30;

// The first action carrying the id wins; with no match the menu is left untouched.
void SetDefaultCommand(QMenu& menu, int command_id)
{
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator() && action->data().toInt() == command_id) {
            menu.setDefaultAction(action);
            return;
        }
    }
}

} // namespace

void MenuDefaults::SetDocumentMenuDefault(QMenu& menu) const
{
    if (!ports_.frame.HasUserData())
        return;
    switch (ports_.documents.GetDoubleClickCommand()) {
    case kEditCode:
        SetDefaultCommand(menu, kEditDocumentCommand);
        break;
    case kViewCode:
        SetDefaultCommand(menu, kViewDocumentCommand);
        break;
    default:
        break;
    }
}

void MenuDefaults::SetMessageMenuDefault(QMenu& menu) const
{
    // View goes in first, so it stands for every early way out below: offline, a stored choice of
    // Reply still leaves View as the default.
    SetDefaultCommand(menu, kViewMessageCommand);
    if (!ports_.frame.HasUserData() || !ports_.engine.is_online())
        return;
    switch (ports_.frame.GetUserOptions().Items().message_double_click) {
    case 0:
        break;
    case 1:
        SetDefaultCommand(menu, kReplyCommand);
        break;
    default:
        SetDefaultCommand(menu, kReplyAllCommand);
        break;
    }
}

void MenuDefaults::SetUserMenuDefault(QMenu& menu) const
{
    if (!ports_.frame.IsOnline(false))
        return;
    const QStringList selected = ports_.users.GetSelectedUserNames();
    bool chat = false;
    if (!selected.isEmpty()) {
        // Only the first selected name counts: with the user's own name in front, the default is a
        // new message even if the second user is online.
        const QString& name = selected.front();
        std::unique_ptr<vellumcrest_user> user;
        chat = ports_.engine.get_local_user_info(name.toStdString(), user) && user != nullptr &&
               user->online && name != ports_.frame.GetUserName();
    }
    SetDefaultCommand(menu, chat ? kNewChatCommand : kNewMessageCommand);
}

} // namespace vc::shell
