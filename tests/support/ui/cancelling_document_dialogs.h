#pragma once
// The document dialogs of a test or benchmark that wants the real prompts
// (through its prompter) and a cancel from every dialog that needs the
// program's services, without showing anything.
#include "ui/documents/ports/document_prompt_dialogs.h"

class CancellingDocumentDialogs : public DocumentPromptDialogs
{
public:
    using DocumentPromptDialogs::DocumentPromptDialogs;

    int RunReconstruction(const ReconstructionRequest& request, ReconstructionOutcome& outcome) override
    {
        outcome = ReconstructionOutcome{};
        outcome.cancelled = true;
        outcome.needs_download.assign(request.object_ids.size(), false);
        return 2;
    }
    int RunDocSearch(const DocSearchRequest& /*request*/, DocSearchOutcome& outcome) override
    {
        outcome = DocSearchOutcome{};
        return 2;
    }
};
