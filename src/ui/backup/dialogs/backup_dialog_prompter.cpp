/*
 * Picks the caller's prompter, or one message-box prompter shared by all calls.
 */
#include "ui/backup/dialogs/backup_dialog_prompter.h"

#include "ui/components/ports/prompter.h"

Prompter& BackupDialogPrompter(Prompter* given)
{
    static MessageBoxPrompter message_boxes;
    return given != nullptr ? *given : message_boxes;
}
