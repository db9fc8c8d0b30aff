// The users of a folder's documents, as one share list.
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/ports/engine_port.h"

// The ids come from the folder at the given path. Without a folder tree, or when the path is not
// found, the list stays empty and the engine is still asked, so its answer is always the result.
bool CDocInterface::SetShareListFromUsers(vellumcrest_object_share_list& share_list,
                                          const QStringList& folder_names)
{
    ObjectIds ids;
    if (const CFolderTree* tree = ports_.folder_tree ? ports_.folder_tree() : nullptr) {
        FolderTreeNode* folder = nullptr;
        if (tree->FindPath(folder_names, nullptr, &folder) && folder != nullptr)
            folder->GetObjIDs(ids, false);
    }
    // Emptied before the engine call, so no entry from an earlier use survives.
    share_list.remove_all();
    return ports_.engine.get_united_share_list(ids, share_list);
}
