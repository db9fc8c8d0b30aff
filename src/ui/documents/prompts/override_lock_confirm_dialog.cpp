/*
 * Asks before overriding another user's check-out, naming the holder and the document; the pressed
 * button's id is the answer.
 */
#include "ui/documents/prompts/override_lock_confirm_dialog.h"

#include "ui/documents/prompts/prompt_results.h"

#include <QPushButton>

OverrideLockConfirmDialog::OverrideLockConfirmDialog(const QString& lock_holder, const QString& document_name,
                                                     bool several, QWidget* parent)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Override Lock Confirm"))
{
    // Filled by concatenation: a name holding "%1" stays as it is.
    AddText(QStringLiteral("This document is currently checked out by ") + lock_holder + QLatin1Char(':'));
    AddText(document_name);
    AddText(QStringLiteral("Are you sure you want to override the lock on this file?"));
    // Yes answers kPromptOk (1) here, not kIdYes (1148) as in the export confirmation, and No
    // answers kIdSkipFile, so the two prompts' results cannot be read alike.
    AddButton(QStringLiteral("Yes"), kPromptOk)->setDefault(true);
    AddButton(QStringLiteral("Yes to All"), kIdYesToAll)->setEnabled(several);
    AddButton(QStringLiteral("No"), kIdSkipFile);
    AddCancelAndHelp(HelpTopic::LocksAndVersions);
}
