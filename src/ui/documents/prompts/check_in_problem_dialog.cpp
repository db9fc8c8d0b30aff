/*
 * Lays out the question for one work file that is still open; it overrides nothing, so each answer
 * ends the prompt at once with its button's id through the base OnButton.
 */
#include "ui/documents/prompts/check_in_problem_dialog.h"

#include "ui/documents/prompts/prompt_results.h"
#include "ui/documents/prompts/prompt_text.h"

#include <QPushButton>

CheckInProblemDialog::CheckInProblemDialog(const QString& work_file_path, QWidget* parent)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Check In"))
{
    AddText(QStringLiteral(
        "The following file cannot be checked in because it is open in its native application:"));
    AddText(FileNamePart(work_file_path));
    AddButton(QStringLiteral("Retry File"), kPromptOk)->setDefault(true);
    AddButton(QStringLiteral("Skip File"), kIdSkipFile);
    AddCancelAndHelp(HelpTopic::LocksAndVersions);
}
