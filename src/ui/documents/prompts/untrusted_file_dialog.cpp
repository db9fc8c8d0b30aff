/*
 * Warns before a file of an unlisted type is opened and offers ways to go on. The constructor
 * builds the texts and buttons, taking the type's description from TypeLine, which is static and
 * so works without a dialog.
 */
#include "ui/documents/prompts/untrusted_file_dialog.h"

#include "ui/components/shell/file_types.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QPushButton>

UntrustedFileDialog::UntrustedFileDialog(QWidget* parent, const QString& extension, bool can_make_trusted)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Unsafe File Type"))
{
    AddText(
        QStringLiteral("You have attempted to open a file of the following type, which is not on your safe "
                       "extensions list:"));
    AddText(TypeLine(extension));
    AddText(QStringLiteral("Launching this file (or its associated application) could be potentially harmful "
                           "to your computer."));
    AddText(
        QStringLiteral("If you are sure that this file type is safe, you may add it to your safe extensions "
                       "list by clicking \"Make Trusted\" below, or through the extensions list in the "
                       "Options dialog. This will make it easier for you to open it in the future."));
    AddText(QStringLiteral("Otherwise, you can open the file, export the file, or cancel this action."));
    // The button stays visible but greyed out when the caller may not store the options.
    AddButton(QStringLiteral("&Make Trusted"), kIdMakeTrusted)->setEnabled(can_make_trusted);
    AddButton(QStringLiteral("Open &With..."), kIdOpenWith);
    AddButton(QStringLiteral("&Export..."), kIdExport);
    // This has to come before the lookup of kIdCancel below, which needs the Cancel button to
    // exist.
    AddCancelAndHelp();
    // Enter never launches anything the user did not choose.
    Button(kIdCancel)->setDefault(true);
}

QString UntrustedFileDialog::TypeLine(const QString& extension)
{
    const QString upper = extension.toUpper();
    QString name;
    // A failed lookup and an empty name are treated alike, so the brackets do not end up empty.
    // The lookup gets the extension as passed; only the shown text is in upper case.
    if (!GetFileTypeName(extension, name) || name.isEmpty())
        name = upper + QStringLiteral(" File");
    return upper + QStringLiteral(" (") + name + QLatin1Char(')');
}
