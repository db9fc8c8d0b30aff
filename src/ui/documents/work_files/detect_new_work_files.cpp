// Detect New Work Files: files that appeared in the work folder without
// being documents are offered for import through the create wizard; before
// a disconnect the user may also have them wiped instead.
#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/shell/folder_files.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/creation/create_wiz_run.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/documents/work_files/new_work_files.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/secure_delete/rename_no_replace.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

const char* const kNothingDetected = "There were no new work files detected.";
const char* const kCloseToImport = "It must be closed in order to import the file.";
const char* const kFolderFailedLog = "CDocInterface::DetectNewWorkFiles - BuildDirectoryStructure failed: ";
const char* const kMoveFailedLog = "CDocInterface::DetectNewWorkFiles - MoveFile failed: ";
constexpr int kImportWarning = 2;

// Whether the entry is a folder of its own, not a link to one elsewhere.
bool IsRealFolder(const QString& path)
{
    struct stat status
    {
    };
    return ::lstat(path.toStdString().c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

bool CDocInterface::IsDetectImportUsable() const
{
    return !ports_.frame.IsShuttingDown() && (ports_.frame.IsOnline(true) || ports_.frame.IsOffline(true));
}

QStringList CDocInterface::FindNewWorkFiles(const QString& work_folder)
{
    std::vector<std::string> listed;
    GetFolderFiles(work_folder.toStdString(), true, listed);

    const CDocState& state = GetStateObject();
    std::vector<std::int64_t> ids;
    std::vector<std::string> checked_out;
    state.GetWorkFiles(true, ids, &checked_out);
    std::vector<std::string> viewing_paths;
    state.GetWorkFiles(false, ids, &viewing_paths);
    std::vector<vc::documents::WorkEntryPath> viewing;
    viewing.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        viewing.push_back({ids[i], std::move(viewing_paths[i])});
    std::vector<std::string> iterator_paths;
    state.GetFileIteratorPaths(iterator_paths);

    vc::documents::NewWorkFileScan scan =
        vc::documents::ScanNewWorkFiles(listed, checked_out, viewing, iterator_paths);
    if (!scan.released_ids.empty()) {
        // The user made the viewing copy writable and kept it: it is a file
        // of the user's own, no longer the document's copy.
        GetStateObject().RemoveWork(scan.released_ids);
        for (const std::int64_t id : scan.released_ids)
            RefreshDocumentRow(id);
    }
    QStringList candidates;
    candidates.reserve(static_cast<qsizetype>(scan.candidates.size()));
    for (const std::string& path : scan.candidates)
        candidates.append(QString::fromStdString(path));
    return candidates;
}

bool CDocInterface::MoveIntoUsersDocuments(QString& path, const QString& work_folder)
{
    QStringList names;
    GetUsersDocumentsFolder(names);
    const QString folder = work_folder + names.join(QLatin1Char('/'));
    int error = 0;
    // The user's name becomes a folder name: it must stay one component.
    if (names.size() != 2 || names[1].contains(QLatin1Char('/')) || names[1].contains(QChar(0)))
        error = EINVAL;
    else
        error = MakeDirectoryTree(folder.toStdString(), vc::platform::real_file_system());
    // The file must not leave the work folder through a link put there.
    if (error == 0 && !(IsRealFolder(work_folder + names[0]) && IsRealFolder(folder)))
        error = ELOOP;
    if (error != 0) {
        LogMessage(std::string(kFolderFailedLog) + NumberFormat(error));
        Ask(QStringLiteral("Unable to create directory.\n\n") + QString::fromStdString(GetErrorText(error)),
            PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    const QString target = folder + QLatin1Char('/') + path.mid(work_folder.size());
    // An existing file of that name is never replaced: the move fails instead.
    error = vc::shell::RenameNoReplace(path.toStdString(), target.toStdString());
    if (error != 0) {
        LogMessage(std::string(kMoveFailedLog) + NumberFormat(error));
        Ask(QStringLiteral("Unable to move file:\n") + path + QStringLiteral("\n\n") +
                QString::fromStdString(GetErrorText(error)),
            PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    path = target;
    return true;
}

bool CDocInterface::DetectNewWorkFiles(bool part_of_operation, bool interactive)
{
    if (!HasStateObject() || ports_.frame.IsShuttingDown() || ports_.central.IsShuttingDown() ||
        !ports_.frame.IsOnline(true) || ports_.frame.IsLockedOut())
        return false;
    // A disconnect waits while the user deals with the files; the menu's
    // command has nothing to wait for.
    const bool stopped = !interactive;

    QString work_folder;
    QStringList paths;
    QStringList names;
    QStringList folders;
    std::vector<bool> roots;
    {
        const WaitCursor wait(ports_.waits);
        work_folder = ports_.folders.GetWorkingFolder(false);
        if (work_folder.isEmpty())
            return false;
        if (!work_folder.endsWith(QLatin1Char('/')))
            work_folder += QLatin1Char('/');
        paths = FindNewWorkFiles(work_folder);
        QStringList users_documents;
        GetUsersDocumentsFolder(users_documents);
        const QString users_documents_path = users_documents.join(QLatin1Char('/'));
        for (const QString& path : paths) {
            const vc::documents::NewWorkFileRow row =
                vc::documents::SplitNewWorkFile(path, work_folder, users_documents_path);
            names.append(row.name);
            folders.append(row.folder);
            roots.push_back(row.root);
        }
    }
    if (paths.isEmpty()) {
        if (interactive)
            Ask(QString::fromLatin1(kNothingDetected), PromptIcon::Information, PromptButtons::Ok);
        return false;
    }

    std::vector<int> chosen;
    const int answer =
        ports_.dialogs.DetectNewFiles(paths, names, folders, !interactive, chosen, ports_.dialog_parent);
    if (answer == kKilledResult)
        return false;
    if (answer == kIdIgnore) {
        if (!interactive)
            ports_.folders.DeleteFilesSecurely(paths, false);
        return false;
    }
    // Import with no row ticked deletes nothing: the user asked to import.
    if (answer != kPromptOk || chosen.empty())
        return stopped;

    QStringList files;
    const QString reason = QString::fromLatin1(kCloseToImport);
    for (const int index : chosen) {
        if (index < 0 || index >= paths.size())
            continue;
        QString path = paths[index];
        if (roots[static_cast<std::size_t>(index)]) {
            bool cancelled = false;
            if (!CanOpenFile(kOpenExclusive, path, &reason, &cancelled, ports_.dialog_parent)) {
                if (cancelled)
                    return stopped;
                continue;
            }
            if (!MoveIntoUsersDocuments(path, work_folder))
                return stopped;
        }
        files.append(path);
    }
    if (ports_.frame.IsLockedOut() || files.isEmpty())
        return stopped;
    ports_.central.DoWarning(kImportWarning, nullptr);
    if (!IsDetectImportUsable())
        return stopped;

    CreateWizRun run;
    run.mode = kCreateWizImportDetected;
    run.files = files;
    // The key signatures go out whatever becomes of the import.
    run.key_signature_owner = 0;
    if (!RunCreateWizard(run))
        return stopped;
    // Each file's folders come from its place in the work folder.
    run.settings.folders.clear();
    const std::uint32_t owner = ports_.central.Pump().NewOwnerID();
    if (!IsDetectImportUsable() ||
        !ImportWorkFiles(owner, run.files,
                         std::make_unique<DocumentCreateSettings>(std::move(run.settings)))) {
        ports_.central.Pump().OwnerFailed(owner);
        EndCreateAfterBox(run);
        return stopped;
    }
    if (!part_of_operation)
        ports_.central.Pump().PostPumpActions();
    return true;
}
