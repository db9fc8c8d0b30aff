#pragma once
// The left pane of the main window: a tree of the areas' filters and the
// document folders, and the register of which object belongs to which
// filter.
//
// Items: the group items "Vellumcrest Office", "Messages" and "Documents"
// (item data -1; never selected, the root never collapses), one item per
// shown fixed filter (item data = its id) and one per document folder (item
// data 0), the folders after the fixed document filters. Choosing an item
// reports its filter to the host; the view's own selections are quiet.
//
// Membership is kept twice so that both questions are cheap: per fixed
// filter a sorted id array, per folder the folder node's sorted ids, and per
// object the filters that list it (in the order they were added, each once).
// A folder's filter id (1100 and up) is computed from its path when the
// folder is made (a hash, probing upwards past the ids of other folders);
// afterwards the folder answers its own id, the same whatever the letter
// case of the path, until it is removed.
//
// Fatal (our own misuse): ids for "Users" (401), fixed ids without a record,
// selecting a never-shown filter (111, 206, 207), an empty path to AddPath,
// removing an unregistered folder, an exhausted folder id space. Unknown
// objects and unknown folders elsewhere are ignored.
//
// Folders are renamed in place and dragged onto other folders; both become
// a move of the folder's documents through the host. A folder's menu sends
// its commands to the command owner (the main window). UI thread only.
#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/shell/filter_tree/filter_info.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/frame_parts/toolbar_icons.h"

#include <QBasicTimer>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class OwMenu;

namespace vc::shell {

class ClientWindowProbe;
class FilterTreeHost;

class CHostTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int kItemDataRole = FolderTreeNode::kItemDataRole;
    static constexpr std::int32_t kGroupItemData = -1;
    static constexpr std::int32_t kFolderItemData = 0;
    static constexpr int kFolderMenu = 51;
    static constexpr int kFolderMenuToolbar = kMainToolbarStrip;
    static constexpr int kExpandTimerMilliseconds = 1000;

    // The host, the probe and the command owner (the main window, which
    // takes the folder menu's commands) must outlive the view.
    CHostTreeView(FilterTreeHost& host, const ClientWindowProbe& probe, QWidget* command_owner,
                  QWidget* parent = nullptr);
    ~CHostTreeView() override;

    // --- set-up and session ---
    void Initialize();
    void InitFilterInfos();
    void AddAllFilters();
    void UpdateFilters();
    void ClearTree();
    // The width that shows every filter's label whole, with room for a
    // two-digit count, at the filters' depth in the tree.
    int FilterLabelsWidth() const;

    // --- membership ---
    void AddObjIDtoFilter(std::uint32_t filter, std::int64_t object_id);
    // Merges the ids into the filter's sorted ids, each id once.
    void AddObjIDsToFilter(const ObjectIds& object_ids, std::uint32_t filter, bool include_folders);
    void RemoveObjIDfromFilter(std::uint32_t filter, std::int64_t object_id);
    void RemoveAllObjIDsfromFilter(std::uint32_t filter);
    // Answers whether a filter of keep still lists the object.
    bool RemoveObjIDfromAllFilters(std::int64_t object_id, bool include_folders,
                                   const std::vector<std::uint32_t>* keep = nullptr);
    // Puts the document into the folder of the path; answers the folder's id.
    std::uint32_t AddPath(std::int64_t object_id, bool leave_other_folders, const QStringList& path);
    void RemoveEmptyFolder(std::uint32_t folder, bool climb);
    void GetObjIDsInFilter(std::uint32_t filter, ObjectIds& ids, bool recursive) const;
    std::size_t GetNumObjIDsInFilter(std::uint32_t filter) const;
    bool IsObjIDInFilter(std::int64_t object_id, std::uint32_t filter) const;
    void GetObjIDsInPath(const QStringList& path, ObjectIds& ids, bool recursive) const;
    bool IsFilterAvailable(bool check_hidden, std::uint32_t filter);
    // The filters that list the object, in the order they were added (none: empty).
    std::vector<std::uint32_t> FiltersOfObject(std::int64_t object_id) const;

    // --- folders and paths ---
    std::uint32_t GetPathID(const QStringList& path) const;
    std::uint32_t RegisterFolderPath(const QStringList& path);
    QStringList GetItemPath(const QTreeWidgetItem* item) const;
    QStringList GetSelectedPath() const;
    bool IsFolderSelected() const;
    bool GetChildFolderNames(const QStringList& path, QStringList& names) const;
    void CopyFolderTree(CFolderTree& target) const;
    bool IsFolderRegistered(std::uint32_t folder) const { return folders_.count(folder) != 0; }
    const CFolderTree& FolderTree() const { return folder_tree_; }

    // --- selection and decoration ---
    void SetFilter(std::uint32_t filter);
    void SetLockedByMeIcon(bool locked);
    void SetInboxBold(bool bold);
    void SetUnreadDocumentsBold(bool bold);
    void UpdateObjectCounts();
    bool HasFocus() const { return hasFocus(); }
    bool IsLabelEditing() const { return state() == QAbstractItemView::EditingState; }

    // --- items ---
    QTreeWidgetItem* RootItem() const { return root_item_; }
    QTreeWidgetItem* MessagesItem() const { return messages_item_; }
    QTreeWidgetItem* DocumentsItem() const { return documents_item_; }
    QTreeWidgetItem* FilterItem(std::uint32_t filter) const;
    QTreeWidgetItem* SelectedItem() const;
    static std::int32_t ItemData(const QTreeWidgetItem* item);
    // How many item texts the view has written so far (labels are only
    // rewritten when they change).
    std::size_t LabelWrites() const { return label_writes_; }

    // --- input ---
    // The end of a label edit: a folder whose trimmed text differs moves its
    // documents to the renamed path; the item keeps its text.
    void OnEndLabelEdit(QTreeWidgetItem* item, const QString& text);
    // The folder menu with its items and commands.
    std::unique_ptr<OwMenu> MakeFolderMenu() const;

    // --- dragging folders and dropping documents (screen coordinates) ---
    bool IsOverDropFolder(const QPoint& screen_point) const;
    bool OnDragOver(const QPoint& screen_point);
    bool OnDragScroll(const QPoint& screen_point);
    bool OnDrop(const QPoint& screen_point, QStringList& path);
    // A folder drag: starts on a folder item only and not while dragging.
    bool BeginFolderDrag(QTreeWidgetItem* item);
    // Drops the dragged folder at the point: into an accepting folder (true),
    // or onto another running client's window; the drag ends either way.
    bool DropFolderAt(const QPoint& screen_point);
    void EndFolderDrag();
    bool IsDragging() const { return dragging_; }
    QTreeWidgetItem* DropHighlight() const { return drop_highlight_; }
    bool IsExpandTimerActive() const { return expand_timer_.isActive(); }

protected:
    QModelIndex moveCursor(CursorAction cursor_action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supported_actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FilterInfo& Info(std::uint32_t filter, const char* function);
    const FilterInfo& Info(std::uint32_t filter, const char* function) const;
    bool IsFilterHidden(std::uint32_t filter);
    QTreeWidgetItem* GroupItem(FilterGroup group) const;
    QTreeWidgetItem* MakeFilterItem(const FilterInfo& info) const;
    QTreeWidgetItem* MakeGroupItem(const QString& text, int image) const;
    void ShowImages(QTreeWidgetItem* item, int image, int selected_image) const;
    QString LabelOf(const FilterInfo& info);
    void SetItemText(QTreeWidgetItem* item, const QString& text);
    void SelectQuietly(QTreeWidgetItem* item);
    void OnSelectionChanged();
    void SetBold(QTreeWidgetItem* filter_item, QTreeWidgetItem* group_item, bool bold);
    // The last fixed filter item of "Documents" before its first folder.
    QTreeWidgetItem* LastDocumentFilterItem() const;
    void UpdateFolderInsertPoint();
    bool IsGroupItem(const QTreeWidgetItem* item) const;
    bool IsPathStop(const QTreeWidgetItem* item) const;
    // The id a folder whose path has that hash gets when it is made now.
    std::uint32_t NewFolderID(std::uint32_t path_hash) const;
    void RegisterFolder(std::uint32_t folder, FolderTreeNode* node);
    void ForgetFolder(std::uint32_t folder);
    void RecordMembership(std::int64_t object_id, std::uint32_t filter);
    bool DropMembership(std::int64_t object_id, std::uint32_t filter);
    FolderTreeNode* FolderNode(std::uint32_t folder) const;
    // The accepting folder item under the point, or null.
    QTreeWidgetItem* AcceptingFolderAt(const QPoint& screen_point) const;
    void SetDropHighlight(QTreeWidgetItem* item);
    bool InDraggedSubtree(const QTreeWidgetItem* item) const;
    void ShowFolderMenu(const QPoint& screen_point);
    int ItemHeight() const;

    FilterTreeHost& host_;
    const ClientWindowProbe& probe_;
    QPointer<QWidget> command_owner_;
    VellumcrestImageList images_{0};

    bool dragging_ = false;
    QTreeWidgetItem* drag_item_ = nullptr;
    QTreeWidgetItem* drop_highlight_ = nullptr;
    QBasicTimer expand_timer_;

    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> memberships_;
    std::unordered_map<std::uint32_t, FolderTreeNode*> folders_;
    std::unordered_map<const FolderTreeNode*, std::uint32_t> folder_ids_;
    bool selecting_quietly_ = false;
    CFolderTree folder_tree_;
    QTreeWidgetItem* root_item_ = nullptr;
    QTreeWidgetItem* messages_item_ = nullptr;
    QTreeWidgetItem* documents_item_ = nullptr;
    std::array<FilterInfo, kFilterInfoCount> infos_ = DefaultFilterInfos();
    std::size_t label_writes_ = 0;
};

} // namespace vc::shell
