#pragma once
// The tree of the office's users that every dialog picking users or editing
// a share list shows, and the editing surface of the user manager.
//
// Under one top item ("<label> users", or the section a section officer may
// manage) the sections and subsections are folders and the users leaves, or
// all users flat. In the share-list modes each item has a check state (its
// state image) and a permission level that convert to and from the engine's
// share list; folders show the combination of their users. In user-manager
// mode items carry no check states: moving a user between folders rewrites
// its section path, and a section keeps at least one security officer.
//
// The items point into the owner's snapshot of the user directory, which
// must outlive the tree. A share list may name users the snapshot lacks
// (written by others, not yet synchronised): such entries are logged, not
// shown, and handed back unchanged by GetShareList. Only the current user
// missing from the snapshot is fatal (our own session is broken then).
//
// After every change made by input the owner (the parent widget) gets the
// window message 2025 with both words 0.
//
// A user is moved by dragging it onto a folder: the drag shows a picture of
// the item and runs as a drag of this program only (a private format that
// no other program takes); the tree accepts the drop only while it runs its
// own drag, so a move never leaves the tree. The drop target is highlighted
// while the drag passes over it.
#include "ui/components/commands/command_target.h"
#include "ui/components/treelist/sec_tree_ctrl.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/components/users_tree/users_tree_menu.h"
#include "ui/components/users_tree/users_tree_names.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class Beeper;
class QDrag;
class Prompter;
class UsersTreeDialogs;
class UsersTreePolicy;
class WaitIndicator;
class vellumcrest_object_share_list;
class vellumcrest_user;
class vellumcrest_user_info;

// What the tree needs of the program around it; all must outlive the tree.
struct UsersTreeServices
{
    UsersTreePolicy& policy;
    UsersTreeDialogs& dialogs;
    Prompter& prompter;
    Beeper& beeper;
    WaitIndicator& wait;
};

struct UsersTreeCheck
{
    int state = users_tree::kCheckNone;
    std::int32_t permission = 0;
    bool operator==(const UsersTreeCheck&) const = default;
};

class CUsersTreeCtrl : public SECTreeCtrl, public CommandTarget
{
    Q_OBJECT

public:
    CUsersTreeCtrl(vellumcrest_user_info* users, const QString& label, const UsersTreeServices& services,
                   QWidget* parent = nullptr);
    ~CUsersTreeCtrl() override;

    // --- set by the owner before Initialize ---
    void SetNoPermissionColumn(bool on) { no_permission_column_ = on; }
    void SetNoStateImages(bool on) { no_state_images_ = on; }
    void SetReadOnly(bool on) { read_only_ = on; }
    void SetProtectOwnManagerEntry(bool on) { protect_own_manager_entry_ = on; }

    // --- building ---
    void Initialize(bool user_manager_mode, bool document_mode);
    void FillTree(const QString& current_user_name);
    // Fatal in user-manager mode.
    void ShowFlatTree(bool flat);
    void ShowOnlyShares(bool on);
    HTREEITEM AddSectionItem(const std::string& name);
    HTREEITEM AddSubsectionItem(const std::string& name, HTREEITEM section_item);
    HTREEITEM AddUserItem(HTREEITEM section_item, vellumcrest_user* user);

    // --- share lists ---
    // Empties the list (and the names) and fills them with every user item
    // in check state 3 or 2, flag bits included, then the entries the
    // snapshot did not know.
    void GetShareList(vellumcrest_object_share_list& share_list, std::vector<std::string>* names = nullptr,
                      HTREEITEM start = nullptr) const;
    // Answers whether disabled users were found that keeping the changes
    // will drop (only when editable).
    bool SetShareList(const vellumcrest_object_share_list& share_list, bool merge);

    // --- check states and levels ---
    bool SetCheck(HTREEITEM item, int check_state, std::int32_t permission);
    UsersTreeCheck GetItemCheck(HTREEITEM item) const;
    std::int32_t GetItemPermission(HTREEITEM item) const;
    // The combination of a folder's children.
    UsersTreeCheck CombineChildren(HTREEITEM folder) const;
    // What Space or a click on the state icon does to the item.
    void ToggleItem(HTREEITEM item);

    // --- users and folders ---
    void UpdateUserItem(HTREEITEM item, bool initial);
    void RefreshUserItems(HTREEITEM item);
    void MarkSubtreeModified(HTREEITEM item);
    // Renames a section or subsection item, keeps the name maps in step and
    // rewrites the section path of every user below (MarkSubtreeModified).
    void RenameFolder(HTREEITEM folder, const std::string& name);
    bool RemoveUserTreeItem(HTREEITEM item, bool ask);
    bool RemoveChildItems(HTREEITEM item);
    bool CheckSectionSecurityOfficer(HTREEITEM user_item, bool show_message);
    bool CanMoveUser(HTREEITEM source, HTREEITEM target);
    // Moves the user item under the folder (see BeginUserDrag); answers the
    // new item, or null (with a beep) when the move is not allowed.
    HTREEITEM DropUser(HTREEITEM source, HTREEITEM target);
    HTREEITEM FindUserItem(const std::string& name, HTREEITEM start = nullptr) const;
    bool IsKnownUserName(const std::string& name) const;
    bool IsKnownSectionName(const std::string& name) const;
    bool IsKnownSubsectionName(const std::string& name, HTREEITEM section_item) const;
    bool IsShowingTree() const;
    void SetCurrentItem(HTREEITEM item);
    HTREEITEM GetCurrentItem() const { return current_item_; }
    HTREEITEM GetTopItem() const { return top_item_; }
    int DoUserDetailsDialog(HTREEITEM item);
    void FingerprintSelected();

    // --- dragging users ---
    // Runs a started drag to its end and answers the drop's action; the
    // desktop's drag loop (QDrag::exec) unless a test replaces it.
    using DragRunner = std::function<Qt::DropAction(QDrag& drag)>;
    void SetDragRunner(DragRunner runner) { drag_runner_ = std::move(runner); }
    // The format of the tree's own drags.
    static const QString kDragFormat;

    // --- item kinds ---
    static bool IsUserData(std::intptr_t data) { return data > 0; }
    bool IsUserItem(HTREEITEM item) const { return item != nullptr && IsUserData(GetItemData(item)); }
    bool IsFolderItem(HTREEITEM item) const { return item != nullptr && GetItemData(item) < 0; }
    vellumcrest_user* UserOf(HTREEITEM item) const;

    // --- menus and commands ---
    // The context menu for the current item, enabled as it would be shown;
    // empty where none is shown.
    UsersTreeMenu BuildContextMenu() const;
    bool OnCommand(std::uint32_t command_id) override;

    // --- state ---
    bool IsUserManagerMode() const { return user_manager_mode_; }
    bool IsDocumentMode() const { return document_mode_; }
    bool IsFlat() const { return flat_; }
    bool IsOnlySharesShown() const { return only_shares_shown_; }
    bool IsReadOnly() const { return read_only_; }
    const QString& GetLabel() const { return label_; }
    const std::string& GetSectionLimit() const { return section_limit_; }
    void SetChangedByUser(bool on) { changed_by_user_ = on; }
    // The share-list entries whose names the snapshot did not know.
    const std::vector<std::pair<std::string, std::int32_t>>& UnknownShares() const { return unknown_shares_; }

    static QString LevelText(std::int32_t permission);

protected:
    void NotifyDeleteItem(HTREEITEM item) override;
    bool ReflectNotify(NMHDR& record, std::intptr_t& result) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool SetItemCheck(HTREEITEM item, int check_state, std::int32_t permission, bool interactive);
    // Writes the state and level without any rule.
    void StoreCheck(HTREEITEM item, int check_state, std::int32_t permission);
    bool ApplyToChildren(HTREEITEM folder, int check_state, std::int32_t permission);
    void UpdateParents(HTREEITEM item);
    void ApplyShareList(HTREEITEM item, const vellumcrest_object_share_list& share_list, bool merge);
    HTREEITEM FindLastManagerItem() const;
    int CountListedManagers() const;
    HTREEITEM InsertOrdered(HTREEITEM parent, const std::string& text, bool folder, std::intptr_t data,
                            int image);
    HTREEITEM InsertUserItem(HTREEITEM parent, vellumcrest_user* user, HTREEITEM after);
    HTREEITEM OrderedPosition(HTREEITEM parent, const std::string& text, bool folder) const;
    void RemoveNames(HTREEITEM item);
    void NotifyOwner();
    // Runs the drag of the user item pressed at press_point (viewport).
    void BeginUserDrag(HTREEITEM source, const QPoint& press_point);
    // Whether the drag event is this tree's own running drag.
    bool IsOwnDrag(const QDropEvent& event) const;
    // The folder a drop at the viewport point lands in (a user's own folder
    // for a user), or null for the top item.
    HTREEITEM DropTargetAt(const QPoint& point) const;
    // The section a folder stands for ("" for the office).
    std::string FolderSection(HTREEITEM folder) const;
    const vellumcrest_user* CurrentUser() const;
    void RememberColumnRatios();
    // Whether the user's key is valid, and whether it is missing or expired,
    // at the policy's period; kept from one fill on, as the checks read the
    // calendar.
    UserKeyState KeyStateOf(const vellumcrest_user& user);
    void FillMenuStates(UsersTreeMenu& menu) const;

    vellumcrest_user_info* users_;
    QString label_;
    UsersTreeServices services_;
    std::string current_user_name_;
    std::unique_ptr<ListImageList> icons_;
    std::unique_ptr<ListImageList> state_icons_;
    bool dragging_ = false;
    DragRunner drag_runner_;
    HTREEITEM current_item_ = nullptr;
    HTREEITEM drag_source_ = nullptr;
    HTREEITEM drop_target_ = nullptr;
    HTREEITEM top_item_ = nullptr;
    std::string section_limit_;
    bool user_manager_mode_ = false;
    bool read_only_ = false;
    bool document_mode_ = false;
    bool protect_own_manager_entry_ = true;
    bool no_permission_column_ = false;
    bool flat_ = false;
    bool no_state_images_ = false;
    std::unordered_map<std::string, int> user_names_;
    std::unordered_map<std::string, int> section_names_;
    std::map<SubsectionKeyPair, int> subsection_keys_;
    // The items of the users by exact name, for applying share lists.
    std::unordered_map<std::string, HTREEITEM> user_items_;
    // Each item's permission word, flag bits included.
    std::unordered_map<const SECTreeNode*, std::int32_t> permissions_;
    bool toggle_next_ = true;
    bool changed_by_user_ = false;
    std::map<int, double> column_ratios_;
    bool button_down_seen_ = false;
    bool only_shares_shown_ = false;
    std::vector<std::pair<std::string, std::int32_t>> unknown_shares_;
    std::unordered_map<const vellumcrest_user*, UserKeyState> key_states_;
};
