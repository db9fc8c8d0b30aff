// The folders proposed for a new document made from a file.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/central/filter_ids.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/local_folders/local_folders.h"

namespace {

enum DefaultFolderOption : std::uint32_t {
    kNoDefaultFolder = 0,
    kImportDirectory = 1,
    kSelectedFolder = 2,
};

// Each non-empty name between the slashes of the directory, trimmed.
QStringList SplitDirectory(const QString& directory)
{
    QStringList names;
    for (const QString& part : directory.split(QLatin1Char('/'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

} // namespace

void CDocInterface::GetDefaultPathFolders(const QString& file_path, QStringList& folders)
{
    folders.clear();
    const qsizetype last_slash = file_path.lastIndexOf(QLatin1Char('/'));
    const QString directory = last_slash < 0 ? QString() : file_path.left(last_slash);

    const std::uint32_t option = ports_.central.GetUserOptions().Items().new_document_folder;
    switch (option) {
    case kNoDefaultFolder:
        return;
    case kImportDirectory: {
        if (directory.isEmpty())
            return;
        // A file the program put in its own temporary folder says nothing
        // about where the user keeps it.
        const QString temp_folder = ports_.folders.GetTempFolder(false);
        if (!temp_folder.isEmpty() && file_path.startsWith(temp_folder, Qt::CaseInsensitive))
            return;
        folders = SplitDirectory(directory);
        return;
    }
    case kSelectedFolder: {
        const vc::shell::CHostTreeView* tree = FilterTree();
        if (current_filter_ >= vc::shell::kFirstFolderFilter && tree != nullptr)
            folders = tree->GetSelectedPath();
        return;
    }
    default:
        // The options arrive with the user's private data: an unknown value
        // proposes no folder.
        LogMessageFormat("CDocInterface::GetDefaultPathFolders: unknown folder option %u", option);
        return;
    }
}
