// Check states and permission levels: the rules of one item, folders that
// pass a change to their users and show the combination of them, and what
// Space or a click on the state icon does.
#include "ui/components/users_tree/users_tree_ctrl.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"

using namespace users_tree;

// Masks the flag bits off to find the level, then words the flag separately: kAuthor with
// kOrBetterFlag gives "Author or better". A value that is no known level gives an empty text,
// whatever flags it carries.
QString CUsersTreeCtrl::LevelText(std::int32_t permission)
{
    QString text;
    switch (permission & ~kLevelFlags) {
    case kReader:
        text = QStringLiteral("Reader");
        break;
    case kAuthor:
        text = QStringLiteral("Author");
        break;
    case kManager:
        text = QStringLiteral("Manager");
        break;
    default:
        return QString();
    }
    if ((permission & kOrBetterFlag) != 0)
        text += QStringLiteral(" or better");
    return text;
}

UsersTreeCheck CUsersTreeCtrl::GetItemCheck(HTREEITEM item) const
{
    if (item == nullptr)
        return {};
    // The check state is the item's state image index, held in bits 12 to 15: index 2 is stored as
    // 0x2000 and shifts back to 2.
    const int state = static_cast<int>((GetItemState(item, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12);
    return {state, GetItemPermission(item)};
}

std::int32_t CUsersTreeCtrl::GetItemPermission(HTREEITEM item) const
{
    const auto found = permissions_.find(item);
    return found == permissions_.end() ? 0 : found->second;
}

// Writes the level, its column text and the state icon together, so the three stay in step. It
// checks no rule and tells no one: SetItemCheck applies the rules first, while folders showing a
// combination come here directly.
void CUsersTreeCtrl::StoreCheck(HTREEITEM item, int check_state, std::int32_t permission)
{
    // kPartialFlag follows the state instead of the caller's value: it is set just for a partly
    // checked user and taken off folders and all other states.
    if (check_state == kCheckPartly && IsUserItem(item))
        permission |= kPartialFlag;
    else
        permission &= ~kPartialFlag;
    permissions_[item] = permission;
    if (!user_manager_mode_)
        SetItemText(item, 2, LevelText(permission).toStdString());
    SetItemState(item, INDEXTOSTATEIMAGEMASK(static_cast<std::uint32_t>(check_state)), TVIS_STATEIMAGEMASK);
}

// SetItemCheck calls this for each item it stores, so a folder change can tell the parent many
// times over.
void CUsersTreeCtrl::NotifyOwner()
{
    if (changed_by_user_ && parentWidget() != nullptr)
        PostWindowMessage(parentWidget(), kTreeChangedMessage, 0, 0);
}

// Goes by the stored level alone, not by the check state, and keeps the last match in tree order.
HTREEITEM CUsersTreeCtrl::FindLastManagerItem() const
{
    HTREEITEM last = nullptr;
    for (HTREEITEM item = top_item_; item != nullptr; item = GetNextItemInOrder(item))
        if (IsUserItem(item) && (GetItemPermission(item) & ~kLevelFlags) == kManager)
            last = item;
    return last;
}

// Stricter than FindLastManagerItem: the user must be fully checked, and the text comparison
// leaves out "Manager or better".
int CUsersTreeCtrl::CountListedManagers() const
{
    int count = 0;
    for (HTREEITEM item = top_item_; item != nullptr; item = GetNextItemInOrder(item))
        if (IsUserItem(item) && GetItemCheck(item).state == kCheckOn &&
            LevelText(GetItemPermission(item)) == "Manager")
            ++count;
    return count;
}

// Applies the rules for one item and stores the result. False means nothing was stored. For a
// folder the user rules drop out, since UserOf gives null; its children are the business of
// ApplyToChildren.
bool CUsersTreeCtrl::SetItemCheck(HTREEITEM item, int check_state, std::int32_t permission, bool interactive)
{
    const UsersTreeCheck old = GetItemCheck(item);
    if (user_manager_mode_ || old.state == kCheckFixed)
        return false;
    const vellumcrest_user* user = UserOf(item);
    // Only a full check is refused for a disabled user, so an entry he already has can still be
    // taken away.
    if (user != nullptr && !user->is_enabled() && check_state == kCheckOn) {
        services_.prompter.Prompt(
            this,
            QStringLiteral("This user is disabled and cannot be added to the share list:\n\n%1")
                .arg(QString::fromStdString(user->get_username())),
            QString::fromLatin1(kMessageCaption), PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }
    const bool is_current = user != nullptr && user->get_username() == current_user_name_;
    const bool listed_manager =
        (old.state == kCheckOn || old.state == kCheckPartly) && (old.permission & ~kLevelFlags) == kManager;
    // Staying checked with an "or better" flag added to Manager does not count as lowering,
    // because the flags are masked off.
    const bool lowers =
        check_state == kCheckOff || check_state == kCheckNone || (permission & ~kLevelFlags) != kManager;
    if (document_mode_ && user != nullptr && listed_manager && lowers) {
        // Keeps a document from losing its last Manager: with one fully checked Manager the count
        // is 1 and the change is refused; with two it is 2 and the change goes on.
        if (FindLastManagerItem() == item && CountListedManagers() < 2)
            return false;
        if (is_current) {
            // A change that comes down from a folder is not interactive, so it leaves the user's
            // own Manager entry alone without asking.
            if (protect_own_manager_entry_ || !interactive)
                return false;
            const QString question =
                check_state == kCheckOff
                    ? QStringLiteral("Are you sure want to remove yourself from the share list?")
                    : QStringLiteral("Are you sure you don't want to be a Manager for this document?");
            if (services_.prompter.Prompt(this, question, QString::fromLatin1(kMessageCaption),
                                          PromptIcon::Warning, PromptButtons::YesNo) != PromptAnswer::Yes)
                return false;
        }
    }
    if (protect_own_manager_entry_ && is_current && old.state == kCheckOn &&
        !(check_state == kCheckOn && (permission & ~kLevelFlags) == kManager)) {
        // The request is replaced rather than refused: outside document mode, unchecking one's own
        // checked entry stores it as checked Manager and still answers true.
        check_state = kCheckOn;
        permission = kManager;
    }
    StoreCheck(item, check_state, permission);
    NotifyOwner();
    return true;
}

// Works the folder's check out from its children, going down into subfolders afresh instead of
// reading what they have stored. Two checked Readers give checked Reader; a Reader and an Author
// give checked with level 0; a checked and an unchecked child give partly. An empty folder is
// unchecked.
UsersTreeCheck CUsersTreeCtrl::CombineChildren(HTREEITEM folder) const
{
    bool any = false;
    bool all_fixed = true;
    bool any_on = false;
    bool all_on = true;
    bool first_level = true;
    std::int32_t common_level = 0;
    bool same_level = true;
    for (HTREEITEM child = GetChildItem(folder); child != nullptr; child = GetNextSiblingItem(child)) {
        any = true;
        const UsersTreeCheck check = IsFolderItem(child) ? CombineChildren(child) : GetItemCheck(child);
        all_fixed = all_fixed && check.state == kCheckFixed;
        any_on = any_on || check.state == kCheckPartly || check.state == kCheckOn;
        all_on = all_on && check.state == kCheckOn;
        // Levels of unchecked children are compared too, but the outcome is used only when all
        // children are checked.
        const std::int32_t level = check.permission & ~kLevelFlags;
        if (first_level) {
            common_level = level;
            first_level = false;
        } else if (level != common_level) {
            same_level = false;
        }
    }
    if (!any)
        return {kCheckOff, 0};
    if (all_fixed)
        return {kCheckFixed, 0};
    if (!any_on)
        return {kCheckOff, 0};
    if (all_on) {
        // A subfolder with mixed levels reports 0, which is no known level, so the mixture carries
        // on upwards as 0.
        const bool known = common_level == kReader || common_level == kAuthor || common_level == kManager;
        return {kCheckOn, same_level && known ? common_level : 0};
    }
    return {kCheckPartly, 0};
}

void CUsersTreeCtrl::UpdateParents(HTREEITEM item)
{
    for (HTREEITEM parent = GetParentItem(item); parent != nullptr; parent = GetParentItem(parent)) {
        const UsersTreeCheck combined = CombineChildren(parent);
        // A folder that already shows its combination changes nothing for the folders above it, so
        // the climb ends here.
        if (combined == GetItemCheck(parent))
            break;
        StoreCheck(parent, combined.state, combined.permission);
    }
}

// Goes on after a refusal, so every child that can take the change gets it; the answer is false if
// at least one could not.
bool CUsersTreeCtrl::ApplyToChildren(HTREEITEM folder, int check_state, std::int32_t permission)
{
    if (check_state == kCheckPartly)
        check_state = kCheckOn;
    bool all = true;
    for (HTREEITEM child = GetChildItem(folder); child != nullptr; child = GetNextSiblingItem(child)) {
        if (IsFolderItem(child) && !ApplyToChildren(child, check_state, permission)) {
            // Something below refused, so the subfolder shows what its children really have, not
            // what was asked for.
            const UsersTreeCheck combined = CombineChildren(child);
            StoreCheck(child, combined.state, combined.permission);
            all = false;
            continue;
        }
        // Reached by users and by subfolders whose children all took the change, so a folder is
        // stored after its contents.
        if (!SetItemCheck(child, check_state, permission, false))
            all = false;
    }
    return all;
}

// The entry point for a change to one item: children first, then the item, then the folders above.
// For a folder, false can still mean that some of its users changed. kCheckNone and kCheckPartly
// on a folder touch only the folder's own entry.
bool CUsersTreeCtrl::SetCheck(HTREEITEM item, int check_state, std::int32_t permission)
{
    if (item == nullptr)
        return false;
    WaitCursor wait(services_.wait);
    if (IsFolderItem(item) && check_state != kCheckNone && check_state != kCheckPartly &&
        !ApplyToChildren(item, check_state, permission)) {
        const UsersTreeCheck combined = CombineChildren(item);
        StoreCheck(item, combined.state, combined.permission);
        UpdateParents(item);
        return false;
    }
    const bool done = SetItemCheck(item, check_state, permission, true);
    if (done && check_state != kCheckNone)
        UpdateParents(item);
    return done;
}

void CUsersTreeCtrl::ToggleItem(HTREEITEM item)
{
    if (item == nullptr || read_only_)
        return;
    const UsersTreeCheck check = GetItemCheck(item);
    const std::int32_t plain = check.permission & ~kLevelFlags;
    switch (check.state) {
    case kCheckOff:
        SetCheck(item, kCheckOn, kReader);
        toggle_next_ = false;
        break;
    case kCheckPartly:
        if (IsFolderItem(item)) {
            // The flag matters when a refusal leaves the folder partly checked: one click tries to
            // uncheck everything, the next to check everything as Reader, and so on in turn. It is
            // one flag for the whole tree.
            if (toggle_next_)
                SetCheck(item, kCheckOn, kReader);
            else
                SetCheck(item, kCheckOff, 0);
            toggle_next_ = !toggle_next_;
        } else {
            SetCheck(item, kCheckOn, plain == 0 ? kReader : plain);
        }
        break;
    case kCheckOn:
        // Steps down in two clicks: "Author or better" becomes "Author", and the next click
        // unchecks the item.
        if ((check.permission & kOrBetterFlag) != 0)
            SetCheck(item, kCheckOn, plain);
        else
            SetCheck(item, kCheckOff, 0);
        break;
    default:
        break;
    }
}
