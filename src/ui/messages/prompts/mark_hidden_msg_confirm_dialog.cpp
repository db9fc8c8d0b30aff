/*
 * Asks before messages are marked for deletion and lets the user switch the question off.
 * DoModalUnlessSuppressed reads the option that OnButton clears, so a plain DoModal would show the
 * prompt regardless.
 */
#include "ui/messages/prompts/mark_hidden_msg_confirm_dialog.h"

#include "ui/components/session_ports/central_interface.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QCheckBox>
#include <QPushButton>

MarkHiddenMsgConfirmDialog::MarkHiddenMsgConfirmDialog(CCentralInterface& central, QWidget* parent)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Confirm Mark for Deletion")), central_(central),
      do_not_ask_(nullptr)
{
    AddText(QStringLiteral("Are you sure you want to mark the selected messages for deletion?"));
    do_not_ask_ = AddCheckBox(QStringLiteral("Don't ask me this again"), kIdDoNotAskAgain);
    AddButton(QStringLiteral("Yes"), kPromptOk)->setDefault(true);
    AddCancelAndHelp(HelpTopic::Messages);
    // No is the prompt's Cancel: Escape and the close box answer it too.
    Button(kIdCancel)->setText(QStringLiteral("No"));
}

// A suppressed prompt returns the same value as Yes, so the caller needs no separate case for it.
int MarkHiddenMsgConfirmDialog::DoModalUnlessSuppressed()
{
    if (!central_.GetUserOptions().Items().confirm_message_deletion)
        return kPromptOk;
    return DoModal();
}

void MarkHiddenMsgConfirmDialog::OnButton(int id)
{
    // The option is stored before the base class handles the button; a ticked box combined with No
    // changes nothing.
    if (id == kPromptOk && do_not_ask_->isChecked())
        central_.GetUserOptions().SetItem(&COptions::StoredItems::confirm_message_deletion, false);
    DocumentPrompt::OnButton(id);
}
