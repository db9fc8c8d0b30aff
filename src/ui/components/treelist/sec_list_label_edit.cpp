#include "ui/components/treelist/sec_list_label_edit.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/treelist/sec_list_client.h"

SECListLabelEdit::SECListLabelEdit(SECListClient* client, QWidget* parent)
    : QPlainTextEdit(parent), client_(client)
{
    SetControlId(this, kEditorId);
    setTabChangesFocus(false);
}

void SECListLabelEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (client_ != nullptr)
        client_->EndLabelEdit(true);
}
