// Export and Archive as the menus start them: the documents of the selected
// rows or of the selected folder, and the words of the three export modes.
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <array>

namespace {

// ExportCommand refuses a current filter below this id, because it needs a folder of the tree.
constexpr std::uint32_t kFirstFolderFilter = 1100;

const char* const kExportSubFolders = "Do you wish to export all sub-folders as well?";
const char* const kArchiveSubFolders = "Do you wish to archive all sub-folders as well?";

// WordsOf uses the mode as an index, so the rows must stay in the order of the ExportMode values.
// The writing text is filled with the count and the plural ending, the completion text with the
// ending alone. The Export row's completion text has no place for it, and the spare argument is
// ignored.
constexpr std::array<ExportModeWords, 3> kModeWords{{
    {"exported", "Export", "exporting", "export", "export", "Export cancelled", "Export aborted",
     "Export failed", "Exporting %d document%s...", "Export complete", 37},
    {"copied", "Copy", "copying", "copy", "temporary", "Copy cancelled", "Copy aborted", "Copy failed",
     "Writing %d file%s to disk for copying...", "File%s written to disk for copying", 48},
    {"emailed", "Email", "emailing", "email", "temporary", "Email cancelled", "Email aborted", "Email failed",
     "Writing %d attachment%s to disk...", "Attachment%s written to disk", 51},
}};

} // namespace

const ExportModeWords& WordsOf(ExportMode mode)
{
    return kModeWords[static_cast<std::size_t>(mode)];
}

// Ids are filled only when the result is true; a cancelled question, a lost session, a missing
// folder and a folder without documents all give false. The path is returned too, so that the
// export can rebuild the folders below it.
bool CDocInterface::CollectSelectedFolderDocuments(const char* sub_folder_question,
                                                   std::vector<std::int64_t>& ids, QStringList& folder_path)
{
    ids.clear();
    const vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return false;
    folder_path = tree->GetSelectedPath();
    const FolderTreeNode* node = FindFolderNode(folder_path);
    if (node == nullptr)
        return false;
    bool with_sub_folders = false;
    // The question is asked only when there are sub-folders. No goes on with the folder's own
    // documents, and Cancel ends the command.
    if (!node->children().empty()) {
        const PromptAnswer answer =
            Ask(QString::fromLatin1(sub_folder_question), PromptIcon::Question, PromptButtons::YesNoCancel);
        if (answer == PromptAnswer::Cancel || !IsSessionUp())
            return false;
        with_sub_folders = answer == PromptAnswer::Yes;
        // Notifications during the question may have removed the folder.
        node = FindFolderNode(folder_path);
        if (node == nullptr)
            return false;
    }
    // Set only after the question, so the prompt is not shown under a wait cursor.
    const WaitCursor wait(ports_.waits);
    node->GetObjIDs(ids, with_sub_folders);
    return !ids.empty();
}

// One document without a target folder goes to the single export, where the user names the file.
// Several documents, or a given folder, go to the folder export.
bool CDocInterface::ExportCommandIDs(const QString& target_folder, bool* written)
{
    std::vector<std::int64_t> ids;
    {
        const WaitCursor wait(ports_.waits);
        View().GetSelectedObjectIDs(ids);
    }
    if (ids.empty())
        return false;
    if (ids.size() == 1 && target_folder.isEmpty())
        return ExportDocument(ids.front(), 0, nullptr, false, written);
    return ExportDocuments(ids, nullptr, target_folder, written, ExportMode::Export);
}

// The result does not say whether files were written; that is what written is for. It is reset
// first, so the early returns leave it false.
bool CDocInterface::ExportCommand(const QString& target_folder, bool* written)
{
    if (written != nullptr)
        *written = false;
    if (current_filter_ < kFirstFolderFilter)
        return false;
    std::vector<std::int64_t> ids;
    QStringList folder_path;
    if (!CollectSelectedFolderDocuments(kExportSubFolders, ids, folder_path))
        return false;
    return ExportDocuments(ids, &folder_path, target_folder, written, ExportMode::Export);
}

// Folder focus decides the source: the folder's documents when the tree has it, otherwise the
// selected rows.
bool CDocInterface::ArchiveCommand()
{
    std::vector<std::int64_t> ids;
    if (IsDocumentTreeSelection(true)) {
        QStringList folder_path;
        if (!CollectSelectedFolderDocuments(kArchiveSubFolders, ids, folder_path))
            return false;
    } else {
        const WaitCursor wait(ports_.waits);
        View().GetSelectedObjectIDs(ids);
    }
    if (ids.empty())
        return false;
    return ArchiveDocuments(ids, 0, nullptr, false);
}
