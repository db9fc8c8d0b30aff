/*
 * Handles right presses without the base tree: takes the focus if needed, accepts the event and
 * emits RightButtonDown, leaving selection to the receiver.
 */
#include "ui/documents/properties/notes_tree.h"

#include <QMouseEvent>

RuvArivEvor::RuvArivEvor(QWidget* parent) : SECTreeCtrl(parent) {}

void RuvArivEvor::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        SECTreeCtrl::mousePressEvent(event);
        return;
    }
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    event->accept();
    emit RightButtonDown(event->position().toPoint(), event->globalPosition().toPoint());
}
