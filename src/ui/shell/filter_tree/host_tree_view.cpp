/*
 * Builds the items of the filter tree and keeps their look in step with the filter records. A
 * record in infos_ holds a fixed filter's ids, images and tree item, and a null item means the
 * filter is not in the tree at the moment. Initialize comes first, AddAllFilters then makes the
 * groups and filters, and UpdateFilters takes away or adds items as the user's options ask and
 * refreshes the counts. ClearTree stores which groups were open and drops items, ids and folders,
 * after which AddAllFilters can fill the tree again. Selections made through SetFilter are quiet,
 * so the host does not hear of them.
 */
#include "ui/shell/filter_tree/host_tree_view.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/components/profile/profile.h"
#include "ui/components/store_path/path_tree_ctrl.h"
#include "ui/shell/central/filter_ids.h"
#include "ui/shell/filter_tree/filter_tree_host.h"

#include <QHeaderView>
#include <QIcon>
#include <QStyle>

namespace vc::shell {

namespace {

constexpr const char* kWindowSection = "Main Window Settings";
// ClearTree writes these two entries as "true" or "false". AddAllFilters opens a group only when
// it reads "true", which is also the fallback it passes.
constexpr const char* kMessagesExpanded = "Messages Expanded";
constexpr const char* kDocumentsExpanded = "Documents Expanded";
constexpr int kRootImage = 2;
constexpr int kMessagesImage = 22;
constexpr int kDocumentsImage = 23;

// Tests only for filters that never get an item. A filter the user has hidden passes, so
// AddAllFilters makes its item and UpdateFilters takes it away.
bool IsShownInTree(const FilterInfo& info)
{
    return !IsNeverShownFilter(info.id);
}

} // namespace

CHostTreeView::~CHostTreeView() = default;

void CHostTreeView::Initialize()
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setRootIsDecorated(true);
    // Groups and fixed filters are made without the editable flag, so these triggers open no
    // editor on them.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    // Qt's own drop line stays off because SetDropHighlight colours the target folder instead.
    setDropIndicatorShown(false);
    folder_tree_.SetTreeItem(invisibleRootItem());
    InitFilterInfos();
}

// User-hidden filters are measured too, so the width stays the same when one is hidden or shown
// again.
int CHostTreeView::FilterLabelsWidth() const
{
    int widest = 0;
    for (const FilterInfo& info : infos_)
        if (!IsNeverShownFilter(info.id))
            widest = std::max(widest, fontMetrics().horizontalAdvance(info.name + QStringLiteral(" (00)")));
    const int icon =
        iconSize().isValid() ? iconSize().width() : style()->pixelMetric(QStyle::PM_SmallIconSize);
    // A filter sits below its group, below the office's item, and the root is decorated.
    constexpr int kIconGap = 4;
    constexpr int kTextMargin = 6;
    // With an indentation of 20, an icon of 16, a widest label of 150 and a frame of 1 this gives
    // 60 + 16 + 4 + 150 + 6 + 2 = 238.
    return 3 * indentation() + icon + kIconGap + widest + kTextMargin + 2 * frameWidth();
}

// Drops both directions of the fixed filters' membership together, so neither names an id the
// other has lost. The records' item pointers go as well, but the items themselves are not deleted
// here.
void CHostTreeView::InitFilterInfos()
{
    memberships_.clear();
    infos_ = DefaultFilterInfos();
}

// For callers to whom a missing record is misuse. FilterItem does the same look-up but answers
// null.
FilterInfo& CHostTreeView::Info(std::uint32_t filter, const char* function)
{
    const std::optional<std::size_t> index = FilterInfoIndex(filter);
    if (!index)
        VC_FATAL_TEXT(function, "a filter id without a record");
    return infos_[*index];
}

const FilterInfo& CHostTreeView::Info(std::uint32_t filter, const char* function) const
{
    return const_cast<CHostTreeView*>(this)->Info(filter, function);
}

bool CHostTreeView::IsFilterHidden(std::uint32_t filter)
{
    return host_.GetUserOptions().IsFilterHidden(static_cast<std::int32_t>(filter));
}

// Null before AddAllFilters has run and after ClearTree, so callers that can run then must test
// the result.
QTreeWidgetItem* CHostTreeView::GroupItem(FilterGroup group) const
{
    switch (group) {
    case FilterGroup::Root:
        return root_item_;
    case FilterGroup::Messages:
        return messages_item_;
    case FilterGroup::Documents:
        return documents_item_;
    }
    return nullptr;
}

QTreeWidgetItem* CHostTreeView::FilterItem(std::uint32_t filter) const
{
    const std::optional<std::size_t> index = FilterInfoIndex(filter);
    return index ? infos_[*index].tree_item : nullptr;
}

// A null item reads as a group, so callers that look for folders pass over it. An item whose data
// was never set reads as 0, the folder value; the invisible root is such an item, which is why
// callers need a further test.
std::int32_t CHostTreeView::ItemData(const QTreeWidgetItem* item)
{
    return item == nullptr ? kGroupItemData : item->data(0, kItemDataRole).toInt();
}

// The image numbers are stored next to the icon because an icon cannot be asked for them;
// SetLockedByMeIcon compares them to see whether anything changes.
void CHostTreeView::ShowImages(QTreeWidgetItem* item, int image, int selected_image) const
{
    item->setData(0, CVellumPathTreeCtrl::kImageRole, image);
    item->setData(0, CVellumPathTreeCtrl::kSelectedImageRole, selected_image);
    QIcon icon;
    icon.addPixmap(images_.Image(image), QIcon::Normal);
    icon.addPixmap(images_.Image(selected_image), QIcon::Selected);
    item->setIcon(0, icon);
}

QTreeWidgetItem* CHostTreeView::MakeGroupItem(const QString& text, int image) const
{
    auto* item = new QTreeWidgetItem(QStringList(text));
    item->setData(0, kItemDataRole, kGroupItemData);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
    ShowImages(item, image, image);
    return item;
}

QTreeWidgetItem* CHostTreeView::MakeFilterItem(const FilterInfo& info) const
{
    auto* item = new QTreeWidgetItem(QStringList(info.name));
    item->setData(0, kItemDataRole, static_cast<int>(info.id));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    ShowImages(item, info.image, info.selected_image);
    return item;
}

// Makes the whole tree anew, in an order that matters: old pointers go first, then groups,
// filters, folders and last the expansion.
void CHostTreeView::AddAllFilters()
{
    // Must run before clear(), since removing the drop highlight still writes to the highlighted
    // item.
    EndFolderDrag();
    folder_tree_.ForgetItems();
    drop_highlight_ = nullptr;
    clear();
    root_item_ = MakeGroupItem(QStringLiteral("Vellumcrest Office"), kRootImage);
    addTopLevelItem(root_item_);
    messages_item_ = MakeGroupItem(QStringLiteral("Messages"), kMessagesImage);
    root_item_->addChild(messages_item_);
    documents_item_ = MakeGroupItem(QStringLiteral("Documents"), kDocumentsImage);
    root_item_->addChild(documents_item_);
    for (FilterInfo& info : infos_) {
        if (!IsShownInTree(info))
            continue;
        info.tree_item = MakeFilterItem(info);
        // Inserting at 0 puts later records above earlier ones and all of them above "Messages":
        // records A then B end up as B, A, Messages, Documents.
        if (info.group == FilterGroup::Root)
            root_item_->insertChild(0, info.tree_item);
        else
            GroupItem(info.group)->addChild(info.tree_item);
    }
    // Bound only after the filters are in, because the folder tree takes the last child present
    // now as the place after which top-level folders go.
    folder_tree_.SetTreeItem(documents_item_);
    // Folders that outlived the items (a refill without ClearTree) get theirs again.
    if (!folder_tree_.children().empty())
        folder_tree_.RebuildTreeItems();
    expandItem(root_item_);
    const Profile profile;
    if (profile.GetProfileString(kWindowSection, kMessagesExpanded, QStringLiteral("true")) == "true")
        expandItem(messages_item_);
    if (profile.GetProfileString(kWindowSection, kDocumentsExpanded, QStringLiteral("true")) == "true")
        expandItem(documents_item_);
}

// With the children Recent, Unread, folder A, folder B the answer is Unread. When a folder comes
// first, or the group is empty or not made yet, the answer is null.
QTreeWidgetItem* CHostTreeView::LastDocumentFilterItem() const
{
    if (documents_item_ == nullptr)
        return nullptr;
    QTreeWidgetItem* last = nullptr;
    for (int i = 0; i < documents_item_->childCount(); ++i) {
        QTreeWidgetItem* child = documents_item_->child(i);
        if (ItemData(child) == kFolderItemData)
            break;
        last = child;
    }
    return last;
}

void CHostTreeView::UpdateFolderInsertPoint()
{
    // New top-level folders go after the fixed filters that are shown now, so
    // the insert point never names an item that was taken away.
    folder_tree_.SetFirstInsertAfter(LastDocumentFilterItem());
}

// Brings the items in line with the user's hidden filters. Items that are already right stay
// untouched, so a repeated call keeps their selection, font and icon.
void CHostTreeView::UpdateFilters()
{
    for (FilterInfo& info : infos_) {
        if (!IsShownInTree(info))
            continue;
        if (IsFilterHidden(info.id)) {
            // The highlight must be forgotten before the item is deleted, or the next
            // SetDropHighlight would write to freed memory.
            if (info.tree_item == drop_highlight_)
                drop_highlight_ = nullptr;
            delete info.tree_item;
            info.tree_item = nullptr;
            continue;
        }
        if (info.tree_item != nullptr)
            continue;
        QTreeWidgetItem* group = GroupItem(info.group);
        if (group == nullptr)
            continue;
        info.tree_item = MakeFilterItem(info);
        if (info.group == FilterGroup::Documents) {
            const bool first_is_folder =
                group->childCount() > 0 && ItemData(group->child(0)) == kFolderItemData;
            QTreeWidgetItem* after = first_is_folder ? nullptr : LastDocumentFilterItem();
            if (after == nullptr)
                group->addChild(info.tree_item);
            else
                group->insertChild(group->indexOfChild(after) + 1, info.tree_item);
        } else if (info.group == FilterGroup::Root) {
            group->insertChild(0, info.tree_item);
        } else {
            group->addChild(info.tree_item);
        }
    }
    UpdateFolderInsertPoint();
    // Items made in the loop carry the bare filter name, so the counts are written after it.
    UpdateObjectCounts();
}

// Returns the view to its state before AddAllFilters. The folder maps are emptied along with the
// nodes, because they hold raw pointers to them.
void CHostTreeView::ClearTree()
{
    EndFolderDrag();
    InitFilterInfos();
    folder_tree_.RemoveAllChildren();
    folders_.clear();
    folder_ids_.clear();
    Profile profile;
    const auto expanded_text = [](const QTreeWidgetItem* item) {
        return item != nullptr && item->isExpanded() ? QStringLiteral("true") : QStringLiteral("false");
    };
    // The state can only be read while the item exists. After an earlier ClearTree the pointer is
    // null, and the test keeps the stored value from being overwritten with "false".
    if (messages_item_ != nullptr)
        profile.WriteProfileString(kWindowSection, kMessagesExpanded, expanded_text(messages_item_));
    if (documents_item_ != nullptr)
        profile.WriteProfileString(kWindowSection, kDocumentsExpanded, expanded_text(documents_item_));
    folder_tree_.ForgetItems();
    // Cleared before the items are deleted, so a handler that runs during clear() does not compare
    // with or use a dying item.
    root_item_ = messages_item_ = documents_item_ = nullptr;
    drop_highlight_ = nullptr;
    clear();
}

QString CHostTreeView::LabelOf(const FilterInfo& info)
{
    if (!host_.GetUserOptions().Items().show_filter_counts)
        return info.name;
    const std::string count = NumberFormat(static_cast<std::int64_t>(info.object_ids.size()));
    // Both values go in with one call, so a "%2" inside the name is not taken for a place marker.
    // A name Inbox with 12 ids becomes "Inbox (12)".
    return QStringLiteral("%1 (%2)").arg(info.name, QString::fromStdString(count));
}

void CHostTreeView::SetItemText(QTreeWidgetItem* item, const QString& text)
{
    if (item->text(0) == text)
        return;
    item->setText(0, text);
    ++label_writes_;
}

void CHostTreeView::UpdateObjectCounts()
{
    for (FilterInfo& info : infos_) {
        // "Users" holds no ids, so its label stays without a count.
        if (info.id == kUsersFilter || info.tree_item == nullptr)
            continue;
        SetItemText(info.tree_item, LabelOf(info));
    }
}

// Locked shows the held image in both states; otherwise the record's own two images come back.
// Equal images return early, which saves building the icon again.
void CHostTreeView::SetLockedByMeIcon(bool locked)
{
    const FilterInfo& info = Info(kLockedByMeFilter, "CHostTreeView::SetLockedByMeIcon");
    if (info.tree_item == nullptr)
        return;
    const int image = locked ? kLockedByMeHeldImage : info.image;
    const int selected = locked ? kLockedByMeHeldImage : info.selected_image;
    if (info.tree_item->data(0, CVellumPathTreeCtrl::kImageRole).toInt() == image &&
        info.tree_item->data(0, CVellumPathTreeCtrl::kSelectedImageRole).toInt() == selected)
        return;
    ShowImages(info.tree_item, image, selected);
}

// The group is marked along with the filter, so the mark also shows while the group is collapsed.
// A null item is skipped, so a hidden filter still leaves its group marked.
void CHostTreeView::SetBold(QTreeWidgetItem* filter_item, QTreeWidgetItem* group_item, bool bold)
{
    for (QTreeWidgetItem* item : {filter_item, group_item}) {
        if (item == nullptr)
            continue;
        QFont font = item->font(0);
        if (font.bold() == bold)
            continue;
        font.setBold(bold);
        item->setFont(0, font);
    }
}

void CHostTreeView::SetInboxBold(bool bold)
{
    SetBold(FilterItem(kMessageInboxFilter), messages_item_, bold);
}

void CHostTreeView::SetUnreadDocumentsBold(bool bold)
{
    SetBold(FilterItem(kUnreadDocumentsFilter), documents_item_, bold);
}

// The selection signal is handled inside these calls, so the flag is still set when
// OnSelectionChanged tests it. That handler scrolls to the item but does not report it.
void CHostTreeView::SelectQuietly(QTreeWidgetItem* item)
{
    selecting_quietly_ = true;
    if (item == nullptr) {
        clearSelection();
        setCurrentItem(nullptr);
    } else {
        setCurrentItem(item);
        item->setSelected(true);
    }
    selecting_quietly_ = false;
}

// Shows the filter as chosen and opens the groups above it; 0 stands for the host's current
// filter. A hidden filter leaves the selection as it is.
void CHostTreeView::SetFilter(std::uint32_t filter)
{
    if (filter == 0)
        filter = host_.GetFilter();
    if (IsFilterHidden(filter))
        return;
    if (IsNeverShownFilter(filter))
        VC_FATAL_TEXT("CHostTreeView::SetFilter", "a filter that is never shown");
    if (const std::optional<std::size_t> index = FilterInfoIndex(filter)) {
        const FilterInfo& info = infos_[*index];
        SelectQuietly(info.tree_item);
        if (root_item_ != nullptr)
            expandItem(root_item_);
        if (QTreeWidgetItem* group = GroupItem(info.group))
            expandItem(group);
        return;
    }
    // An id whose folder is gone keeps a folder that is selected now; without one the recent
    // documents are chosen through a second call.
    if (filter >= kFirstFolderFilter) {
        if (const FolderTreeNode* node = FolderNode(filter)) {
            SelectQuietly(node->tree_item());
        } else if (!IsFolderSelected()) {
            SetFilter(kRecentDocumentsFilter);
        }
        if (root_item_ != nullptr)
            expandItem(root_item_);
        if (documents_item_ != nullptr)
            expandItem(documents_item_);
        return;
    }
    // Reached by an id that has no record and lies below the folder ids; the active area then
    // decides between inbox and recent documents.
    const bool messages = host_.GetActiveType() == AreaType::Messages;
    SelectQuietly(FilterItem(messages ? kMessageInboxFilter : kRecentDocumentsFilter));
    if (root_item_ != nullptr)
        expandItem(root_item_);
    if (QTreeWidgetItem* group = messages ? messages_item_ : documents_item_)
        expandItem(group);
}

} // namespace vc::shell
