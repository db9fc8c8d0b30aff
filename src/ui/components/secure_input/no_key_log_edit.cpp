/*
 * Adds the sensitive-data hint to the hints already set instead of replacing them.
 */
#include "ui/components/secure_input/no_key_log_edit.h"

#include "ui/components/edit_panels/kept_panel_style.h"

CNoKeyLogEdit::CNoKeyLogEdit(QWidget* parent) : QLineEdit(parent)
{
    setInputMethodHints(inputMethodHints() | Qt::ImhSensitiveData);
    KeepLineEditPanels(*this);
}
