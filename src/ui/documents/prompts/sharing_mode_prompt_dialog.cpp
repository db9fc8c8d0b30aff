/*
 * Fills a DocumentPrompt from its constructor with three texts, then View and Edit, then Cancel
 * and Help.
 */
#include "ui/documents/prompts/sharing_mode_prompt_dialog.h"

#include "ui/documents/prompts/prompt_results.h"

#include <QPushButton>

SharingModePromptDialog::SharingModePromptDialog(int unchangeable_count, QWidget* parent,
                                                 PromptNumberFormat format)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Sharing"))
{
    // A null format makes GroupedNumber fall back to NumberFormat, so callers may leave it out.
    AddText(QStringLiteral("You cannot change the share lists of %1 of the selected documents.")
                .arg(GroupedNumber(unchangeable_count, format)));
    AddText(QStringLiteral("You may view all the share lists read-only or edit the share lists, excluding "
                           "these documents."));
    AddText(QStringLiteral("This is because either you do not have sufficient permissions, or because they "
                           "are currently locked by other users."));
    // View is the default button because it is the choice that changes no share list.
    AddButton(QStringLiteral("View"), kIdView)->setDefault(true);
    AddButton(QStringLiteral("Edit"), kIdEdit);
    AddCancelAndHelp();
}
