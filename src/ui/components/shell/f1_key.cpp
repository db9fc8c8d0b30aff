/*
 * Auto-repeats are refused so that holding the key counts once; Meta is not among the modifiers
 * tested.
 */
#include "ui/components/shell/f1_key.h"

#include <QKeyEvent>

bool IsPlainF1KeyDown(const QKeyEvent& event)
{
    constexpr Qt::KeyboardModifiers kHeld = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    return event.type() == QEvent::KeyPress && event.key() == Qt::Key_F1 && !event.isAutoRepeat() &&
           (event.modifiers() & kHeld) == 0;
}
