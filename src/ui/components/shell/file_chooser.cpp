/*
 * Turns extensions into name filters, runs a modal Qt file dialog with them and hands the chosen
 * paths back through the caller's argument. The single-file and multi-file functions lead to
 * GetXXXXPathFilenames, while GetCompletedSavePathFilename brings its own dialog class; both
 * routes meet in RunFileDialog. There the dialog's title is also the key under which the last used
 * folder is looked up and remembered, so a changed title starts a separate memory. Cancelling
 * leaves the caller's path or list as it was.
 */
#include "ui/components/shell/file_chooser.h"

#include "ui/components/shell/file_dialog_folders.h"
#include "ui/components/shell/file_types.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace {

const QString kAllFilesExtension = QStringLiteral("*");

FileFilter AllFiles()
{
    // Shown as the familiar "*.*"; matched as "*", since "*.*" would miss
    // names without a dot here.
    return {QStringLiteral("All Files (*.*)"), QStringLiteral("*")};
}

FileFilter FilterFor(const QString& extension, const TypeNameLookup& type_name)
{
    if (extension == kAllFilesExtension)
        return AllFiles();
    const QString pattern = QStringLiteral("*.") + extension;
    const QString bracket = QStringLiteral("(") + pattern + QStringLiteral(")");
    // Decided before the lookup, so type_name is never asked about "exe".
    if (extension == QStringLiteral("exe"))
        return {QStringLiteral("Executable files ") + bracket, pattern};
    QString name;
    // The lookup takes the extension with its dot, and a plural "s" is added to its answer: "pdf"
    // named "PDF document" becomes "PDF documents (*.pdf)". A missing lookup, a false answer or an
    // empty name all fall through to the bare bracket.
    if (type_name && type_name(QStringLiteral(".") + extension, name) && !name.isEmpty())
        return {name + QStringLiteral("s ") + bracket, pattern};
    return {bracket, pattern};
}

// Completes the chosen name before the dialog's own confirmation, which then
// asks about replacing the completed one. A folder is left to the dialog to
// open.
class CompletingFileDialog : public QFileDialog
{
public:
    // An empty completion function is allowed; accept() then behaves like the base class.
    CompletingFileDialog(QWidget* owner, const QString& title, FileNameCompletion complete)
        : QFileDialog(owner, title), complete_(std::move(complete))
    {}

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (complete_ && files.size() == 1 && !QFileInfo(files.first()).isDir()) {
            const QString completed = complete_(files.first());
            // selectFile leaves a field that has the focus as it is.
            auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (completed != files.first() && field != nullptr)
                field->setText(completed);
            else if (completed != files.first())
                selectFile(completed);
        }
        // Must come last: the base class reads the name field again here, so its check for an
        // existing file sees the completed name.
        QFileDialog::accept();
    }

private:
    FileNameCompletion complete_;
};

// Reads the initial name from the first entry of paths and overwrites the list only after the
// dialog is confirmed.
bool RunFileDialog(QFileDialog& dialog, const QStringList& extensions, QStringList& paths, bool save,
                   bool multi_select)
{
    dialog.setNameFilters(FileDialogNameFilters(BuildFileFilters(extensions, &GetFileTypeName)));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(multi_select ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    // A name with a "/" brings its own folder, so the remembered one is not applied; "report.pdf"
    // starts in the remembered folder, "/tmp/report.pdf" in /tmp.
    const QString initial = paths.isEmpty() ? QString() : paths.first();
    // A bare name, or none, starts where this purpose's dialog was last used.
    if (!initial.contains(u'/'))
        dialog.setDirectory(FileDialogStartFolder(dialog.windowTitle()));
    if (!initial.isEmpty())
        dialog.selectFile(initial);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    paths = dialog.selectedFiles();
    if (!paths.isEmpty())
        RememberFileDialogFolder(dialog.windowTitle(), paths.first());
    return true;
}

} // namespace

std::vector<FileFilter> BuildFileFilters(const QStringList& extensions, const TypeNameLookup& type_name)
{
    std::vector<FileFilter> filters;
    for (const QString& extension : extensions)
        filters.push_back(FilterFor(extension, type_name));
    // Without any filter the dialog would have no entry to offer, so an empty list becomes all
    // files.
    if (filters.empty())
        filters.push_back(AllFiles());
    return filters;
}

QStringList FileDialogNameFilters(const std::vector<FileFilter>& filters)
{
    QStringList names;
    for (const FileFilter& filter : filters) {
        QString shown = filter.description;
        const qsizetype bracket = shown.lastIndexOf(u'(');
        // Replaces the shown bracket with the matched pattern, because Qt takes its patterns from
        // the bracket: "All Files (*.*)" with pattern "*" becomes "All Files (*)". A description
        // that does not end in a bracket keeps its whole text.
        if (bracket >= 0 && shown.endsWith(u')'))
            shown.truncate(bracket);
        names.push_back(shown + QStringLiteral("(") + filter.pattern + QStringLiteral(")"));
    }
    return names;
}

bool GetXXXXPathFilenames(const QStringList& extensions, QWidget* owner, QStringList& paths,
                          const QString& title, bool save, bool multi_select)
{
    QFileDialog dialog(owner, title);
    return RunFileDialog(dialog, extensions, paths, save, multi_select);
}

bool GetCompletedSavePathFilename(QString& path, const QString& title, const QStringList& extensions,
                                  const FileNameCompletion& complete, QWidget* owner)
{
    CompletingFileDialog dialog(owner, title, complete);
    // A native dialog would not go through the overridden accept() and its "fileNameEdit" field,
    // so the name would stay uncompleted.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList paths{path};
    if (!RunFileDialog(dialog, extensions, paths, true, false) || paths.isEmpty())
        return false;
    path = paths.first();
    return true;
}

bool GetPathFilename(QString& path, const QString& title, const QStringList& extensions, bool save,
                     QWidget* owner)
{
    // An empty path makes a list with one empty entry, which RunFileDialog treats as no initial
    // name.
    QStringList paths{path};
    if (!GetXXXXPathFilenames(extensions, owner, paths, title, save, false) || paths.isEmpty())
        return false;
    path = paths.first();
    return true;
}

bool GetSavePathFilename(QString& path, const QString& title, const QString& extension, QWidget* owner)
{
    return GetPathFilename(path, title, {extension}, true, owner);
}

bool GetOpenPathFilename(QString& path, const QString& title, const QString& extension, QWidget* owner)
{
    return GetPathFilename(path, title, {extension}, false, owner);
}

bool GetOpenPathFilenames(const QString& extension, QStringList& paths, const QString& title, QWidget* owner)
{
    // An empty extension has to become an empty list; passed on as an entry it would give the
    // pattern "*." instead of all files.
    const QStringList extensions = extension.isEmpty() ? QStringList{} : QStringList{extension};
    return GetXXXXPathFilenames(extensions, owner, paths, title, false, true);
}
