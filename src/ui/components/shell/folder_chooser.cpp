/*
 * Runs a modal folder dialog and returns the confirmed folder. The start folder is the caller's,
 * else the last one chosen, else home, and a confirmed choice becomes the last one for both
 * overloads. FolderDialog checks the choice before it lets the dialog close and reports a bad one
 * through the Prompter.
 */
#include "ui/components/shell/folder_chooser.h"

#include "ui/components/ports/prompter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

QString& LastFolderChosen()
{
    static QString folder;
    return folder;
}

class FolderDialog : public QFileDialog
{
public:
    FolderDialog(QWidget* owner, const QString& title, Prompter& prompter)
        : QFileDialog(owner, title), prompter_(prompter)
    {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
        setOption(QFileDialog::DontUseNativeDialog);
    }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (chosen.isEmpty() || !QFileInfo(chosen.first()).isDir()) {
            prompter_.Prompt(this, QStringLiteral("The path entered is invalid."),
                             QStringLiteral("Browse For Folder"), PromptIcon::Warning, PromptButtons::Ok);
            // Leaving without the base class's accept() keeps exec() running, so the person can
            // correct the entry.
            return;
        }
        QFileDialog::accept();
    }

private:
    // Held by reference, so the prompter must outlive the dialog.
    Prompter& prompter_;
};

} // namespace

QString ChooseFolder(const QString& initial_folder, QWidget* owner, const QString& title, Prompter& prompter)
{
    FolderDialog dialog(owner, title, prompter);
    QString start = initial_folder.isEmpty() ? LastFolderChosen() : initial_folder;
    // Never the process's working folder, which says nothing about where the
    // person keeps files.
    if (start.isEmpty())
        start = QDir::homePath();
    dialog.setDirectory(start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString folder = dialog.selectedFiles().first();
    // The root already ends with a slash and stays "/", while "/home/u" becomes "/home/u/".
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    LastFolderChosen() = folder;
    return folder;
}

QString ChooseFolder(const QString& initial_folder, QWidget* owner, const QString& title)
{
    static MessageBoxPrompter prompter;
    return ChooseFolder(initial_folder, owner, title, prompter);
}
