#pragma once
// Undo Check Out, when a work file cannot be opened exclusively: Retry File
// (1) tests the file again, Skip File (1131) leaves this document checked
// out, Cancel (2) stops the whole command.
#include "ui/documents/prompts/document_prompt.h"

class UndoCheckOutProblemDialog : public DocumentPrompt
{
public:
    UndoCheckOutProblemDialog(const QString& work_file_path, QWidget* parent);
};
