#pragma once
// Sharing of a selection in which some share lists cannot be changed: View
// (1127) shows all of them read-only, Edit (1276) edits the others, Cancel (2).
#include "ui/documents/prompts/document_prompt.h"
#include "ui/documents/prompts/prompt_text.h"

class SharingModePromptDialog : public DocumentPrompt
{
public:
    // The count is shown with the user's digit grouping, or with the given one.
    SharingModePromptDialog(int unchangeable_count, QWidget* parent, PromptNumberFormat format = nullptr);
};
