/*
 * Asks before an export replaces an existing file. The four answers have separate ids, so a
 * decision for one file can be told from a decision for all of them.
 */
#include "ui/documents/prompts/export_overwrite_confirm_dialog.h"

#include "ui/documents/prompts/prompt_results.h"

#include <QPushButton>

ExportOverwriteConfirmDialog::ExportOverwriteConfirmDialog(const QString& target_path, bool several,
                                                           QWidget* parent)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Export Overwrite Confirmation"))
{
    AddText(QStringLiteral(
        "The following file exists and will be overwritten if you choose to continue with the export:"));
    AddText(target_path);
    AddText(QStringLiteral("Do you wish to overwrite this file?"));
    AddButton(QStringLiteral("Yes"), kIdYes)->setDefault(true);
    // With a single file the "All" buttons stay in place but are disabled.
    AddButton(QStringLiteral("Yes to All"), kIdYesToAll)->setEnabled(several);
    AddButton(QStringLiteral("No"), kIdNo);
    AddButton(QStringLiteral("No to All"), kIdNoToAll)->setEnabled(several);
    AddCancelAndHelp();
}
