/*
 * Asks what to do with a file on disk that may hold changes, worded either for an earlier viewing
 * copy or for a file that merely shares the name. The constructor lays out the texts and buttons,
 * and allow_cancel_ is kept for OnCancel, which has to hold back cancelling a second time.
 */
#include "ui/documents/prompts/edit_doc_view_file_changed_dialog.h"

#include "ui/documents/prompts/prompt_results.h"

#include <QLabel>
#include <QPushButton>

CEditDocViewFileChangedDialog::CEditDocViewFileChangedDialog(const QString& document_name,
                                                             bool version_differs, bool allow_cancel,
                                                             bool several, bool is_view_copy, QWidget* parent)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Edit Document")), allow_cancel_(allow_cancel)
{
    AddText(is_view_copy
                ? QStringLiteral("The following document was previously opened for viewing and "
                                 "appears to have changed on disk: ")
                : QStringLiteral("A file with the same name as this document already exists on disk:"));
    AddText(document_name);
    AddText(is_view_copy
                ? QStringLiteral("Do you wish to abort or keep the changes which have been made to it?")
                : QStringLiteral("Do you wish to abort or keep the file on disk?"));
    // The note is added in either case and only its visibility follows version_differs.
    AddText(QStringLiteral("Also note that the current version of this document is different than the one "
                           "originally viewed."))
        ->setVisible(version_differs);
    AddButton(QStringLiteral("Abort Changes"), kIdAbortChanges);
    AddButton(QStringLiteral("Abort Changes All"), kIdAbortChangesAll)->setEnabled(several);
    AddButton(QStringLiteral("Keep Changes"), kIdKeepChanges)->setDefault(true);
    AddButton(QStringLiteral("Keep Changes All"), kIdKeepChangesAll)->setEnabled(several);
    AddCancelAndHelp();
    EnableButton(kIdCancel, allow_cancel);
}

// Disabling the button stops only clicks on it. Other ways of cancelling arrive here, and dropping
// the call keeps the prompt open.
void CEditDocViewFileChangedDialog::OnCancel()
{
    if (allow_cancel_)
        DocumentPrompt::OnCancel();
}
