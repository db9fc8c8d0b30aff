// The selection step of the document commands: a folder of the filter tree
// (with its sub-folders when the user says so) or the rows of the list.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/main_frame_port.h"

#include <array>

namespace {

struct SubFolderQuestion
{
    int command_code;
    const char* text;
};

// Every command that acts on a folder's documents asks its own question.
constexpr std::array<SubFolderQuestion, 13> kSubFolderQuestions{{
    {37, "Do you wish to download the content of the documents in all sub-folders as well?"},
    {39, "Do you wish to remove the local copies of the documents in all sub-folders as well?"},
    {51, "Do you wish to delete all documents in sub-folders as well?"},
    {32, "Do you wish to mark documents as read in all sub-folders as well?"},
    {50, "Do you wish to flag all sub-folders as well?"},
    {59, "Do you wish to email all documents in sub-folders as well?"},
    {43, "Do you wish to check out all sub-folders as well?"},
    {44, "Do you wish to check in all sub-folders as well?"},
    {45, "Do you wish to undo check-out for all sub-folders as well?"},
    {46, "Do you wish to override locks in all sub-folders as well?"},
    {42, "Do you wish to send an email notification for all sub-folders as well?"},
    {19, "Do you wish to work with all sub-folders as well?"},
    {21, "Do you wish to clear the work files of all sub-folders as well?"},
}};

const char* QuestionOf(int command_code)
{
    for (const SubFolderQuestion& question : kSubFolderQuestions)
        if (question.command_code == command_code)
            return question.text;
    VC_FATAL_TEXT("CDocInterface::SelectDocumentsForCommand", "no sub-folder question for the command");
}

} // namespace

bool CDocInterface::IsLockedOut() const
{
    return ports_.frame.IsLockedOut();
}

const FolderTreeNode* CDocInterface::FindFolderNode(const QStringList& path) const
{
    const vc::shell::CHostTreeView* tree = ports_.filter_tree ? ports_.filter_tree() : nullptr;
    FolderTreeNode* node = nullptr;
    if (tree == nullptr || path.isEmpty() || !tree->FolderTree().FindPath(path, nullptr, &node))
        return nullptr;
    return node;
}

bool CDocInterface::SelectDocumentsForCommand(int command_code, std::vector<std::int64_t>& ids)
{
    const char* question = QuestionOf(command_code);
    ids.clear();
    const WaitCursor wait(ports_.waits);
    vc::shell::CHostTreeView* tree = ports_.filter_tree ? ports_.filter_tree() : nullptr;
    if (tree != nullptr && IsDocumentTreeSelection(true)) {
        const QStringList path = tree->GetSelectedPath();
        const FolderTreeNode* node = FindFolderNode(path);
        if (node == nullptr)
            return false;
        bool with_sub_folders = false;
        if (!node->children().empty()) {
            const PromptAnswer answer =
                Ask(QString::fromLatin1(question), PromptIcon::Question, PromptButtons::YesNoCancel);
            // The question outlived the session: nothing is left to act on.
            if (answer == PromptAnswer::Cancel || !IsSessionUp())
                return false;
            with_sub_folders = answer == PromptAnswer::Yes;
            // While the question was open, notifications may have emptied the
            // folder and removed it: only the path is still to be trusted.
            node = FindFolderNode(path);
            if (node == nullptr)
                return false;
        }
        node->GetObjIDs(ids, with_sub_folders);
    } else {
        View().GetSelectedObjectIDs(ids);
    }
    return !ids.empty();
}
