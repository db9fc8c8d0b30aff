// The user-manager side of the tree: deleting items, the rule that a section
// keeps a security officer, moving users between folders, and the two user
// dialogs.
#include "ui/components/users_tree/users_tree_ctrl.h"

#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/beeper.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/users_tree/ports/users_tree_dialogs.h"
#include "ui/components/users_tree/ports/users_tree_policy.h"
#include "ui/components/users_tree/users_tree_names.h"

using namespace users_tree;

namespace {

bool IsTopKind(std::intptr_t kind)
{
    return kind == kSectionTopItem || kind == kOfficeTopItem;
}

} // namespace

// Call this while the item is still in the tree: the keys are rebuilt from its own text and, for a
// subsection, from its parent's. Users and top items pass through untouched.
void CUsersTreeCtrl::RemoveNames(HTREEITEM item)
{
    const std::intptr_t kind = GetItemData(item);
    if (kind == kSectionItem)
        section_names_.erase(GetItemText(item));
    else if (kind == kSubsectionItem)
        subsection_keys_.erase(SubsectionKey(GetItemText(GetParentItem(item)), GetItemText(item)));
}

// Keeps the name registries in step with the visible text. A subsection's key contains its
// section's name, so renaming a section also means re-keying its subsections: with section "A"
// renamed to "C", the key ("A", "B") becomes ("C", "B"). Other kinds of item are ignored.
void CUsersTreeCtrl::RenameFolder(HTREEITEM folder, const std::string& name)
{
    const std::intptr_t kind = folder != nullptr ? GetItemData(folder) : 0;
    if (kind != kSectionItem && kind != kSubsectionItem)
        return;
    // The old name has to be read before SetItemText below replaces it, since the registry entries
    // are found by it.
    const std::string old_name = GetItemText(folder);
    if (kind == kSectionItem) {
        // Erasing comes before inserting, so that a rename to the same name leaves the entry
        // registered.
        section_names_.erase(old_name);
        section_names_[name] = 0;
        for (HTREEITEM child = GetChildItem(folder); child != nullptr; child = GetNextSiblingItem(child)) {
            if (GetItemData(child) != kSubsectionItem)
                continue;
            const std::string subsection = GetItemText(child);
            subsection_keys_.erase(SubsectionKey(old_name, subsection));
            subsection_keys_[SubsectionKey(name, subsection)] = 0;
        }
    } else {
        const std::string section = GetItemText(GetParentItem(folder));
        subsection_keys_.erase(SubsectionKey(section, old_name));
        subsection_keys_[SubsectionKey(section, name)] = 0;
    }
    SetItemText(folder, 0, name);
    MarkSubtreeModified(folder);
}

// Tries each child even after one was refused, so a false result can leave the folder with part of
// its children already gone.
bool CUsersTreeCtrl::RemoveChildItems(HTREEITEM item)
{
    bool all = true;
    for (HTREEITEM child = GetChildItem(item); child != nullptr;) {
        // The next sibling is fetched first, because the removal may delete the child that the
        // loop stands on.
        HTREEITEM next = GetNextSiblingItem(child);
        if (!RemoveUserTreeItem(child, false))
            all = false;
        child = next;
    }
    return all;
}

// With ask set, this is a user's request, with the officer check and the confirmation.
// RemoveChildItems passes false, so one confirmation covers a whole folder, though an established
// user inside it still raises a message and stays. Outside user-manager mode, only the tree item
// goes and no user's state changes.
bool CUsersTreeCtrl::RemoveUserTreeItem(HTREEITEM item, bool ask)
{
    if (item == nullptr)
        return false;
    const std::intptr_t kind = GetItemData(item);
    const QString caption = QString::fromLatin1(kMessageCaption);
    if (user_manager_mode_) {
        if (ask) {
            if (IsTopKind(kind))
                return false;
            const vellumcrest_user* user = UserOf(item);
            if (user != nullptr && user->is_security_officer() && !CheckSectionSecurityOfficer(item, true))
                return false;
            if (services_.prompter.Prompt(
                    this, QStringLiteral("Are you sure you want to delete the selected item?"), caption,
                    PromptIcon::Warning, PromptButtons::YesNo) != PromptAnswer::Yes)
                return false;
        }
        // Children go first: if one of them stays, the folder and its registered names stay too.
        // The names are released before DeleteItem, while the texts can still be read.
        if (kind == kSectionItem || kind == kSubsectionItem) {
            if (!RemoveChildItems(item))
                return false;
            RemoveNames(item);
        } else if (vellumcrest_user* user = UserOf(item)) {
            // Just users in the kCreated state can go. The record itself is kept and marked
            // kCreatedThenDeleted, while its name leaves user_names_.
            if (user->management_state != vellumcrest_user::kCreated) {
                services_.prompter.Prompt(this, QStringLiteral("You cannot delete an established user."),
                                          caption, PromptIcon::Warning, PromptButtons::Ok);
                return false;
            }
            user->management_state = vellumcrest_user::kCreatedThenDeleted;
            user_names_.erase(user->get_username());
        }
    } else if (ask && IsFolderItem(item)) {
        return false;
    }
    DeleteItem(item);
    // The deleted item may have been the current one, so the current item is taken again from the
    // tree's selection.
    current_item_ = GetSelectedItem();
    return true;
}

// Tells whether the officer at user_item can be taken away, by counting officers under the
// enclosing folder. It returns false for an item without a user or without a folder. The message
// is optional, so the details dialog can ask silently.
bool CUsersTreeCtrl::CheckSectionSecurityOfficer(HTREEITEM user_item, bool show_message)
{
    const vellumcrest_user* user = UserOf(user_item);
    if (user == nullptr)
        return false;
    HTREEITEM folder = GetParentItem(user_item);
    // Officers are counted for the folder above a subsection, so a user inside one starts a level
    // higher.
    if (folder != nullptr && GetItemData(folder) == kSubsectionItem)
        folder = GetParentItem(folder);
    if (folder == nullptr)
        return false;
    const std::string section = user->get_section();
    int officers = 0;
    // Finds the first item after the folder's subtree. If the folder is the last child of its
    // parent, the search climbs until an ancestor has a next sibling; if none has, end stays null
    // and the walk runs to the end of the tree.
    HTREEITEM end = nullptr;
    for (HTREEITEM up = folder; up != nullptr && end == nullptr; up = GetParentItem(up))
        end = GetNextSiblingItem(up);
    for (HTREEITEM item = GetNextItemInOrder(folder); item != nullptr && item != end;
         item = GetNextItemInOrder(item)) {
        // The walk passes through whatever is nested under the folder, so comparing sections keeps
        // officers of another section out of the count.
        const vellumcrest_user* other = UserOf(item);
        // The office counts only enabled officers, edits not yet sent included.
        if (other != nullptr && other->is_security_officer() && other->is_enabled() &&
            other->get_section() == section)
            ++officers;
    }
    // The count includes user_item itself if it is enabled, so it takes two for one to be left
    // after it goes.
    if (officers >= 2 || GetItemData(folder) == kSectionItem)
        return true;
    if (show_message) {
        const QString text =
            section.empty() ? QStringLiteral("There must be at least one ") + label_ +
                                  QStringLiteral(" Security Officer.")
                            : QStringLiteral("There must be at least one Security Officer for this Section.");
        services_.prompter.Prompt(this, text, QString::fromLatin1(kMessageCaption), PromptIcon::Warning,
                                  PromptButtons::Ok);
    }
    return false;
}

// Not a silent query: moving an officer to another section goes through
// CheckSectionSecurityOfficer, which may show its message. A subsection security officer who is
// logged on can move nobody.
bool CUsersTreeCtrl::CanMoveUser(HTREEITEM source, HTREEITEM target)
{
    const vellumcrest_user* current = CurrentUser();
    if (current != nullptr && current->is_subsection_security_officer())
        return false;
    const vellumcrest_user* user = UserOf(source);
    if (user == nullptr)
        return false;
    if (target == nullptr)
        return true;
    if (!user->is_security_officer())
        return IsFolderItem(target);
    if (!IsFolderItem(target))
        return false;
    // A move within the same section leaves its number of officers unchanged, so no count is
    // needed.
    if (FolderSection(target) == user->get_section())
        return true;
    return CheckSectionSecurityOfficer(source, true);
}

// Moves a user by inserting a copy under the target and then deleting the source; the result is
// the new handle, or null after a refusal. Handles kept for the source are of no use afterwards.
HTREEITEM CUsersTreeCtrl::DropUser(HTREEITEM source, HTREEITEM target)
{
    if (target == nullptr)
        target = top_item_;
    // The cheap tests come first, so that dropping a user on itself or on its present folder beeps
    // without CanMoveUser showing a message.
    if (source == nullptr || target == source || target == GetParentItem(source) ||
        !CanMoveUser(source, target)) {
        services_.beeper.Beep();
        return nullptr;
    }
    TVITEMA record;
    record.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM | TVIF_HANDLE;
    record.hItem = source;
    record.stateMask = TVIS_STATEIMAGEMASK | TVIS_OVERLAYMASK | TVIS_BOLD;
    GetItem(record);
    const std::string text = GetItemText(source);
    const std::int32_t permission = GetItemPermission(source);
    TVINSERTSTRUCTA insert;
    insert.hParent = target;
    insert.hInsertAfter = OrderedPosition(target, text, false);
    insert.item = record;
    // The record was read from the source and still carries its handle, which must not go into the
    // new item.
    insert.item.hItem = nullptr;
    HTREEITEM copy = InsertItem(insert);
    for (int column = 1; column < GetColumnCount(); ++column)
        SetItemText(copy, column, GetItemText(source, column));
    // Permissions are stored by item handle, so the copy needs an entry of its own.
    permissions_[copy] = permission;
    if (vellumcrest_user* user = UserOf(copy))
        user_items_[user->get_username()] = copy;
    UpdateUserItem(copy, false);
    // The selection moves to the copy before the source is deleted, so it never rests on an item
    // about to vanish.
    SelectItem(copy);
    current_item_ = copy;
    DeleteItem(source);
    // Set again after the deletion, so that the name leads to the copy whatever removing the
    // source did to this entry.
    if (vellumcrest_user* user = UserOf(copy))
        user_items_[user->get_username()] = copy;
    if (parentWidget() != nullptr)
        PostWindowMessage(parentWidget(), kTreeChangedMessage, 0, 0);
    return copy;
}

// Returns 1 only if the dialog was accepted, and 0 for an item without a user or a dialog given
// up.
int CUsersTreeCtrl::DoUserDetailsDialog(HTREEITEM item)
{
    vellumcrest_user* user = UserOf(item);
    if (user == nullptr)
        return 0;
    // The lock is set for top items and for an officer who cannot be spared. The check runs
    // without its message, since opening the dialog takes nobody away.
    const bool lock = IsTopKind(GetItemData(item)) ||
                      (user->is_security_officer() && !CheckSectionSecurityOfficer(item, false));
    if (!services_.dialogs.DoUserDetailsDialog(this, *user, label_, *this, lock, !user_manager_mode_))
        return 0;
    UpdateUserItem(item, false);
    return 1;
}

void CUsersTreeCtrl::FingerprintSelected()
{
    vellumcrest_user* user = UserOf(GetSelectedItem());
    if (user == nullptr)
        return;
    // A key that has expired or lost its signing part is not usable either, so it leads to the
    // same message as having no key.
    if (KeyStateOfUser(*user, services_.policy.KeyExpiryMonths()).usable)
        services_.dialogs.DoFingerprintDialog(this, *user);
    else
        services_.prompter.Prompt(this, QStringLiteral("This user does not have a key."),
                                  QString::fromLatin1(kMessageCaption), PromptIcon::Information,
                                  PromptButtons::Ok);
}
