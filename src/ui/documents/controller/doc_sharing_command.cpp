// The Sharing command: which documents, which edit mode, and what to do
// about the documents whose share lists the user cannot change.
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/controller/doc_row_removal_scope.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>
#include <vector>

namespace {

// Turns the current selection into document ids and an edit mode and passes both to
// EditDocumentShareList. A selection in the folder tree supplies a folder's documents, with or
// without its sub-folders; otherwise the selected rows do. The documents the user cannot change
// now are then counted: with none the edit starts at once, with all only a read-only view is
// offered, and with some the user chooses between viewing all and editing the rest. Prompts are
// modal, so the session is checked again before going on after them.
enum ShareEditMode : std::uint32_t {
    kOneDocument = 0,
    kSeveralDocuments = 1,
    kFolder = 2,
    kFolderAndSubFolders = 3,
};

const char* const kSubFolderQuestion =
    "Do you wish to edit the share lists of documents in all sub-folders as well?";
const char* const kNoDocuments = "There are no documents in the selected folder(s).";
const char* const kNoneChangeable =
    "You cannot change the share lists of any of the selected documents\nbecause either you do not have "
    "sufficient permissions or because they are\ncurrently locked by other users.\n\nDo you wish to proceed "
    "in read-only mode?";

} // namespace

void CDocInterface::EditDocumentShareListCommand()
{
    std::vector<std::int64_t> ids;
    std::uint32_t mode = kOneDocument;
    {
        const WaitCursor wait(ports_.waits);
        const vc::shell::CHostTreeView* tree = FilterTree();
        if (tree != nullptr && IsDocumentTreeSelection(true)) {
            mode = kFolder;
            FolderTreeNode* node = nullptr;
            const QStringList path = tree->GetSelectedPath();
            // If the selected path leads to no node, ids stays empty and the user gets the message
            // that there are no documents.
            if (!path.isEmpty() && tree->FolderTree().FindPath(path, nullptr, &node) && node != nullptr) {
                bool recursive = false;
                // A folder without sub-folders raises no question and keeps the mode kFolder.
                if (!node->children().empty()) {
                    const PromptAnswer answer = Ask(QString::fromLatin1(kSubFolderQuestion),
                                                    PromptIcon::Question, PromptButtons::YesNoCancel);
                    if (answer == PromptAnswer::Cancel || !IsSessionUp())
                        return;
                    recursive = answer == PromptAnswer::Yes;
                    mode = recursive ? kFolderAndSubFolders : kFolder;
                }
                node->GetObjIDs(ids, recursive);
            }
        } else {
            View().GetSelectedObjectIDs(ids);
            // An empty selection also gets kSeveralDocuments here, but the check below returns
            // before the mode is used.
            mode = ids.size() == 1 ? kOneDocument : kSeveralDocuments;
        }
    }
    if (ids.empty()) {
        Ask(QString::fromLatin1(kNoDocuments), PromptIcon::None, PromptButtons::Ok);
        return;
    }

    // Whether the user cannot change each document's share list now; not
    // when the engine does not know the document (it stays in the list).
    // The rows of documents that vanished leave the list together.
    const auto blocked = [this, &ids] {
        const RowRemovalScope removals(*this);
        const std::vector<vellumcrest_object_summary> locks = FetchUnverifiedSummaries(ids);
        // One entry per id, false at first, so unknown and vanished documents count as not blocked
        // and the positions still match ids afterwards.
        std::vector<bool> out(ids.size(), false);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            bool allowed = false;
            if (!ports_.engine.can_modify_object_share_list(ids[i], allowed))
                continue;
            if (!locks[i].stored) {
                RemoveFromAllFilters(ids[i]);
                continue;
            }
            // Either reason is enough: no right to change the list, or a lock held elsewhere.
            out[i] = !allowed || locks[i].is_locked_remotely;
        }
        return out;
    };
    std::size_t blocked_count = 0;
    {
        const WaitCursor wait(ports_.waits);
        const std::vector<bool> blocked_now = blocked();
        blocked_count = static_cast<std::size_t>(std::count(blocked_now.begin(), blocked_now.end(), true));
    }

    if (blocked_count == 0) {
        EditDocumentShareList(ids, mode, false, nullptr);
        return;
    }
    // With 5 documents, 5 blocked ones end here, while 2 blocked ones go on to the prompt below.
    if (blocked_count == ids.size()) {
        if (Ask(QString::fromLatin1(kNoneChangeable), PromptIcon::Question, PromptButtons::YesNo) ==
                PromptAnswer::Yes &&
            IsSessionUp())
            EditDocumentShareList(ids, mode, true, nullptr);
        return;
    }
    const int answer =
        ports_.dialogs.SharingModePrompt(static_cast<int>(blocked_count), ports_.dialog_parent);
    if (!IsSessionUp())
        return;
    // Viewing keeps all the documents, blocked ones included, since a read-only list needs neither
    // the right nor the lock.
    if (answer == kIdView) {
        EditDocumentShareList(ids, mode, true, nullptr);
    } else if (answer == kIdEdit) {
        // Judged again: the answers may have changed while the prompt was up.
        const std::vector<bool> blocked_after = blocked();
        // Goes from the back so that an erase does not shift the positions still to be tested. Ids
        // 10, 20, 30 with the first and last blocked lose index 2, then index 0, and 20 is left.
        for (std::size_t i = ids.size(); i-- > 0;)
            if (blocked_after[i])
                ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
        // If every document has become blocked by now, ids is empty and the call returns without a
        // dialog. The mode still reflects the original selection, even when a single document
        // remains.
        EditDocumentShareList(ids, mode, false, nullptr);
    }
}
