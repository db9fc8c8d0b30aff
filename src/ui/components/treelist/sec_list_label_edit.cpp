/*
 * Turns focus loss and key presses in the field into EndLabelEdit calls on the client, true for
 * keeping the text and false for dropping it. With a null client the field behaves as a plain text
 * editor.
 */
#include "ui/components/treelist/sec_list_label_edit.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/treelist/sec_list_client.h"

#include <QKeyEvent>

SECListLabelEdit::SECListLabelEdit(SECListClient* client, QWidget* parent)
    : QPlainTextEdit(parent), client_(client)
{
    SetControlId(this, kEditorId);
    setTabChangesFocus(false);
}

void SECListLabelEdit::focusOutEvent(QFocusEvent* event)
{
    // The base class finishes with the event first, because EndLabelEdit hides the field and
    // schedules its deletion.
    QPlainTextEdit::focusOutEvent(event);
    if (client_ != nullptr)
        client_->EndLabelEdit(true);
}

void SECListLabelEdit::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (client_ != nullptr && enter && !client_->IsLabelWrapping()) {
        client_->EndLabelEdit(true);
        return;
    }
    if (client_ != nullptr && event->key() == Qt::Key_Escape) {
        client_->EndLabelEdit(false);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool SECListLabelEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // An accepted override makes Qt deliver the key as an ordinary press, so it reaches
        // keyPressEvent.
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}
