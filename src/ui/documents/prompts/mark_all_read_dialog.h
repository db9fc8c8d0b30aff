#pragma once
// Mark All as Read: All (1174), Current Folder (1175) or Cancel (2).
#include "ui/documents/prompts/document_prompt.h"

class MarkAllReadDialog : public DocumentPrompt
{
public:
    explicit MarkAllReadDialog(QWidget* parent);
};
