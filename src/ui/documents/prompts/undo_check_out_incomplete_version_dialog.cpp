/*
 * Names one document, warns what happens to its incomplete version and offers an answer for this
 * one or for all.
 */
#include "ui/documents/prompts/undo_check_out_incomplete_version_dialog.h"

#include "ui/documents/prompts/prompt_results.h"

#include <QPushButton>

UndoCheckOutIncompleteVersionDialog::UndoCheckOutIncompleteVersionDialog(const QString& document_name,
                                                                         bool several, QWidget* parent)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Undo Check-out Confirm"))
{
    AddText(QStringLiteral("The most recent version of the following document is not complete:"));
    // The name is shown as given; unlike the work file prompts, nothing is cut from it here.
    AddText(document_name);
    AddText(QStringLiteral("Are you sure you want to undo check-out for this file?"));
    AddText(QStringLiteral("If the document is unlocked, the incomplete version will be rolled back.\n"
                           "If the document has no complete version at all, it will be deleted."));
    AddButton(QStringLiteral("Yes"), kPromptOk)->setDefault(true);
    AddButton(QStringLiteral("Yes to All"), kIdYesToAll)->setEnabled(several);
    // The refusals have their own ids, kIdNo and kIdNoToAll, so a caller cannot handle them as
    // kIdSkipFile.
    AddButton(QStringLiteral("No"), kIdNo);
    AddButton(QStringLiteral("No to All"), kIdNoToAll)->setEnabled(several);
    AddCancelAndHelp(HelpTopic::LocksAndVersions);
}
