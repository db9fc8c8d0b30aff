#pragma once
// Edit, when a file with the document's name exists in the work folder:
// Abort File (1221), Keep File (1220) or Cancel (2).
#include "ui/documents/prompts/document_prompt.h"

class CEditDocFileExistsDialog : public DocumentPrompt
{
public:
    CEditDocFileExistsDialog(const QString& document_name, QWidget* parent);
};
