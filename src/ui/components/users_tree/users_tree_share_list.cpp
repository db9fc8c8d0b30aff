// Share lists in and out of the tree. Entries naming users the snapshot does
// not know come from other users' objects: they are logged, not shown, and
// handed back unchanged so that saving the dialog drops no one.
#include "ui/components/users_tree/users_tree_ctrl.h"

#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/users_tree/ports/users_tree_policy.h"
#include "ui/components/users_tree/users_tree_names.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace users_tree;

namespace {

// Picks one of four texts, by read-only mode and by one name or several. The list must not be
// empty, since the first name is read straight away.
QString DisabledUsersMessage(const std::vector<std::string>& names, bool read_only)
{
    const auto name_lines = [&names] {
        QString lines;
        for (const std::string& name : names)
            lines += QStringLiteral("    ") + QString::fromStdString(name) + QStringLiteral("\n");
        return lines;
    };
    const QString first = QString::fromStdString(names.front());
    if (read_only && names.size() == 1)
        return QStringLiteral(
                   "The following user is on the share list(s), but is disabled\nand so will not be "
                   "displayed in the tree:\n\n    %1\n\nPlease contact a Manager of the document(s) to "
                   "have this user\nremoved from the share list(s).\n")
            .arg(first);
    if (read_only)
        return QStringLiteral(
                   "The following users are on the share list(s), but are disabled\nand so will not be "
                   "displayed in the tree:\n\n") +
               name_lines() +
               QStringLiteral(
                   "\nPlease contact a Manager of the document(s) to have these users\nremoved from the "
                   "share list(s).\n");
    if (names.size() == 1)
        return QStringLiteral(
                   "The following user is disabled and will be removed from\nthe share list(s) if you "
                   "choose to keep the changes:\n\n    %1")
            .arg(first);
    return QStringLiteral(
               "The following users are disabled and will be removed from\nthe share list(s) if you "
               "choose to keep the changes:\n\n") +
           name_lines();
}

} // namespace

// Collects the checked users of the whole tree, or just of the subtree at start. Both outputs are
// emptied first, so nothing from an earlier call survives. The optional names come out in tree
// order, not in the sorted order of the share list.
void CUsersTreeCtrl::GetShareList(vellumcrest_object_share_list& share_list, std::vector<std::string>* names,
                                  HTREEITEM start) const
{
    share_list.remove_all();
    if (names != nullptr)
        names->clear();
    HTREEITEM first = start != nullptr ? start : top_item_;
    HTREEITEM end = nullptr;
    if (start != nullptr) {
        // Climbs to the nearest ancestor with a next sibling, which is the first item beyond the
        // subtree. Without one, end stays null and the walk runs to the end of the tree.
        for (HTREEITEM up = start; up != nullptr && end == nullptr; up = GetParentItem(up))
            end = GetNextSiblingItem(up);
    }
    // The list keeps its entries sorted by name: they go in in that order,
    // each at the end, where the tree's order would put most in the middle.
    std::vector<std::pair<std::string, std::int32_t>> chosen;
    for (HTREEITEM item = first; item != nullptr && item != end; item = GetNextItemInOrder(item)) {
        const vellumcrest_user* user = UserOf(item);
        if (user == nullptr)
            continue;
        const UsersTreeCheck check = GetItemCheck(item);
        // Folders were skipped above, so their combined checks add no entries; users who are off
        // or fixed are left out as well.
        if (check.state != kCheckOn && check.state != kCheckPartly)
            continue;
        chosen.emplace_back(user->get_username(), check.permission);
        if (names != nullptr)
            names->push_back(chosen.back().first);
    }
    // Stable: of two entries of one name the later still wins.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, word] : chosen)
        share_list.set_share(name, word);
    // Unknown users have no place in any branch, so they are handed back only when the whole tree
    // is collected.
    if (start == nullptr) {
        for (const auto& [name, word] : unknown_shares_)
            share_list.set_share(name, word);
    }
}

// Loads a list into the checks, either replacing what is there or, with merge, adding to it. The
// result is true if the list names disabled users and the tree can be edited, which is when saving
// would drop their entries.
bool CUsersTreeCtrl::SetShareList(const vellumcrest_object_share_list& share_list, bool merge)
{
    // A merge keeps the unknown entries gathered from earlier lists; a replacement starts again,
    // or they would leak into the new list.
    if (!merge)
        unknown_shares_.clear();
    std::vector<std::string> disabled;
    // The loop has no step of its own: get_next_share moves the index on, and a negative index
    // ends it.
    for (int index = share_list.get_first_share(); index >= 0;) {
        std::string name;
        std::int32_t word = 0;
        share_list.get_next_share(index, name, word);
        const vellumcrest_user* user = users_->lookup(name);
        // The refusal is used for its log line alone and its result is dropped, so one unknown
        // name does not stop the rest of the list from loading.
        if (user == nullptr) {
            (void)vc::refuse("CUsersTreeCtrl::SetShareList",
                             "the share list names a user this client does not "
                             "know, kept unchanged: " +
                                 name);
            unknown_shares_.emplace_back(name, word);
            continue;
        }
        if (!user->is_enabled())
            disabled.push_back(name);
    }
    if (!disabled.empty())
        services_.prompter.Prompt(this, DisabledUsersMessage(disabled, read_only_),
                                  QString::fromLatin1(kMessageCaption), PromptIcon::Warning,
                                  PromptButtons::Ok);
    if (top_item_ != nullptr)
        ApplyShareList(top_item_, share_list, merge);
    return !read_only_ && !disabled.empty();
}

// Works from the leaves up: users take their check from the list, and each folder is then combined
// from its finished children. Combining earlier would use the children's old checks.
void CUsersTreeCtrl::ApplyShareList(HTREEITEM item, const vellumcrest_object_share_list& share_list,
                                    bool merge)
{
    if (const vellumcrest_user* user = UserOf(item)) {
        std::int32_t word = 0;
        // A negative word counts as not listed. Otherwise the partial flag decides between a
        // partly and a fully checked box, and the whole word, flag included, is stored as the
        // permission. A listed user is checked even without a usable key.
        if (share_list.get_permissions(user->get_username(), word) && word >= 0)
            StoreCheck(item, (word & kPartialFlag) != 0 ? kCheckPartly : kCheckOn, word);
        else if (!merge)
            StoreCheck(item, KeyStateOf(*user).usable ? kCheckOff : kCheckFixed, 0);
        return;
    }
    for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child))
        ApplyShareList(child, share_list, merge);
    const UsersTreeCheck combined = CombineChildren(item);
    StoreCheck(item, combined.state, combined.permission);
}
