/*
 * Asks what to do with a file on disk that already bears the document's name; the id of the
 * pressed button is the answer.
 */
#include "ui/documents/prompts/edit_doc_file_exists_dialog.h"

#include "ui/documents/prompts/prompt_results.h"

#include <QPushButton>

CEditDocFileExistsDialog::CEditDocFileExistsDialog(const QString& document_name, QWidget* parent)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Edit Document"))
{
    AddText(QStringLiteral("A file with the same name as this document currently exists on disk:"));
    AddText(document_name);
    AddText(QStringLiteral("Do you wish to abort the existing file, or keep and edit it?"));
    AddButton(QStringLiteral("Abort File"), kIdAbortChanges);
    // The default button is the one that leaves the file in place.
    AddButton(QStringLiteral("Keep File"), kIdKeepChanges)->setDefault(true);
    AddCancelAndHelp();
}
