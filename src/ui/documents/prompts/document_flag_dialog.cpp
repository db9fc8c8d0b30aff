/*
 * Supplies the document side of FlagPrompt: the constructor adds the caption and help topic to the
 * caller's values, and MixedSelectionText words the notice for several documents whose flags
 * differ.
 */
#include "ui/documents/prompts/document_flag_dialog.h"

DocumentFlagDialog::DocumentFlagDialog(QWidget* parent, std::uint32_t flag, const QString& flag_note,
                                       bool mixed, bool read_only)
    : FlagPrompt(parent, QStringLiteral("Vellumcrest - Private Document Flag"), flag, flag_note, mixed,
                 read_only, HelpTopic::Documents)
{}

QString DocumentFlagDialog::MixedSelectionText() const
{
    return QStringLiteral("You have selected multiple documents which have non-identical flag data.\n\n"
                          "The data you enter here will be applied to all selected documents.\n");
}
