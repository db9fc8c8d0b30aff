#include "ui/components/secure_input/no_key_log_edit.h"

CNoKeyLogEdit::CNoKeyLogEdit(QWidget* parent) : QLineEdit(parent)
{
    setInputMethodHints(inputMethodHints() | Qt::ImhSensitiveData);
}
