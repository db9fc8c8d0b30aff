#pragma once
// The archive's choice, "Vellumcrest - Message Archive": "&Selected
// Messages" (1399, disabled while no message is selected), "&All Messages"
// (1174) or "&Cancel" (2).
#include "ui/documents/prompts/document_prompt.h"

class CMsgArchiveChoiceDlg : public DocumentPrompt
{
public:
    CMsgArchiveChoiceDlg(QWidget* parent, bool have_selection);
};
