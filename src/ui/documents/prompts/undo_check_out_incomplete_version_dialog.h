#pragma once
// Undo Check Out of a document whose newest version is incomplete: Yes (1),
// Yes to All (1132), No (1150), No to All (1471), Cancel (2); the two "All"
// buttons only when several documents are concerned.
#include "ui/documents/prompts/document_prompt.h"

class UndoCheckOutIncompleteVersionDialog : public DocumentPrompt
{
public:
    UndoCheckOutIncompleteVersionDialog(const QString& document_name, bool several, QWidget* parent);
};
