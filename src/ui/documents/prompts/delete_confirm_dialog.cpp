/*
 * Puts the delete question for one document; it only words the outcome from
 * lacks_manager_permission and answers with a button's code, and deletes nothing itself.
 */
#include "ui/documents/prompts/delete_confirm_dialog.h"

#include "ui/documents/prompts/prompt_results.h"

#include <QPushButton>

DeleteConfirmDialog::DeleteConfirmDialog(const QString& document_name, bool several,
                                         bool lacks_manager_permission, QWidget* parent)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Document Delete"))
{
    AddText(QStringLiteral("Do you wish to permanently delete the following document?"));
    AddText(document_name);
    AddText(lacks_manager_permission
                ? QStringLiteral("You do not have Manager permissions for this document, so it will only be "
                                 "deleted for you.")
                : QStringLiteral("You have Manager permissions for this document, so it will be deleted for "
                                 "everyone."));
    AddButton(QStringLiteral("Yes"), kPromptOk)->setDefault(true);
    // The button stays in the row but is greyed for a single document, where it would say no more
    // than Yes.
    AddButton(QStringLiteral("Yes to All"), kIdYesToAll)->setEnabled(several);
    AddButton(QStringLiteral("No"), kIdSkipFile);
    AddCancelAndHelp();
}
