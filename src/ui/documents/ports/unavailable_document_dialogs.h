#pragma once
// The document dialogs whose parts have not landed: each shows "This
// command is not available in this version." and answers as a cancel.
#include "ui/documents/ports/document_dialogs.h"

class Prompter;

class UnavailableDocumentDialogs : public DocumentDialogs
{
public:
    explicit UnavailableDocumentDialogs(Prompter& prompter) : prompter_(prompter) {}

    int RunReconstruction(const ReconstructionRequest& request, ReconstructionOutcome& outcome) override;
    int RunDocSearch(const DocSearchRequest& request, DocSearchOutcome& outcome) override;
    int CreateWizard(CreateWizInfo& info) override;

protected:
    Prompter& prompter() const { return prompter_; }

private:
    Prompter& prompter_;
};
