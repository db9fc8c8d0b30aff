/*
 * Asks how far marking as read should reach and answers with the id of the button pressed.
 */
#include "ui/documents/prompts/mark_all_read_dialog.h"

#include "ui/documents/prompts/prompt_results.h"

#include <QPushButton>

MarkAllReadDialog::MarkAllReadDialog(QWidget* parent)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Mark All Read"))
{
    AddText(QStringLiteral("Do you wish to mark all documents in you entire database as read,\n"
                           "or just the documents in the current folder?"));
    AddButton(QStringLiteral("All"), kIdAll);
    // The narrower of the two scopes is the default.
    AddButton(QStringLiteral("Current Folder"), kIdCurrentFolder)->setDefault(true);
    AddCancelAndHelp();
}
