#pragma once
// The notes and tasks pages enable a command on its button and, while their
// right-button menu is being prepared, on the menu item that carries the
// same command id as its data.
#include <QString>

class QAction;
class QMenu;
class QPushButton;

// The item of the command, or null (also without a menu).
QAction* MenuCommandAction(QMenu* menu, int command);
void EnableButtonAndMenuItem(QPushButton* button, QMenu* menu, int command, bool enabled);
void SetMenuCommandText(QMenu* menu, int command, const QString& text);
