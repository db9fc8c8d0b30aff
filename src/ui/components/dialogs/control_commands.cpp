/*
 * Gives pages one way to hear from different kinds of control and one way to warn at a control.
 */
#include "ui/components/dialogs/control_commands.h"

#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

// The first matching cast decides the signal, and a null control connects nothing. A list reports
// only the user's choices, but an edit's and a number edit's signals also come when code changes
// the value, so the action must expect that.
void OnControlCommand(QWidget* control, QObject* context, std::function<void()> action)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        QObject::connect(button, &QAbstractButton::clicked, context, [action] { action(); });
    else if (auto* field = qobject_cast<QLineEdit*>(control))
        QObject::connect(field, &QLineEdit::textChanged, context, [action] { action(); });
    else if (auto* list = qobject_cast<QComboBox*>(control))
        QObject::connect(list, &QComboBox::activated, context, [action] { action(); });
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        QObject::connect(spin, &QSpinBox::valueChanged, context, [action] { action(); });
}

// The control must not be null, as it is given the focus directly.
ControlWarning ShowWarningAtControl(QWidget* control, const QString& title, const QString& text,
                                    QWidget* owner)
{
    ShowBalloonAtControl(control, title, text, owner);
    control->setFocus();
    return {ControlIdOf(control), title, text};
}
