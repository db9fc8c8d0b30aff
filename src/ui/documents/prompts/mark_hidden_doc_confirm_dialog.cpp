/*
 * Confirms marking a document for deletion, with a stored user option that can silence the
 * question. DoModalUnlessSuppressed reads that option before showing anything, and OnButton
 * switches it off when a confirming answer comes with the box ticked.
 */
#include "ui/documents/prompts/mark_hidden_doc_confirm_dialog.h"

#include "ui/components/session_ports/central_interface.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/documents/prompts/prompt_text.h"

#include <QCheckBox>
#include <QPushButton>

MarkHiddenDocConfirmDialog::MarkHiddenDocConfirmDialog(const QString& document_path, bool several,
                                                       CCentralInterface& central, QWidget* parent)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Confirm Mark for Deletion")), central_(central),
      do_not_ask_(nullptr)
{
    AddText(QStringLiteral("Are you sure you want to mark this document for deletion?"));
    AddText(FileNamePart(document_path));
    do_not_ask_ = AddCheckBox(QStringLiteral("Don't ask me this again"), kIdDoNotAskAgain);
    AddButton(QStringLiteral("Yes"), kPromptOk)->setDefault(true);
    AddButton(QStringLiteral("Yes to All"), kIdYesToAll)->setEnabled(several);
    AddButton(QStringLiteral("No"), kIdSkipFile);
    AddCancelAndHelp();
}

int MarkHiddenDocConfirmDialog::DoModalUnlessSuppressed()
{
    // Read at each call, so an option switched off in one prompt already silences the next.
    if (!central_.GetUserOptions().Items().confirm_document_deletion)
        return kIdYesToAll;
    return DoModal();
}

void MarkHiddenDocConfirmDialog::OnButton(int id)
{
    // The option is stored before the base class gets the button, since that call may end the
    // prompt.
    if ((id == kPromptOk || id == kIdYesToAll) && do_not_ask_->isChecked())
        central_.GetUserOptions().SetItem(&COptions::StoredItems::confirm_document_deletion, false);
    DocumentPrompt::OnButton(id);
}
