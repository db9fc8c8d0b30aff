#pragma once
// Delete, per document: Yes (1), Yes to All (1132, only when several
// documents are concerned), No (1131), Cancel (2). The text tells whether
// the document goes for everyone or, without Manager permission, only for
// this user.
#include "ui/documents/prompts/document_prompt.h"

class DeleteConfirmDialog : public DocumentPrompt
{
public:
    DeleteConfirmDialog(const QString& document_name, bool several, bool lacks_manager_permission,
                        QWidget* parent);
};
