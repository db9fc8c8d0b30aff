/*
 * Asks about one changed work file and lets a single answer cover the rest when there are several.
 */
#include "ui/documents/prompts/undo_check_out_changed_file_dialog.h"

#include "ui/documents/prompts/prompt_results.h"
#include "ui/documents/prompts/prompt_text.h"

#include <QPushButton>

UndoCheckOutChangedFileDialog::UndoCheckOutChangedFileDialog(const QString& work_file_path, bool several,
                                                             QWidget* parent)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Undo Check-out Confirm"))
{
    AddText(QStringLiteral("The following file has been changed:"));
    AddText(FileNamePart(work_file_path));
    AddText(QStringLiteral("Are you sure you want to undo check-out for this file?"));
    AddButton(QStringLiteral("Yes"), kPromptOk)->setDefault(true);
    // The button is greyed out rather than left out when only one document is concerned.
    AddButton(QStringLiteral("Yes to All"), kIdYesToAll)->setEnabled(several);
    // No answers with kIdSkipFile here, not with kIdNo as the incomplete version prompt does.
    AddButton(QStringLiteral("No"), kIdSkipFile);
    AddCancelAndHelp(HelpTopic::LocksAndVersions);
}
