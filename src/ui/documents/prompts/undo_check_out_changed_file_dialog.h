#pragma once
// Undo Check Out of a changed work file: Yes (1), Yes to All (1132, only
// when several documents are concerned), No (1131), Cancel (2).
#include "ui/documents/prompts/document_prompt.h"

class UndoCheckOutChangedFileDialog : public DocumentPrompt
{
public:
    UndoCheckOutChangedFileDialog(const QString& work_file_path, bool several, QWidget* parent);
};
