// Clearing read-only work files, and opening the work folder in the
// desktop's file manager. Checked-out copies are never cleared here.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/shell/native_app_launcher.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/main_frame_port.h"

#include <QUrl>

#include <sys/stat.h>

#include <algorithm>

namespace {

constexpr int kClearWorkFilesCode = 21;

const char* const kClearSelectedQuestion =
    "Do you wish to clear read-only work files for the selected documents?";
const char* const kClearAllQuestion = "Do you wish to clear all read-only work files?";
const char* const kCloseToClear = "It must be closed so that it can be cleared from disk.";
const char* const kWorkFilesCleared = "Work files cleared";

// A folder name from the documents' headers that stays one entry below
// its parent.
bool IsPlainFolderName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

// The folder's place below the work folder when every step of the way is
// a real directory (no link); empty otherwise.
QString PlaceBelow(const QString& root, const QStringList& folders)
{
    QString place = root;
    for (const QString& folder : folders) {
        if (!IsPlainFolderName(folder))
            return {};
        place += folder;
        // Without a trailing "/", which would follow a link.
        struct stat status
        {
        };
        if (::lstat(place.toStdString().c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            return {};
        place += QLatin1Char('/');
    }
    return place;
}

} // namespace

bool CDocInterface::ClearWorkFilesCommand()
{
    std::vector<std::int64_t> ids;
    if (IsDocumentTreeSelection(true)) {
        if (!SelectDocumentsForCommand(kClearWorkFilesCode, ids))
            return false;
    } else {
        if (Ask(QString::fromLatin1(kClearSelectedQuestion), PromptIcon::Question, PromptButtons::YesNo) !=
                PromptAnswer::Yes ||
            !IsSessionUp())
            return false;
        View().GetSelectedObjectIDs(ids);
    }
    return !ids.empty() && ClearWorkFiles(ids);
}

bool CDocInterface::ClearAllWorkFiles()
{
    std::vector<std::int64_t> ids;
    GetStateObject().GetWorkFiles(false, ids);
    if (ids.empty())
        return false;
    if (Ask(QString::fromLatin1(kClearAllQuestion), PromptIcon::Question, PromptButtons::YesNo) !=
            PromptAnswer::Yes ||
        !IsSessionUp())
        return false;
    return ClearWorkFiles(ids);
}

bool CDocInterface::ClearWorkFiles(const std::vector<std::int64_t>& ids)
{
    CDocState& state = GetStateObject();
    const QString reason = QString::fromLatin1(kCloseToClear);
    std::vector<std::int64_t> cleared;
    QStringList files;
    for (std::size_t i = ids.size(); i-- > 0;) {
        const std::int64_t id = ids[i];
        std::uint32_t version = 0;
        bool locked = false;
        std::string file;
        if (!state.GetWorkInfo(id, version, locked, file) || locked)
            continue;
        // An entry whose file is gone already has nothing left to clear
        // but itself.
        if (!FileExists(file)) {
            cleared.push_back(id);
            continue;
        }
        bool cancelled = false;
        const bool openable = CanOpenFile(kOpenExclusive, QString::fromStdString(file), &reason, &cancelled,
                                          ports_.dialog_parent);
        if (cancelled || !IsSessionUp())
            return false;
        if (!openable)
            continue;
        cleared.push_back(id);
        files.append(QString::fromStdString(file));
    }
    if (cleared.empty())
        return true;
    const bool deleted = files.isEmpty() || ports_.folders.DeleteFilesSecurely(files, false);
    state.RemoveWork(cleared);
    DisplayDocument(cleared);
    ports_.frame.ShowStatusMessage(QString::fromLatin1(kWorkFilesCleared), {});
    return deleted;
}

bool CDocInterface::ExploreWorkFiles()
{
    if (!IsSessionUp() || IsLockedOut())
        return false;
    const WaitCursor wait(ports_.waits);
    QString root = ports_.folders.GetWorkingFolder(true);
    if (root.isEmpty()) {
        // The folder could not be made; the user was told why.
        LogMessage("CDocInterface::ExploreWorkFiles: no work folder");
        return false;
    }
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');

    QString folder = root;
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree != nullptr && IsDocumentTreeSelection(false)) {
        const QStringList path = tree->GetSelectedPath();
        FolderTreeNode* node = nullptr;
        std::vector<std::int64_t> ids;
        if (!path.isEmpty() && tree->FolderTree().FindPath(path, nullptr, &node) && node != nullptr)
            node->GetObjIDs(ids, true);
        const CDocState& state = GetStateObject();
        const bool has_work =
            std::any_of(ids.begin(), ids.end(), [&state](std::int64_t id) { return state.HasWork(id); });
        if (has_work) {
            // Folder names come from other users: anything that would leave
            // the work folder, or pass a link, opens the work folder itself.
            const QString place = PlaceBelow(root, path);
            if (!place.isEmpty())
                folder = place;
        }
    }
    return ports_.launcher.OpenWithDefault(QUrl::fromLocalFile(folder)).opened();
}
