/*
 * Reports one work file that is still in use and offers to retry it or skip it.
 */
#include "ui/documents/prompts/undo_check_out_problem_dialog.h"

#include "ui/documents/prompts/prompt_results.h"
#include "ui/documents/prompts/prompt_text.h"

#include <QPushButton>

UndoCheckOutProblemDialog::UndoCheckOutProblemDialog(const QString& work_file_path, QWidget* parent)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Undo Check-out"))
{
    AddText(
        QStringLiteral("The following file cannot be unlocked because it is open its native application:"));
    AddText(FileNamePart(work_file_path));
    // Retry shares kPromptOk with the Yes of other prompts, so callers must read it here as "test
    // again".
    AddButton(QStringLiteral("Retry File"), kPromptOk)->setDefault(true);
    AddButton(QStringLiteral("Skip File"), kIdSkipFile);
    AddCancelAndHelp(HelpTopic::LocksAndVersions);
}
