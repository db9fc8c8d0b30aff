/*
 * Finds a menu item by the command id in its data and keeps it in step with its button.
 */
#include "ui/documents/properties/command_states.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

QAction* MenuCommandAction(QMenu* menu, int command)
{
    if (menu == nullptr)
        return nullptr;
    // An action without data, such as a separator, reads as 0, so 0 cannot serve as a command id.
    for (QAction* action : menu->actions())
        if (action->data().toInt() == command)
            return action;
    return nullptr;
}

void EnableButtonAndMenuItem(QPushButton* button, QMenu* menu, int command, bool enabled)
{
    button->setEnabled(enabled);
    if (QAction* action = MenuCommandAction(menu, command))
        action->setEnabled(enabled);
}

void SetMenuCommandText(QMenu* menu, int command, const QString& text)
{
    if (QAction* action = MenuCommandAction(menu, command))
        action->setText(text);
}
