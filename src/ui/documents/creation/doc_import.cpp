// Import... and Import Directory...: local files become new documents, one
// per file, as one batch that takes one file at a time (see
// doc_import_next.cpp). Files already inside the work folder are refused:
// they belong to documents, or to the detection of new work files.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/creation/create_wiz_run.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/secure_delete/open_files_look.h"

#include <QFileInfo>

namespace {

const char* const kFileInWorkFolderBox =
    "One or more of the selected files is located in your work directory.\nIf this file is a known "
    "Vellumcrest document, you should work with and check in this document\nthrough the Vellumcrest "
    "interface.\nIf this file is not yet a Vellumcrest document, you should use the \"Detect New Work "
    "Files\" command.";
const char* const kNoFilesBox = "There are no files in this directory.";
const char* const kCloseToImport = "It must be closed in order to import the file.";
constexpr int kImportWarning = 2;
constexpr std::uint32_t kFolderFromImportDirectory = 1;

// The path with every link resolved; for a path that does not exist, its
// folder's resolved path and its own name.
QString ImportCanonicalPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
}

// Whether the path lies in the folder or below it, links resolved on both
// sides and names compared exactly (Linux names are case-sensitive).
bool IsInsideImportFolder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    QString root = ImportCanonicalPath(folder);
    const QString canonical = ImportCanonicalPath(path);
    if (canonical == root)
        return true;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return canonical.startsWith(root);
}

QString LastPathComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::vector<std::string> ImportStdStrings(const QStringList& list)
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& text : list)
        out.push_back(text.toStdString());
    return out;
}

} // namespace

bool CDocInterface::ImportFilesCommand()
{
    QStringList files;
    if (ports_.dialogs.ChooseFiles(files, QStringLiteral("Choose files you want to import into Vellumcrest"),
                                   QStringLiteral("*"), ports_.dialog_parent) != 1 ||
        files.isEmpty() || !IsCreateSessionUsable())
        return false;
    return ImportFiles(files);
}

bool CDocInterface::ImportFiles(const QStringList& files)
{
    if (IsLockedOut() || files.isEmpty())
        return false;
    QStringList list = files;
    {
        const WaitCursor wait(ports_.waits);
        const QString work_folder = ports_.folders.GetWorkingFolder(false);
        const QString reason = QString::fromLatin1(kCloseToImport);
        // One look at the other processes' open files answers every file;
        // each answer of the user renews it.
        vc::shell::OpenFilesLook look;
        bool cancelled = false;
        // False when the user cancelled the import; a file that stays held is left out.
        const auto keep_if_free = [&](qsizetype i) {
            if (!CanOpenFile(kOpenExclusive, list[i], &reason, &cancelled, ports_.dialog_parent, &look)) {
                if (cancelled)
                    return false;
                list.removeAt(i);
            }
            return true;
        };
        // One pass over the files, last first since held files drop out;
        // false when the import ends. Only the first pass refuses files in
        // the work folder: the later ones see the files it kept.
        const auto keep_free_files = [&](bool refuse_work_files) {
            for (qsizetype i = list.size() - 1; i >= 0; --i) {
                if (refuse_work_files && IsInsideImportFolder(list[i], work_folder)) {
                    Ask(QString::fromLatin1(kFileInWorkFolderBox), PromptIcon::None, PromptButtons::Ok);
                    return false;
                }
                if (!keep_if_free(i))
                    return false;
            }
            return true;
        };
        if (!keep_free_files(true))
            return false;
        // A file opened elsewhere after the look that answered it read as
        // free: every kept file must also be free in a look taken after the
        // last answer. A pass that waited on the user needs another such look.
        std::size_t answers = 0;
        do {
            answers = look.UserAnswers();
            look.Renew();
            if (!keep_free_files(false))
                return false;
        } while (look.UserAnswers() != answers);
    }
    if (list.isEmpty())
        return false;
    ports_.central.DoWarning(kImportWarning, nullptr);
    if (!IsCreateSessionUsable())
        return false;

    const std::uint32_t owner = ports_.central.Pump().NewOwnerID();
    CreateWizRun run;
    run.mode = kCreateWizImportFiles;
    run.files = list;
    run.default_folders_path = list.front();
    run.key_signature_owner = owner;
    // One file may be renamed by the user; several keep their own names.
    if (list.size() == 1)
        run.settings.name = LastPathComponent(list.front()).toStdString();
    if (!RunCreateWizard(run))
        return false;
    if (run.files.isEmpty() || run.settings.folders.empty() || !IsCreateSessionUsable()) {
        ports_.central.Pump().OwnerFailed(owner);
        return false;
    }

    auto iterator =
        std::make_unique<VellumcrestFileIterator>(ImportStdStrings(run.files), run.settings.folders);
    return StartImportBatch(std::move(iterator), run, owner, nullptr, "CDocInterface::ImportFiles");
}

bool CDocInterface::ImportDirectoryCommand()
{
    QString directory;
    if (ports_.dialogs.ChooseFolder(directory, QStringLiteral("Select directory to import..."),
                                    ports_.dialog_parent) != 1 ||
        directory.isEmpty() || !IsCreateSessionUsable())
        return false;
    return ImportDirectory(directory, QString());
}

bool CDocInterface::ImportDirectory(const QString& directory, const QString& title)
{
    if (ports_.central.IsShuttingDown() || !IsOnlineStrict() || IsLockedOut() || directory.isEmpty())
        return false;
    QString root = directory;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // The whole file system is no directory to import.
    if (root == QStringLiteral("/"))
        return false;

    CreateWizRun run;
    bool temporary = false;
    {
        const WaitCursor wait(ports_.waits);
        run.mode = kCreateWizImportDirectory;
        run.title = title;
        run.directory = root;
        run.default_folders_path = root + QStringLiteral("/x.x");
        // Copies the Copy command made come back from the temporary folder.
        temporary = IsInsideImportFolder(root, ports_.folders.GetTempFolder(false));
    }
    if (!temporary) {
        ports_.central.DoWarning(kImportWarning, nullptr);
        if (!IsCreateSessionUsable())
            return false;
        if (ports_.central.GetUserOptions().Items().new_document_folder != kFolderFromImportDirectory)
            run.extra_default_folder = LastPathComponent(root);
    }
    const std::uint32_t owner = ports_.central.Pump().NewOwnerID();
    run.key_signature_owner = owner;
    if (!RunCreateWizard(run))
        return false;
    if (run.settings.folders.empty()) {
        LogMessage("CDocInterface::ImportDirectory - the wizard gave no folder");
        ports_.central.Pump().OwnerFailed(owner);
        return false;
    }
    if (temporary)
        return ImportTemporaryCopies(root, run);

    std::unique_ptr<VellumcrestFileIterator> iterator;
    {
        const WaitCursor wait(ports_.waits);
        iterator = std::make_unique<VellumcrestFileIterator>(root.toStdString(), run.recursive,
                                                             run.settings.folders);
    }
    return StartImportBatch(std::move(iterator), run, owner, kNoFilesBox, "CDocInterface::ImportDirectory");
}
