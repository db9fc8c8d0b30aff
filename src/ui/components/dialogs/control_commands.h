#pragma once
// What a page needs to treat its controls alike: one hook for "the user did
// something with this control", and a warning shown at a control.
#include <QString>

#include <functional>

class QObject;
class QWidget;

// Calls the action on each command of the control: a button's click, an
// edit's text change, a list's choice, a number edit's change. Other
// controls have no commands. The connection ends with the context.
void OnControlCommand(QWidget* control, QObject* context, std::function<void()> action);

// A warning as shown at a control, kept so tests and callers can read it.
struct ControlWarning
{
    int control_id = 0;
    QString title;
    QString text;
};

// Shows the balloon at the control, which takes the focus, and answers what
// was shown.
ControlWarning ShowWarningAtControl(QWidget* control, const QString& title, const QString& text,
                                    QWidget* owner);
