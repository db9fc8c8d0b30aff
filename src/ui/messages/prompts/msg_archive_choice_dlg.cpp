/*
 * Builds the prompt that offers to archive the selected messages or all of them, with each
 * button's id as its answer.
 */
#include "ui/messages/prompts/msg_archive_choice_dlg.h"

#include "ui/documents/prompts/prompt_results.h"
#include "ui/messages/prompts/message_prompt_results.h"

#include <QPushButton>

CMsgArchiveChoiceDlg::CMsgArchiveChoiceDlg(QWidget* parent, bool have_selection)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Message Archive"))
{
    AddText(QStringLiteral("Do you wish to create an archive of your messages?"));
    QPushButton* selected = AddButton(QStringLiteral("&Selected Messages"), kIdSelectedMessages);
    selected->setEnabled(have_selection);
    // Becomes the default button when nothing is selected, because the other one is then disabled
    // and could not answer Enter.
    QPushButton* all = AddButton(QStringLiteral("&All Messages"), kIdAllMessages);
    (have_selection ? selected : all)->setDefault(true);
    AddCancelAndHelp(HelpTopic::Messages);
    Button(kIdCancel)->setText(QStringLiteral("&Cancel"));
    Button(kIdPromptHelp)->setText(QStringLiteral("&Help"));
}
