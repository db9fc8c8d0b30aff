#pragma once
// Override Check Out, per document locked by another user: Yes (1), Yes to
// All (1132, only when several documents are concerned), No (1131), Cancel (2).
#include "ui/documents/prompts/document_prompt.h"

class OverrideLockConfirmDialog : public DocumentPrompt
{
public:
    OverrideLockConfirmDialog(const QString& lock_holder, const QString& document_name, bool several,
                              QWidget* parent);
};
