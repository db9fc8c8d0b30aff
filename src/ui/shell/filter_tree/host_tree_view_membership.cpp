// The filter register of the view: which objects each filter lists, the
// folders and their computed ids.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/store_path/folder_item_name.h"
#include "ui/shell/central/filter_ids.h"
#include "ui/shell/filter_tree/filter_tree_host.h"
#include "ui/shell/filter_tree/folder_name_order.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <algorithm>

namespace vc::shell {

namespace {

// The remainder of a hash runs from 0 to 0xFFFFFBB2, so adding kFirstFolderFilter to it stays
// within 32 bits as long as that constant is at most 1101.
constexpr std::uint32_t kFolderIdModulus = 0xFFFFFBB3u; // 2^32 - 1101

bool IsFolderFilter(std::uint32_t filter)
{
    return filter >= kFirstFolderFilter;
}

// The path's names joined by "\\", ASCII letters folded, hashed over the
// UTF-8 bytes (each byte counted as a signed value). A path's hash goes on
// from its parent's, so it can be taken name by name.
std::uint32_t AddNameToHash(std::uint32_t hash, const QString& name, bool first)
{
    const auto add = [&hash](char byte) {
        // Unsigned arithmetic wraps modulo 2^32. A byte of 0x80 or more counts as negative: 0xC3
        // is -61 and is added as 0xFFFFFFC3, which takes 61 off.
        hash = hash * 33u +
               static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(byte)));
    };
    // The separator belongs to the hash of the lower name, so a parent's hash is a true prefix
    // value and a top folder starts without one.
    if (!first)
        add('\\');
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](QChar unit) { return unit.unicode() < 0x80; });
    if (!ascii) {
        for (const char byte : FoldFolderName(name).toUtf8())
            add(byte);
        return hash;
    }
    for (const QChar unit : name) {
        const char16_t c = unit.unicode();
        add(static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c));
    }
    return hash;
}

// For the path A, b the steps are 97 for the folded a, 97 * 33 + 92 = 3293 for the backslash and
// 3293 * 33 + 98 = 108767 for b.
std::uint32_t PathHash(const QStringList& path)
{
    std::uint32_t hash = 0;
    for (qsizetype i = 0; i < path.size(); ++i)
        hash = AddNameToHash(hash, path[i], i == 0);
    return hash;
}

// The target must be sorted already, while the added ids may come in any order and with repeats. A
// target of 2, 5 with 9, 5, 9 added becomes 2, 5, 9. One merge replaces an insertion per id, each
// of which would shift the tail of the array.
void MergeSortedUnique(ObjectIds& target, const ObjectIds& added)
{
    ObjectIds incoming = added;
    std::sort(incoming.begin(), incoming.end());
    incoming.erase(std::unique(incoming.begin(), incoming.end()), incoming.end());
    ObjectIds merged;
    merged.reserve(target.size() + incoming.size());
    std::set_union(target.begin(), target.end(), incoming.begin(), incoming.end(),
                   std::back_inserter(merged));
    target.swap(merged);
}

} // namespace

FolderTreeNode* CHostTreeView::FolderNode(std::uint32_t folder) const
{
    const auto found = folders_.find(folder);
    return found == folders_.end() ? nullptr : found->second;
}

// memberships_ is the reverse register, from an object to its filters in the order they were
// added. It is separate from the sorted id arrays, so whoever changes one side has to change the
// other.
void CHostTreeView::RecordMembership(std::int64_t object_id, std::uint32_t filter)
{
    std::vector<std::uint32_t>& filters = memberships_[object_id];
    if (std::find(filters.begin(), filters.end(), filter) == filters.end())
        filters.push_back(filter);
}

bool CHostTreeView::DropMembership(std::int64_t object_id, std::uint32_t filter)
{
    const auto found = memberships_.find(object_id);
    if (found == memberships_.end())
        return false;
    std::vector<std::uint32_t>& filters = found->second;
    const auto position = std::find(filters.begin(), filters.end(), filter);
    if (position == filters.end())
        return false;
    filters.erase(position);
    // An object without filters has no entry at all. Erasing the entry destroys the vector that
    // filters refers to, so nothing may use it afterwards.
    if (filters.empty())
        memberships_.erase(found);
    return true;
}

std::vector<std::uint32_t> CHostTreeView::FiltersOfObject(std::int64_t object_id) const
{
    const auto found = memberships_.find(object_id);
    return found == memberships_.end() ? std::vector<std::uint32_t>{} : found->second;
}

// For a folder only the membership is recorded here. The folder's own array has to be filled by
// the caller, as AddPath does just before its call.
void CHostTreeView::AddObjIDtoFilter(std::uint32_t filter, std::int64_t object_id)
{
    constexpr const char* kFunction = "CHostTreeView::AddObjIDtoFilter";
    if (filter == kUsersFilter)
        VC_FATAL_TEXT(kFunction, "the users filter holds no ids");
    FilterInfo* info = IsFolderFilter(filter) ? nullptr : &Info(filter, kFunction);
    RecordMembership(object_id, filter);
    if (info != nullptr)
        InsertObjIDSorted(info->object_ids, object_id);
}

void CHostTreeView::AddObjIDsToFilter(const ObjectIds& object_ids, std::uint32_t filter, bool include_folders)
{
    constexpr const char* kFunction = "CHostTreeView::AddObjIDsToFilter";
    if (filter == kUsersFilter)
        VC_FATAL_TEXT(kFunction, "the users filter holds no ids");
    ObjectIds* target = nullptr;
    if (!IsFolderFilter(filter)) {
        target = &Info(filter, kFunction).object_ids;
    } else if (include_folders) {
        FolderTreeNode* node = FolderNode(filter);
        if (node == nullptr)
            VC_FATAL_TEXT(kFunction, "a folder id without a folder");
        target = &node->object_ids();
    }
    // The cached filters of a first fill come in thousands at a time.
    memberships_.reserve(memberships_.size() + object_ids.size());
    for (const std::int64_t object_id : object_ids)
        RecordMembership(object_id, filter);
    if (target != nullptr)
        MergeSortedUnique(*target, object_ids);
}

void CHostTreeView::RemoveObjIDfromFilter(std::uint32_t filter, std::int64_t object_id)
{
    constexpr const char* kFunction = "CHostTreeView::RemoveObjIDfromFilter";
    if (filter == kUsersFilter)
        VC_FATAL_TEXT(kFunction, "the users filter holds no ids");
    FilterInfo* info = IsFolderFilter(filter) ? nullptr : &Info(filter, kFunction);
    // The membership decides: an object not recorded under this filter leaves the arrays
    // untouched, and no folder is tested for being empty.
    if (!DropMembership(object_id, filter))
        return;
    if (info != nullptr) {
        RemoveObjIDSorted(info->object_ids, object_id);
        return;
    }
    FolderTreeNode* node = FolderNode(filter);
    if (node == nullptr)
        return;
    RemoveObjIDSorted(node->object_ids(), object_id);
    // The folder may be gone after this call, and its empty parents with it, so node must not be
    // used any more.
    RemoveEmptyFolder(filter, true);
}

void CHostTreeView::RemoveAllObjIDsfromFilter(std::uint32_t filter)
{
    constexpr const char* kFunction = "CHostTreeView::RemoveAllObjIDsfromFilter";
    if (filter == kUsersFilter)
        VC_FATAL_TEXT(kFunction, "the users filter holds no ids");
    // This has to be a copy, because each removal takes an id out of the very array that Info
    // refers to.
    const ObjectIds listed = Info(filter, kFunction).object_ids;
    for (const std::int64_t object_id : listed)
        RemoveObjIDfromFilter(filter, object_id);
}

// Returns true only if the object still has a filter named in keep, and false also for an object
// that had no filters. With filters 4, 7, 9 and 7 to keep, 9 goes, 7 stays, 4 goes and the result
// is true. Filters in keep that the object lacks are not added.
bool CHostTreeView::RemoveObjIDfromAllFilters(std::int64_t object_id, bool include_folders,
                                              const std::vector<std::uint32_t>* keep)
{
    constexpr const char* kFunction = "CHostTreeView::RemoveObjIDfromAllFilters";
    const auto found = memberships_.find(object_id);
    if (found == memberships_.end())
        return false;
    std::vector<std::uint32_t>& filters = found->second;
    bool kept = false;
    // Going from the back, an erase moves only entries that were already visited, so the indexes
    // still to come stay right.
    for (std::size_t i = filters.size(); i-- > 0;) {
        const std::uint32_t filter = filters[i];
        if (keep != nullptr && std::find(keep->begin(), keep->end(), filter) != keep->end()) {
            kept = true;
            continue;
        }
        // Erased in place rather than through DropMembership, which would remove the whole entry
        // along with the last filter and leave the filters reference dangling in the middle of the
        // loop.
        filters.erase(filters.begin() + static_cast<std::ptrdiff_t>(i));
        if (filter == kUsersFilter)
            VC_FATAL_TEXT(kFunction, "the users filter holds no ids");
        if (!IsFolderFilter(filter)) {
            RemoveObjIDSorted(Info(filter, kFunction).object_ids, object_id);
        } else if (include_folders) {
            if (FolderTreeNode* node = FolderNode(filter)) {
                RemoveObjIDSorted(node->object_ids(), object_id);
                RemoveEmptyFolder(filter, true);
            }
        }
    }
    if (!kept)
        memberships_.erase(object_id);
    return kept;
}

std::uint32_t CHostTreeView::AddPath(std::int64_t object_id, bool leave_other_folders,
                                     const QStringList& path)
{
    if (path.isEmpty())
        VC_FATAL_TEXT("CHostTreeView::AddPath", "a document without a folder path");
    const std::uint32_t id = RegisterFolderPath(path);
    InsertObjIDSorted(FolderNode(id)->object_ids(), object_id);
    AddObjIDtoFilter(id, object_id);
    // A document lies in one folder only. It leaves the others once it is in
    // the new one, so that the new folder and its parents, which hold it now,
    // are not removed and made again on the way (their items, selection and
    // expansion stay).
    if (leave_other_folders) {
        // FiltersOfObject hands back a copy, so the loop is not disturbed when
        // RemoveObjIDfromFilter edits the object's memberships.
        for (const std::uint32_t filter : FiltersOfObject(object_id)) {
            if (IsFolderFilter(filter) && filter != id)
                RemoveObjIDfromFilter(filter, object_id);
        }
    }
    return id;
}

// Removes the folder if neither it nor the folders below it list an object, then, with climb set,
// tries each parent in turn. For a path a, b, c it goes on to a, b and then a, and ends at the
// first folder that still holds something.
void CHostTreeView::RemoveEmptyFolder(std::uint32_t folder, bool climb)
{
    constexpr const char* kFunction = "CHostTreeView::RemoveEmptyFolder";
    const FolderTreeNode* node = FolderNode(folder);
    if (node == nullptr)
        VC_FATAL_TEXT(kFunction, "a folder id without a folder");
    if (node->CountObjIDs(true) > 0)
        return;
    // The path is read from the item, so it has to be taken before RemoveNode. Both the removal
    // and the climb work from this copy.
    const QStringList path = GetItemPath(node->tree_item());
    if (path.isEmpty())
        VC_FATAL_TEXT(kFunction, "a folder without its item");
    QStringList child_names;
    // The subfolders go first because ForgetFolder drops a single id; removing only the parent
    // would leave their ids registered. They are called without climb, so that none of them
    // removes this folder while the loop is still running.
    if (GetChildFolderNames(path, child_names)) {
        for (const QString& name : child_names)
            RemoveEmptyFolder(GetPathID(path + QStringList(name)), false);
    }
    QTreeWidgetItem* item = node->tree_item();
    // The view must let go of its own pointers to the item before the item is removed with its
    // node.
    if (drop_highlight_ == item)
        drop_highlight_ = nullptr;
    if (drag_item_ == item)
        EndFolderDrag();
    folder_tree_.RemoveNode(path);
    ForgetFolder(folder);
    if (climb && path.size() > 1)
        RemoveEmptyFolder(GetPathID(path.mid(0, path.size() - 1)), climb);
}

void CHostTreeView::GetObjIDsInFilter(std::uint32_t filter, ObjectIds& ids, bool recursive) const
{
    constexpr const char* kFunction = "CHostTreeView::GetObjIDsInFilter";
    ids.clear();
    if (filter == kUsersFilter)
        VC_FATAL_TEXT(kFunction, "the users filter holds no ids");
    if (!IsFolderFilter(filter)) {
        ids = Info(filter, kFunction).object_ids;
        return;
    }
    // An unknown folder id gives an empty list, since ids was cleared above. The recursive flag
    // matters for folders only.
    if (const FolderTreeNode* node = FolderNode(filter))
        node->GetObjIDs(ids, recursive);
}

std::size_t CHostTreeView::GetNumObjIDsInFilter(std::uint32_t filter) const
{
    return Info(filter, "CHostTreeView::GetNumObjIDsInFilter").object_ids.size();
}

// A folder is answered from its node's own sorted array, without its subfolders. Other filters are
// answered from the object's memberships.
bool CHostTreeView::IsObjIDInFilter(std::int64_t object_id, std::uint32_t filter) const
{
    if (IsFolderFilter(filter)) {
        const FolderTreeNode* node = FolderNode(filter);
        return node != nullptr && FindObjIDSorted(node->object_ids(), object_id, nullptr);
    }
    const auto found = memberships_.find(object_id);
    return found != memberships_.end() &&
           std::find(found->second.begin(), found->second.end(), filter) != found->second.end();
}

void CHostTreeView::GetObjIDsInPath(const QStringList& path, ObjectIds& ids, bool recursive) const
{
    ids.clear();
    FolderTreeNode* node = nullptr;
    if (folder_tree_.FindPath(path, nullptr, &node))
        node->GetObjIDs(ids, recursive);
}

bool CHostTreeView::IsFilterAvailable(bool check_hidden, std::uint32_t filter)
{
    if (check_hidden && IsFilterHidden(filter))
        return false;
    if (FilterInfoIndex(filter).has_value())
        return true;
    return folders_.count(filter) != 0;
}

bool CHostTreeView::IsGroupItem(const QTreeWidgetItem* item) const
{
    return item != nullptr && (item == root_item_ || item == messages_item_ || item == documents_item_);
}

// Marks where the climb from a folder item to its top ends. Null counts as a stop, so the climb
// also ends when an item has no parent.
bool CHostTreeView::IsPathStop(const QTreeWidgetItem* item) const
{
    return item == nullptr || item == invisibleRootItem() || item == root_item_ || item == documents_item_;
}

std::uint32_t CHostTreeView::GetPathID(const QStringList& path) const
{
    // A folder that exists answers its own id. Asking the folder rather than
    // probing from the hash keeps every id reachable after a colliding
    // folder went away (folder names come from other users' documents).
    FolderTreeNode* node = nullptr;
    if (!path.isEmpty() && folder_tree_.FindPath(path, nullptr, &node)) {
        const auto known = folder_ids_.find(node);
        if (known != folder_ids_.end())
            return known->second;
    }
    // The id for a path without a folder is only free at this moment and is not reserved. Until
    // RegisterFolder is called, another path with a colliding hash can be given the same one.
    return NewFolderID(PathHash(path));
}

// Takes the first free id from the hash's own place upwards. A hash of 108767 gives
// kFirstFolderFilter + 108767, or the next number if that is taken, so of two colliding folders
// the one registered first gets the lower place, unless the search wraps.
std::uint32_t CHostTreeView::NewFolderID(std::uint32_t path_hash) const
{
    const std::uint32_t first = kFirstFolderFilter + path_hash % kFolderIdModulus;
    std::uint32_t id = first;
    while (folders_.count(id) != 0) {
        // Wrapping to kFirstFolderFilter instead of 0 keeps folder ids out of the range of the
        // other filters. Coming back to the first id means that every id is in use.
        id = id == 0xFFFFFFFFu ? kFirstFolderFilter : id + 1;
        if (id == first)
            VC_FATAL_TEXT("CHostTreeView::GetPathID", "no folder id left");
    }
    return id;
}

// The two maps mirror each other, id to node and node to id, and have to change together:
// GetPathID reads the second, FolderNode the first.
void CHostTreeView::RegisterFolder(std::uint32_t folder, FolderTreeNode* node)
{
    folders_[folder] = node;
    folder_ids_[node] = folder;
}

void CHostTreeView::ForgetFolder(std::uint32_t folder)
{
    const auto found = folders_.find(folder);
    if (found == folders_.end())
        return;
    // The node is the key of the second map, so it has to be read from the entry before that entry
    // is erased.
    folder_ids_.erase(found->second);
    folders_.erase(found);
}

std::uint32_t CHostTreeView::RegisterFolderPath(const QStringList& path)
{
    if (path.isEmpty())
        return 0;
    // Every folder of the tree is registered, so only the folders below the
    // deepest existing one are made, from the top down, each taking its id
    // once the folder above has its own.
    FolderTreeNode* node = &folder_tree_;
    std::uint32_t hash = 0;
    qsizetype level = 0;
    // Goes down the existing folders and carries the hash along. If only A of the path A, b
    // exists, this stops at level 1 with hash 97, and the loop below goes on from there to 108767.
    for (; level < path.size(); ++level) {
        FolderTreeNode* child = node->FindChild(path[level], nullptr);
        if (child == nullptr)
            break;
        hash = AddNameToHash(hash, path[level], level == 0);
        node = child;
    }
    if (level == path.size()) {
        const auto known = folder_ids_.find(node);
        return known != folder_ids_.end() ? known->second : GetPathID(path);
    }
    std::uint32_t id = 0;
    for (; level < path.size(); ++level) {
        hash = AddNameToHash(hash, path[level], level == 0);
        id = NewFolderID(hash);
        node = folder_tree_.AddChildFolder(*node, path[level]);
        RegisterFolder(id, node);
    }
    return id;
}

// An empty path means that the item is not a folder. Names are prepended on the way up, so the
// result reads from the top folder down.
QStringList CHostTreeView::GetItemPath(const QTreeWidgetItem* item) const
{
    QStringList path;
    if (item == nullptr || item == invisibleRootItem() || ItemData(item) != kFolderItemData)
        return path;
    for (; !IsPathStop(item); item = item->parent())
        path.prepend(FolderNameOf(*item));
    return path;
}

QTreeWidgetItem* CHostTreeView::SelectedItem() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QStringList CHostTreeView::GetSelectedPath() const
{
    return GetItemPath(SelectedItem());
}

bool CHostTreeView::IsFolderSelected() const
{
    const QTreeWidgetItem* item = SelectedItem();
    // The null and invisible root cases are ruled out before ItemData is asked.
    return item != nullptr && item != invisibleRootItem() && ItemData(item) == kFolderItemData;
}

// False means that the path does not exist; true with no names means a folder without subfolders
// or without an item. Only direct children are listed, and children that are not folders are
// passed over.
bool CHostTreeView::GetChildFolderNames(const QStringList& path, QStringList& names) const
{
    names.clear();
    QTreeWidgetItem* item = nullptr;
    if (!folder_tree_.FindPath(path, &item, nullptr))
        return false;
    if (item == nullptr)
        return true;
    for (int i = 0; i < item->childCount(); ++i) {
        if (ItemData(item->child(i)) == kFolderItemData)
            names.append(FolderNameOf(*item->child(i)));
    }
    return true;
}

// Only the tree is copied. The id maps refer to the nodes of folder_tree_, so the nodes of the
// copy have no ids in this view.
void CHostTreeView::CopyFolderTree(CFolderTree& target) const
{
    target.RemoveAllChildren();
    target.DetachFromTree();
    target.CopyFrom(folder_tree_);
}

} // namespace vc::shell
