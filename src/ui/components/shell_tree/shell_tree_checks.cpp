// The tree's ticking rules: toggling, the states of the folders above,
// collecting the ticks into the stored lists and restoring them.
#include "ui/components/shell_tree/shell_tree_ctrl.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/shell_tree/shell_tree_model.h"
#include "ui/components/shell_tree/shell_tree_paths.h"

#include <QFileInfo>
#include <QSet>

#include <functional>
#include <map>

namespace {

constexpr const char* kToggleFunction = "CShellTreeCtrl::ToggleItemCheckbox";
constexpr const char* kParentsFunction = "CShellTreeCtrl::UpdateAllParentChecks";

} // namespace

// Flips one item as the user asked: a partly ticked folder becomes wholly ticked, not empty. Items
// without a check box, such as the roots, are left alone.
void CShellTreeCtrl::ToggleItemCheckbox(const QModelIndex& item)
{
    ShellTreeNode* node = model_->NodeOf(item);
    if (node == nullptr)
        return;
    int state = kShellNotTicked;
    switch (node->state) {
    case kShellTicked:
        state = kShellNotTicked;
        break;
    case kShellNotTicked:
    case kShellPartlyTicked:
        state = kShellTicked;
        break;
    case kShellNoCheckBox:
        return;
    default:
        VC_FATAL_TEXT(kToggleFunction, "impossible check state");
    }
    SetBranchState(node, state);
    // Must follow the branch change, because the folders above are worked out from the states
    // their children have now.
    UpdateAllParentChecks(node);
}

// Gives the whole loaded branch one state. listing_tick is set along with it so that entries
// listed later agree. A node without a check box keeps its state, but its children are still
// visited.
void CShellTreeCtrl::SetBranchState(ShellTreeNode* node, int state)
{
    if (node->state != kShellNoCheckBox) {
        node->listing_tick = state;
        model_->SetState(node, state);
    }
    for (const auto& child : node->children)
        SetBranchState(child.get(), state);
}

// Works out a folder's state from its loaded direct children; deeper levels count through the
// states already set on those children, so they must be up to date first. Children without a check
// box do not count, and a folder with no others comes out as not ticked.
int CShellTreeCtrl::StateFromChildren(const ShellTreeNode* folder, const char* function) const
{
    bool ticked = false;
    bool unticked = false;
    for (const auto& child : folder->children) {
        switch (child->state) {
        case kShellTicked:
            ticked = true;
            break;
        case kShellNotTicked:
            unticked = true;
            break;
        case kShellPartlyTicked:
            // One partly ticked child settles the answer, whatever the others hold.
            return kShellPartlyTicked;
        case kShellNoCheckBox:
            break;
        default:
            VC_FATAL_TEXT(function, "impossible check state");
        }
    }
    if (ticked && unticked)
        return kShellPartlyTicked;
    // Two ticked children in a folder still being listed give partly ticked, as a third may yet
    // arrive unticked.
    if (ticked)
        return model_->ListingComplete(folder) ? kShellTicked : kShellPartlyTicked;
    return kShellNotTicked;
}

bool CShellTreeCtrl::RecomputeFolder(ShellTreeNode* folder)
{
    switch (folder->state) {
    case kShellNoCheckBox:
        return false;
    case kShellNotTicked:
    case kShellPartlyTicked:
    case kShellTicked:
        model_->SetState(folder, StateFromChildren(folder, kParentsFunction));
        return true;
    default:
        VC_FATAL_TEXT(kParentsFunction, "impossible check state");
    }
}

// Climbs from the item's parent, one level at a time, until a folder without a check box or the
// top is reached. The item's own state is taken as it is.
void CShellTreeCtrl::UpdateAllParentChecks(ShellTreeNode* item)
{
    for (ShellTreeNode* ancestor = item->parent; ancestor != nullptr && RecomputeFolder(ancestor);
         ancestor = ancestor->parent) {
    }
}

void CShellTreeCtrl::UpdateAllParentChecks(const std::vector<ShellTreeNode*>& items)
{
    // Many items of one folder: each folder above them is recomputed once,
    // after everything below it, deepest first.
    const auto depth_of = [](const ShellTreeNode* node) {
        // Counts the steps up to the root, which has depth 0.
        int depth = 0;
        for (; node->parent != nullptr; node = node->parent)
            ++depth;
        return depth;
    };
    // Sorted with the greatest depth first. With ticks restored on /a/b/x and /a/y, b waits at
    // depth 2 and a at depth 1. b is done first and then adds a, which the set already holds, so a
    // is worked out once, from the final state of b.
    std::map<int, QSet<ShellTreeNode*>, std::greater<>> waiting;
    for (const ShellTreeNode* item : items) {
        if (item->parent != nullptr)
            waiting[depth_of(item->parent)].insert(item->parent);
    }
    while (!waiting.empty()) {
        const auto deepest = waiting.begin();
        const int depth = deepest->first;
        const QSet<ShellTreeNode*> folders = std::move(deepest->second);
        waiting.erase(deepest);
        for (ShellTreeNode* folder : folders) {
            // The parent goes one depth lower, so the loop ends at the root at the latest.
            if (RecomputeFolder(folder) && folder->parent != nullptr)
                waiting[depth - 1].insert(folder->parent);
        }
    }
}

// Called through the handler the constructor gives the model. The folder's own state is renewed
// before those above it, which depend on it.
void CShellTreeCtrl::OnFolderListed(ShellTreeNode* folder)
{
    // Entries that arrived with the listing may change what the folder shows;
    // a ticked folder found empty stays ticked.
    if (folder->state == kShellNoCheckBox)
        return;
    // Without this test a folder with no tickable entries would lose its tick, since
    // StateFromChildren answers not ticked for it.
    bool has_check_boxes = false;
    for (const auto& child : folder->children)
        has_check_boxes = has_check_boxes || child->state != kShellNoCheckBox;
    if (!has_check_boxes)
        return;
    model_->SetState(folder, StateFromChildren(folder, kParentsFunction));
    UpdateAllParentChecks(folder);
}

// Collecting can also change the tree: CollectChecked takes the check box from ticked entries that
// can no longer be read.
void CShellTreeCtrl::GetCheckedItems(QStringList& folders, QStringList& files)
{
    folders.clear();
    files.clear();
    for (int root = 0; root < model_->RootCount(); ++root)
        CollectChecked(model_->Root(root), folders, files);
    // The same entry ticked under both roots is stored once.
    folders.removeDuplicates();
    files.removeDuplicates();
}

// Stops at the first ticked node of each branch, so nothing below a ticked folder is listed
// separately. Partly ticked nodes and those without a check box are only passed through.
void CShellTreeCtrl::CollectChecked(ShellTreeNode* node, QStringList& folders, QStringList& files)
{
    if (node->state == kShellTicked) {
        if (!model_->StillReadable(node)) {
            model_->SetState(node, kShellNoCheckBox);
            return;
        }
        const QFileInfo info(node->path);
        // isDir follows links, so the second test is what puts a link to a folder among the files.
        if (info.isDir() && !info.isSymLink())
            folders.append(node->path);
        else
            files.append(node->path);
        return;
    }
    for (const auto& child : node->children) {
        // Skipping unticked children relies on the folders above a tick having been recomputed to
        // partly or wholly ticked.
        if (child->state != kShellNotTicked)
            CollectChecked(child.get(), folders, files);
    }
}

// Adds ticks without clearing those already set. The folders above are renewed once at the end,
// for all items together.
void CShellTreeCtrl::SetCheckedItems(const QStringList& folders, const QStringList& files)
{
    std::vector<ShellTreeNode*> ticked;
    for (const QStringList* list : {&folders, &files}) {
        for (const QString& stored : *list) {
            const QString path = NormalShellTreePath(stored);
            if (path.isEmpty())
                continue;
            // The home root is tried first; a path found there is not ticked under the computer
            // root as well.
            ShellTreeNode* found = FindForRestore(model_->Root(kHomeRoot), path);
            if (found == nullptr)
                found = FindForRestore(model_->Root(kComputerRoot), path);
            if (found == nullptr || found->state == kShellNoCheckBox)
                continue;
            // Its loaded children keep their states; entries listed later take the tick.
            found->listing_tick = kShellTicked;
            model_->SetState(found, kShellTicked);
            ticked.push_back(found);
        }
    }
    UpdateAllParentChecks(ticked);
}

// Walks down from the root one path component per round, loading what is needed on the way. Gives
// null for a path outside the root and for the root itself, which has no check box to tick.
ShellTreeNode* CShellTreeCtrl::FindForRestore(ShellTreeNode* root, const QString& path)
{
    if (root == nullptr || path == root->path || !PathIsOrIsBelow(path, root->path))
        return nullptr;
    ShellTreeNode* folder = root;
    while (true) {
        ShellTreeNode* next = model_->ChildOnPath(folder, path);
        if (next == nullptr) {
            // The listing is only requested here and its entries arrive later, so the one entry
            // needed is asked for by name instead of waiting.
            PopulateItem(model_->IndexOf(folder));
            next = model_->BringChild(folder, NextPathComponent(folder->path, path));
        }
        if (next == nullptr)
            return nullptr;
        if (next->path == path)
            return next;
        // The path goes on, but nothing can lie below this entry.
        if (!next->CanHaveChildren())
            return nullptr;
        folder = next;
    }
}
