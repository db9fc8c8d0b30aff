/*
 * Supplies the shared flag prompt with the messages' caption, help topic and mixed-selection
 * notice, passing the flag, note and mode switches through unchanged; the prompt's behaviour stays
 * in FlagPrompt.
 */
#include "ui/messages/prompts/message_flag_dialog.h"

MessageFlagDialog::MessageFlagDialog(QWidget* parent, std::uint32_t flag, const QString& flag_note,
                                     bool mixed, bool read_only)
    : FlagPrompt(parent, QStringLiteral("Vellumcrest - Private Message Flag"), flag, flag_note, mixed,
                 read_only, HelpTopic::Messages)
{}

QString MessageFlagDialog::MixedSelectionText() const
{
    return QStringLiteral("You have selected multiple messages which have non-identical flag data.\n\n"
                          "The data you enter here will be applied to all selected messages.\n");
}
