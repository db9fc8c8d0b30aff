/*
 * Builds the tree of sections, subsections and users from the user directory and keeps it in step
 * with the user records. An item's data is either a folder kind or a pointer to the user record,
 * and most methods branch on that. FillTree lays out the whole tree in sorted order at once, while
 * later additions look for their place among the siblings. In user-manager mode data also flows
 * back: an item's place in the tree is written into its user's section path. The flat and
 * shares-only views are made by saving the share list, rebuilding or pruning the tree and applying
 * the list again. Initialize has to come before FillTree, which depends on its mode, icons and
 * columns.
 */
#include "ui/components/users_tree/users_tree_ctrl.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_name_rules.h"
#include "ui/components/dialogs/column_headings.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/users_tree/ports/users_tree_policy.h"
#include "ui/components/users_tree/users_tree_icons.h"
#include "ui/components/users_tree/users_tree_names.h"

#include <algorithm>

using namespace users_tree;

CUsersTreeCtrl::CUsersTreeCtrl(vellumcrest_user_info* users, const QString& label,
                               const UsersTreeServices& services, QWidget* parent)
    : SECTreeCtrl(parent), users_(users), label_(label), services_(services)
{
    // Only the tree's own drags are accepted (see dragEnterEvent).
    viewport()->setAcceptDrops(true);
}

CUsersTreeCtrl::~CUsersTreeCtrl() = default;

// Meant to run once, as each call adds the columns again. The switches for state images and the
// permission column are read here, so they must be set beforehand.
void CUsersTreeCtrl::Initialize(bool user_manager_mode, bool document_mode)
{
    user_manager_mode_ = user_manager_mode;
    document_mode_ = document_mode;
    icons_ = std::make_unique<ListImageList>(MakeUsersTreeIcons());
    // The tree is handed a bare pointer; the member keeps the list alive for as long as the tree
    // draws from it.
    SetImageList(icons_.get(), TVSIL_NORMAL);
    if (!user_manager_mode_ && !no_state_images_) {
        state_icons_ = std::make_unique<ListImageList>(MakeCheckStateIcons());
        SetImageList(state_icons_.get(), TVSIL_STATE);
    }
    SetFollowSysColors(true);
    EnableSubItemStore(true);
    ModifyListStyleEx(0, LVXS_FULLROWSELECT | LVXS_FITCOLUMNS, false);
    ModifyTreeStyleEx(0, TVXS_FLYBYTOOLTIPS | TVXS_COLUMNHEADER, false);
    AddColumn("Full Name");
    const bool third_column = user_manager_mode_ || !no_permission_column_;
    if (user_manager_mode_)
        AddColumn("Security Officer");
    else if (!no_permission_column_)
        AddColumn("Permissions");
    LeaveHeadingsToTheList(*header());
    // The name column gets half the width and the others share the rest: 400 pixels split into
    // 200, 100 and 100, or 200 and 200 without a third column.
    const int width = viewport()->width();
    SetColumnWidth(0, width / 2);
    if (third_column) {
        SetColumnWidth(1, width / 4);
        SetColumnWidth(2, width / 4);
    } else {
        SetColumnWidth(1, width / 2);
    }
    RememberColumnRatios();
}

// Adds to whatever the tree holds, so ShowFlatTree and ShowOnlyShares delete all items first. The
// known-name maps are not emptied here, and names from an earlier fill stay known.
void CUsersTreeCtrl::FillTree(const QString& current_user_name)
{
    WaitCursor wait(services_.wait);
    current_user_name_ = current_user_name.toStdString();
    key_states_.clear();
    section_limit_.clear();
    std::string subsection_limit;
    // A user manager who belongs to a section sees that section only, and with a subsection set,
    // only that subsection. If his section is empty, the subsection limit has no effect and the
    // whole office is listed.
    if (user_manager_mode_) {
        const vellumcrest_user* current = users_->lookup(current_user_name_, true);
        section_limit_ = current->get_section();
        subsection_limit = current->get_subsection();
    }
    if (section_limit_.empty()) {
        top_item_ = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE,
                               ListText::Of(label_.toStdString() + " users"), kIconFolder, kIconFolder,
                               INDEXTOSTATEIMAGEMASK(kCheckOff), TVIS_STATEIMAGEMASK, kOfficeTopItem,
                               TVI_ROOT, TVI_LAST);
    } else {
        // The section itself becomes the top item. Its kind, kSectionTopItem, tells UpdateUserItem
        // and FolderSection that the text is a section name, which the text of an office top item
        // is not.
        section_names_[section_limit_] = 0;
        top_item_ = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE,
                               ListText::Of(section_limit_), kIconFolder, kIconFolder,
                               INDEXTOSTATEIMAGEMASK(kCheckOff), TVIS_STATEIMAGEMASK, kSectionTopItem,
                               TVI_ROOT, TVI_LAST);
    }
    // Where every shown user goes, in directory order; the folders and users
    // are then inserted already in order, which is what inserting them one by
    // one at their ordered places gives (a later equal name goes first).
    struct Placed
    {
        std::string section;
        std::string subsection;
        vellumcrest_user* user;
        std::size_t order;
    };
    std::vector<Placed> placed;
    for (const auto& owned : users_->get_users()) {
        vellumcrest_user* user = owned.get();
        // Disabled users are listed in user-manager mode only.
        if (!user_manager_mode_ && !user->is_enabled())
            continue;
        std::string section = user->get_section();
        std::string subsection = user->get_subsection();
        if (!section_limit_.empty() &&
            (section != section_limit_ || (!subsection_limit.empty() && subsection != subsection_limit)))
            continue;
        // The names are cleared only after the limit test above, which needs the real ones; with
        // both empty the user lands directly under the top item.
        if (flat_) {
            section.clear();
            subsection.clear();
        }
        placed.push_back({std::move(section), std::move(subsection), user, placed.size()});
    }
    const auto by_name = [](const std::string& a, std::size_t a_order, const std::string& b,
                            std::size_t b_order) {
        // Of two equal names the later one comes first: "Anna" at order 0 and "anna" at order 4
        // give anna, Anna. OrderedPosition does the same by placing a new item before an equal
        // one.
        const int compared = CompareNoCase(a, b);
        return compared != 0 ? compared < 0 : a_order > b_order;
    };
    // Folder names in order (first use decides the spelling of equal names).
    std::map<std::string, std::size_t> first_use;
    std::map<SubsectionKeyPair, std::size_t> first_sub_use;
    // A repeated key is ignored by emplace, so a section first used at order 2 and again at 7
    // keeps 2. The limiting section gets no folder, being the top item already. A subsection
    // without a section gets none either, and its user goes under the top item.
    for (const Placed& entry : placed) {
        if (!entry.section.empty() && entry.section != section_limit_)
            first_use.emplace(entry.section, entry.order);
        if (!entry.section.empty() && !entry.subsection.empty())
            first_sub_use.emplace(SubsectionKey(entry.section, entry.subsection), entry.order);
    }
    std::vector<std::pair<std::string, std::size_t>> section_order(first_use.begin(), first_use.end());
    std::sort(section_order.begin(), section_order.end(),
              [&](const auto& a, const auto& b) { return by_name(a.first, a.second, b.first, b.second); });
    std::unordered_map<std::string, HTREEITEM> sections;
    // Lets the subsections and users of the limiting section find the top item as their folder.
    if (!section_limit_.empty())
        sections[section_limit_] = top_item_;
    for (const auto& [name, order] : section_order) {
        section_names_[name] = 0;
        sections[name] =
            InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE,
                       ListText::Of(name), kIconFolder, kIconFolder, INDEXTOSTATEIMAGEMASK(kCheckOff),
                       TVIS_STATEIMAGEMASK, kSectionItem, top_item_, TVI_LAST);
    }
    struct Subsection
    {
        std::string section;
        std::string name;
        std::size_t order;
    };
    std::vector<Subsection> subsection_order;
    for (const auto& [key, order] : first_sub_use)
        subsection_order.push_back({key.first, key.second, order});
    // Sorted by name across all sections. Each folder is appended to its own section, so every
    // section still receives its subsections in order: North of Sales, Ops of IT, South of Sales
    // leaves North, South under Sales.
    std::sort(
        subsection_order.begin(), subsection_order.end(),
        [&](const Subsection& a, const Subsection& b) { return by_name(a.name, a.order, b.name, b.order); });
    // Every folder a user names was made above; should one be missing, its
    // users go to the nearest folder there is rather than end the program.
    const auto section_folder = [&](const std::string& section) {
        const auto found = sections.find(section);
        return found != sections.end() ? found->second : top_item_;
    };
    std::map<SubsectionKeyPair, HTREEITEM> subsections;
    for (const Subsection& sub : subsection_order) {
        const SubsectionKeyPair key = SubsectionKey(sub.section, sub.name);
        subsection_keys_[key] = 0;
        subsections[key] =
            InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE,
                       ListText::Of(sub.name), kIconFolder, kIconFolder, INDEXTOSTATEIMAGEMASK(kCheckOff),
                       TVIS_STATEIMAGEMASK, kSubsectionItem, section_folder(sub.section), TVI_LAST);
    }
    const auto subsection_folder = [&](const std::string& section, const std::string& subsection) {
        const auto found = subsections.find(SubsectionKey(section, subsection));
        return found != subsections.end() ? found->second : section_folder(section);
    };
    // These point into placed, which must not grow or be reordered from here on.
    std::vector<const Placed*> user_order;
    user_order.reserve(placed.size());
    for (const Placed& entry : placed)
        user_order.push_back(&entry);
    std::sort(user_order.begin(), user_order.end(), [&](const Placed* a, const Placed* b) {
        return by_name(a->user->get_username(), a->order, b->user->get_username(), b->order);
    });
    HTREEITEM current_item = nullptr;
    for (const Placed* entry : user_order) {
        HTREEITEM parent = top_item_;
        if (!entry->section.empty())
            parent = entry->subsection.empty() ? section_folder(entry->section)
                                               : subsection_folder(entry->section, entry->subsection);
        // Appending is enough because the users come sorted; AddUserItem would search the siblings
        // for each one.
        HTREEITEM item = InsertUserItem(parent, entry->user, TVI_LAST);
        if (entry->user->get_username() == current_user_name_)
            current_item = item;
    }
    Expand(top_item_, TVE_EXPAND);
    if (current_item != nullptr) {
        Expand(GetParentItem(current_item), TVE_EXPAND);
        EnsureVisible(current_item);
    }
    // The fresh tree starts from an empty share list. A caller that wants to keep the entries
    // reads them before the refill and sets them afterwards.
    vellumcrest_object_share_list empty;
    SetShareList(empty, false);
    setFocus();
    SelectAndShow(top_item_);
    current_item_ = top_item_;
    // All listed users are back, so the shares-only view is over; a caller that wants it again
    // must have noted the flag before.
    only_shares_shown_ = false;
}

// Answers the item to insert after, or TVI_FIRST or TVI_LAST, and relies on the children being in
// order already. With folder "Beta" and users "anna" and "carl", a new user "Bob" passes Beta and
// anna, stops at carl and goes after anna.
HTREEITEM CUsersTreeCtrl::OrderedPosition(HTREEITEM parent, const std::string& text, bool folder) const
{
    // Folders first, then users, each by name without ASCII case; a new item
    // goes before an equal one. Directories mostly come sorted, so the last
    // child is tried first.
    const auto goes_before = [&](HTREEITEM child) {
        const bool child_folder = IsFolderItem(child);
        // Of different kinds the folder wins: a new folder goes before a user, a new user never
        // before a folder.
        if (folder != child_folder)
            return folder;
        return CompareNoCase(text, GetItemText(child)) <= 0;
    };
    HTREEITEM last = nullptr;
    for (HTREEITEM child = GetChildItem(parent); child != nullptr; child = GetNextSiblingItem(child))
        last = child;
    if (last == nullptr)
        return TVI_FIRST;
    if (!goes_before(last))
        return TVI_LAST;
    HTREEITEM after = TVI_FIRST;
    for (HTREEITEM child = GetChildItem(parent); child != nullptr; child = GetNextSiblingItem(child)) {
        if (goes_before(child))
            break;
        after = child;
    }
    return after;
}

HTREEITEM CUsersTreeCtrl::InsertOrdered(HTREEITEM parent, const std::string& text, bool folder,
                                        std::intptr_t data, int image)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE,
                      ListText::Of(text), image, image, INDEXTOSTATEIMAGEMASK(kCheckOff), TVIS_STATEIMAGEMASK,
                      data, parent, OrderedPosition(parent, text, folder));
}

HTREEITEM CUsersTreeCtrl::AddSectionItem(const std::string& name)
{
    // Only the key counts; recording it makes IsKnownSectionName answer for the new folder at
    // once.
    section_names_[name] = 0;
    return InsertOrdered(top_item_, name, true, kSectionItem, kIconFolder);
}

HTREEITEM CUsersTreeCtrl::AddSubsectionItem(const std::string& name, HTREEITEM section_item)
{
    // The key joins the section's text with the name, so two sections can each have a subsection
    // of the same name.
    subsection_keys_[SubsectionKey(GetItemText(section_item), name)] = 0;
    return InsertOrdered(section_item, name, true, kSubsectionItem, kIconFolder);
}

HTREEITEM CUsersTreeCtrl::AddUserItem(HTREEITEM section_item, vellumcrest_user* user)
{
    return InsertUserItem(section_item, user, OrderedPosition(section_item, user->get_username(), false));
}

// Inserts the item with its name and user pointer, then lets UpdateUserItem fill in the icon and
// the other columns from them. The initial flag keeps the user from being marked as modified just
// for being shown.
HTREEITEM CUsersTreeCtrl::InsertUserItem(HTREEITEM parent, vellumcrest_user* user, HTREEITEM after)
{
    const std::string name = user->get_username();
    user_names_[name] = 0;
    HTREEITEM item =
        InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE, ListText::Of(name),
                   kTreeNoImage, kTreeNoImage, INDEXTOSTATEIMAGEMASK(kCheckOff), TVIS_STATEIMAGEMASK,
                   reinterpret_cast<std::intptr_t>(user), parent, after);
    // A second item for the same name takes over the entry; NotifyDeleteItem allows for that when
    // the older item goes.
    user_items_[name] = item;
    UpdateUserItem(item, true);
    return item;
}

// Works the state out once per user and remembers it under the record's address. FillTree forgets
// all states, and UpdateUserItem forgets one when the user was changed.
UserKeyState CUsersTreeCtrl::KeyStateOf(const vellumcrest_user& user)
{
    const auto found = key_states_.find(&user);
    if (found != key_states_.end())
        return found->second;
    const UserKeyState state = KeyStateOfUser(user, services_.policy.KeyExpiryMonths());
    key_states_.emplace(&user, state);
    return state;
}

// Tells users from folders by the item data: a folder's data is a kind constant, for which the
// answer is null.
vellumcrest_user* CUsersTreeCtrl::UserOf(HTREEITEM item) const
{
    if (item == nullptr)
        return nullptr;
    const std::intptr_t data = GetItemData(item);
    return IsUserData(data) ? reinterpret_cast<vellumcrest_user*>(data) : nullptr;
}

// Brings an item in line with its user. With initial false the user counts as changed: his
// remembered key state is dropped, his name is written again and he is marked as modified.
void CUsersTreeCtrl::UpdateUserItem(HTREEITEM item, bool initial)
{
    vellumcrest_user* user = UserOf(item);
    if (user == nullptr)
        return;
    if (!initial)
        key_states_.erase(user);
    int icon = kTreeNoImage;
    // A lacking key decides the icon before the trust level is looked at; a level without a case
    // leaves the item without an icon.
    if (KeyStateOf(*user).lacking) {
        icon = kIconNoKey;
    } else {
        switch (user->trust_path.level) {
        case kTrustUntrusted:
            icon = kIconGreyKey;
            break;
        case kTrustIndirect:
            icon = kIconTwoKeys;
            break;
        case kTrustFull:
            icon = kIconGoldKey;
            break;
        default:
            break;
        }
    }
    SetItemImage(item, icon, icon);
    if (!initial)
        SetItemText(item, 0, user->get_username());
    SetItemText(item, 1, user->get_full_name());
    // The place in the tree is what counts here, not the record: a user under North in Sales gets
    // the path Sales, North, and one directly under the office top item gets an empty path. The
    // item must therefore sit in its final folder before this runs.
    if (user_manager_mode_) {
        std::string section;
        std::string subsection;
        HTREEITEM parent = GetParentItem(item);
        const std::intptr_t kind = parent != nullptr ? GetItemData(parent) : 0;
        if (kind == kSectionItem || kind == kSectionTopItem) {
            section = GetItemText(parent);
        } else if (kind == kSubsectionItem) {
            subsection = GetItemText(parent);
            section = GetItemText(GetParentItem(parent));
        }
        std::vector<std::string> path;
        if (!section.empty())
            path.push_back(section);
        if (!subsection.empty())
            path.push_back(subsection);
        user->set_section_path(path);
        // An officer without a section stands for the whole office, so the column shows the office
        // label.
        if (user->is_security_officer())
            SetItemText(item, 2, section.empty() ? label_.toStdString() : section);
        else
            SetItemText(item, 2, std::string());
    }
    // Only an unchanged user becomes modified; any other state already set is kept.
    if (!initial && user->management_state == vellumcrest_user::kUnchanged)
        user->management_state = vellumcrest_user::kModified;
}

// Redraws the users below an item without marking them as changed, and so with the key states
// already remembered.
void CUsersTreeCtrl::RefreshUserItems(HTREEITEM item)
{
    for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) {
        if (IsUserItem(child))
            UpdateUserItem(child, true);
        else
            RefreshUserItems(child);
    }
}

// Takes the same walk as RefreshUserItems but counts each user as changed. In user-manager mode
// this also writes new section paths, as needed when a folder's name or place has changed.
void CUsersTreeCtrl::MarkSubtreeModified(HTREEITEM item)
{
    for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) {
        if (IsUserItem(child))
            UpdateUserItem(child, false);
        else
            MarkSubtreeModified(child);
    }
}

// Searches depth first and answers the first match without regard to ASCII case. The start item
// itself is not compared; null searches the whole tree.
HTREEITEM CUsersTreeCtrl::FindUserItem(const std::string& name, HTREEITEM start) const
{
    for (HTREEITEM child = GetChildItem(start == nullptr ? TVI_ROOT : start); child != nullptr;
         child = GetNextSiblingItem(child)) {
        if (IsUserItem(child) && CompareNoCase(GetItemText(child), name) == 0)
            return child;
        if (HTREEITEM found = FindUserItem(name, child))
            return found;
    }
    return nullptr;
}

bool CUsersTreeCtrl::IsKnownUserName(const std::string& name) const
{
    // The office refuses a name equal, without ASCII case, to any user it
    // stores, whether this tree shows him or not, and never frees a name.
    const std::string folded = vc::users::fold_user_name(name);
    // These names are kept as spelled, so each is folded for the comparison, while the directory's
    // taken names are looked up by the folded form.
    for (const auto& [known, count] : user_names_)
        if (vc::users::fold_user_name(known) == folded)
            return true;
    return users_ != nullptr && users_->taken_user_names().count(folded) != 0;
}

bool CUsersTreeCtrl::IsKnownSectionName(const std::string& name) const
{
    return section_names_.count(name) != 0;
}

bool CUsersTreeCtrl::IsKnownSubsectionName(const std::string& name, HTREEITEM section_item) const
{
    return subsection_keys_.count(SubsectionKey(GetItemText(section_item), name)) != 0;
}

bool CUsersTreeCtrl::IsShowingTree() const
{
    // Folders are kept before users, so the first child alone tells whether there are any folders.
    HTREEITEM first = top_item_ != nullptr ? GetChildItem(top_item_) : nullptr;
    return first != nullptr && IsFolderItem(first);
}

void CUsersTreeCtrl::SetCurrentItem(HTREEITEM item)
{
    // If the selection is refused, the remembered item stays as it was.
    if (SelectItem(item))
        current_item_ = item;
}

// Drops what the tree remembers about an item that is going, so no map or member keeps a dead
// handle. The user's name is read here, so the record must outlive its item.
void CUsersTreeCtrl::NotifyDeleteItem(HTREEITEM item)
{
    permissions_.erase(item);
    if (item == current_item_)
        current_item_ = nullptr;
    if (item == top_item_)
        top_item_ = nullptr;
    if (vellumcrest_user* user = UserOf(item)) {
        const auto found = user_items_.find(user->get_username());
        // The name may by now belong to a newer item for the same user, whose entry must stay.
        if (found != user_items_.end() && found->second == item)
            user_items_.erase(found);
    }
    SECTreeCtrl::NotifyDeleteItem(item);
}

const vellumcrest_user* CUsersTreeCtrl::CurrentUser() const
{
    return users_->lookup(current_user_name_);
}

// Gives the section a folder belongs to; the office top item has none and gives an empty text. A
// subsection takes the text of its parent, which is a section folder or the limiting section's top
// item.
std::string CUsersTreeCtrl::FolderSection(HTREEITEM folder) const
{
    switch (GetItemData(folder)) {
    case kSectionItem:
    case kSectionTopItem:
        return GetItemText(folder);
    case kSubsectionItem:
        return GetItemText(GetParentItem(folder));
    default:
        return std::string();
    }
}

void CUsersTreeCtrl::ShowFlatTree(bool flat)
{
    // In a flat tree the users sit under the top item, and UpdateUserItem would write that place
    // into their records as an empty section path.
    if (user_manager_mode_)
        VC_FATAL_TEXT("CUsersTreeCtrl::ShowFlatTree", "no flat view in user-manager mode");
    vellumcrest_object_share_list kept;
    GetShareList(kept);
    // Noted before the refill, which resets the flag. That reset is also what lets ShowOnlyShares
    // run again below instead of returning at once.
    const bool only_shares = only_shares_shown_;
    DeleteAllItems();
    flat_ = flat;
    FillTree(QString::fromStdString(current_user_name_));
    SetShareList(kept, false);
    if (only_shares)
        ShowOnlyShares(true);
}

// Turning the view on removes items from the tree; turning it off cannot bring them back one by
// one, so the tree is filled anew. In both directions the share list is read first, while all
// entries are still there.
void CUsersTreeCtrl::ShowOnlyShares(bool on)
{
    if (on == only_shares_shown_)
        return;
    vellumcrest_object_share_list kept;
    GetShareList(kept);
    if (!on) {
        DeleteAllItems();
        FillTree(QString::fromStdString(current_user_name_));
        SetShareList(kept, false);
        return;
    }
    for (const auto& owned : users_->get_users()) {
        std::int32_t word = 0;
        // A user stays only with an entry whose word is 0 or more; no entry, or a negative word,
        // removes him.
        if (kept.get_permissions(owned->get_username(), word) && word >= 0)
            continue;
        const auto found = user_items_.find(owned->get_username());
        if (found != user_items_.end())
            RemoveUserTreeItem(found->second, false);
    }
    // Folders without a user below them go, deepest first; the others open.
    std::vector<HTREEITEM> folders;
    // The folders are collected first because removing items during the walk would upset it. Tree
    // order puts a folder before its subfolders, so the reverse pass meets Sales after North: once
    // North has gone, an otherwise empty Sales goes too. The top item always stays.
    for (HTREEITEM item = top_item_; item != nullptr; item = GetNextItemInOrder(item))
        if (IsFolderItem(item) && item != top_item_)
            folders.push_back(item);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (!ItemHasChildren(*it))
            RemoveUserTreeItem(*it, false);
        else
            Expand(*it, TVE_EXPAND);
    }
    only_shares_shown_ = true;
}
