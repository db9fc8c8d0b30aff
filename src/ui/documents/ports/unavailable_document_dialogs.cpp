/*
 * Answers each document dialog request with the shell's unavailable notice, shown over the
 * caller's parent window, and returns that notice's result code.
 */
#include "ui/documents/ports/unavailable_document_dialogs.h"

#include "ui/documents/create_wizard/create_wiz_info.h"
#include "ui/shell/ports/unavailable_dialogs.h"

int UnavailableDocumentDialogs::RunReconstruction(const ReconstructionRequest& request,
                                                  ReconstructionOutcome& outcome)
{
    outcome = ReconstructionOutcome{};
    outcome.cancelled = true;
    // One false per requested object, so the list matches object_ids in length even on a cancel.
    outcome.needs_download.assign(request.object_ids.size(), false);
    return vc::shell::ShowUnavailable(prompter_, request.parent);
}

int UnavailableDocumentDialogs::RunDocSearch(const DocSearchRequest& request, DocSearchOutcome& outcome)
{
    outcome = DocSearchOutcome{};
    return vc::shell::ShowUnavailable(prompter_, request.parent);
}

int UnavailableDocumentDialogs::CreateWizard(CreateWizInfo& info)
{
    return vc::shell::ShowUnavailable(prompter_, info.parent);
}
