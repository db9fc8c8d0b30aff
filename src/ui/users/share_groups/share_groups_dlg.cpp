/*
 * Edits the share groups in place: a list of groups on the left, and on the right a user tree
 * showing the members of the selected group. The tree serves all groups in turn, so the selected
 * group's edits live in the tree and the radio buttons until CommitGroup writes them back. That
 * happens when the selection moves, on OK, and through callbacks given to export and import.
 * selected_group_ names the group the tree stands for and must be cleared before the tree is
 * emptied. Changes pass through MarkModified, which enables OK.
 */
#include "ui/users/share_groups/share_groups_dlg.h"

#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/images/image_strips.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/resize/window_placement.h"
#include "ui/components/text/plain_tool_tip.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/components/users_tree/users_tree_menu.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/office_options.h"
#include "ui/security/security_session.h"
#include "ui/users/share_groups/share_groups_details_dlg.h"
#include "ui/users/share_groups/share_groups_ids.h"
#include "ui/users/share_lists/share_list_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace vc::users {

namespace {

// TVS_SHOWSELALWAYS keeps the selected user visible while the focus is elsewhere, such as on the
// permission button that acts on that user.
constexpr std::uint32_t kGroupsTreeStyle =
    WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
// A row's group, as its item data.
constexpr int kGroupRole = Qt::UserRole;

// Returns the control it was given, so that a control can be created, identified and placed in one
// expression with its own type kept.
template <typename Control> Control* Identified(Control* control, int id, const QRect& place)
{
    SetControlId(control, id);
    control->setObjectName(QString::number(id));
    control->setGeometry(place);
    return control;
}

} // namespace

// Groups are changed directly in share_groups and Cancel does not restore them, so the caller must
// be able to drop that object when the result is not OK. The references kept here have to outlive
// the dialog.
CShareGroupsDlg::CShareGroupsDlg(const QString& office_name, vellumcrest_user_info& users,
                                 vellumcrest_share_groups& share_groups, const QString& user_name,
                                 vc::security::SecuritySession& session, QWidget* parent)
    : CResizeDialog(parent), RegisteredDialog(this, false), office_name_(office_name), users_(users),
      share_groups_(share_groups), user_name_(user_name), session_(session)
{
    BuildControls();
}

CShareGroupsDlg::~CShareGroupsDlg()
{
    // The tree's items point into the snapshot and report to this dialog
    // while they go: the tree goes first, and is no longer asked.
    delete std::exchange(tree_, nullptr);
}

void CShareGroupsDlg::BuildControls()
{
    using vc::security::AddButton;
    using vc::security::AddGroup;

    SetControlId(AddGroup(this, QStringLiteral("Groups:"), QRect(7, 7, 300, 400)), kIdGroupsBox);
    groups_list_ = vc::security::AddReportList(this, kIdGroupsList, QRect(15, 27, 284, 340));
    groups_list_->setRootIsDecorated(false);
    groups_list_->setHeaderHidden(true);
    groups_list_->setColumnCount(1);
    // The one column is as wide as the list.
    groups_list_->header()->setStretchLastSection(true);
    auto* new_group = AddButton(this, kIdGroupNew, QStringLiteral("&New..."), QRect(15, 373, 90, 24));
    edit_ = AddButton(this, kIdGroupEdit, QStringLiteral("&Edit..."), QRect(112, 373, 90, 24));
    delete_ = AddButton(this, kIdGroupDelete, QStringLiteral("&Delete"), QRect(209, 373, 90, 24));

    SetControlId(AddGroup(this, QStringLiteral("Users in the selected group:"), QRect(315, 7, 458, 400)),
                 kIdGroupUsersBox);
    public_ = Identified(new QRadioButton(QStringLiteral("Public Group (everyone can see this group)"), this),
                         kIdGroupPublic, QRect(325, 27, 440, 20));
    private_ =
        Identified(new QRadioButton(QStringLiteral("Private Group (only members can see this group)"), this),
                   kIdGroupPrivate, QRect(325, 49, 440, 20));
    tree_ = new CUsersTreeCtrl(&users_, office_name_, session_.GetUsersTreeServices());
    tree_->Create(kGroupsTreeStyle, QRect(325, 73, 440, 230), this, kIdGroupsUsersTree);
    tree_->setObjectName(QString::number(kIdGroupsUsersTree));
    flat_list_ = Identified(new QCheckBox(QStringLiteral("Show flat list"), this), kIdGroupsFlatList,
                            QRect(325, 309, 440, 20));
    selected_only_ = Identified(new QCheckBox(QStringLiteral("Show selected shares only (read-only)"), this),
                                kIdGroupsSelectedOnly, QRect(325, 331, 440, 20));
    set_permission_ = AddButton(this, kIdGroupSetPermission, QStringLiteral("&Set Permission..."),
                                QRect(325, 373, 130, 24));
    details_ = AddButton(this, kIdGroupDetails, QStringLiteral("&Details..."), QRect(462, 373, 110, 24));
    fingerprint_ =
        AddButton(this, kIdGroupFingerprint, QStringLiteral("&Fingerprint..."), QRect(579, 373, 110, 24));

    auto* export_all =
        AddButton(this, kIdGroupsExport, QStringLiteral("E&xport All..."), QRect(7, 420, 110, 24));
    auto* import = AddButton(this, kIdGroupsImport, QStringLiteral("&Import..."), QRect(124, 420, 110, 24));
    ok_ = AddButton(this, kIdOk, QStringLiteral("OK"), QRect(523, 420, 80, 24));
    ok_->setDefault(true);
    auto* cancel = AddButton(this, kIdCancel, QStringLiteral("Cancel"), QRect(608, 420, 80, 24));
    auto* help = AddButton(this, kIdGroupsHelp, QStringLiteral("Help"), QRect(693, 420, 80, 24));
    resize(780, 452);
    ConnectHelpButton(*help, &session_.GetPrompter(), HelpTopic::Users);

    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(new_group, &QPushButton::clicked, this, [this] { OnNewGroup(); });
    connect(edit_, &QPushButton::clicked, this, [this] { OnEditGroup(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDeleteGroup(); });
    connect(set_permission_, &QPushButton::clicked, this, [this] { OnSetPermission(); });
    connect(details_, &QPushButton::clicked, this, [this] {
        tree_->DoUserDetailsDialog(tree_->GetCurrentItem());
        UpdateTreeButtons();
    });
    connect(fingerprint_, &QPushButton::clicked, this, [this] { tree_->FingerprintSelected(); });
    connect(export_all, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(import, &QPushButton::clicked, this, [this] { OnImport(); });
    connect(flat_list_, &QCheckBox::toggled, this, [this] { OnFlatList(); });
    connect(selected_only_, &QCheckBox::toggled, this, [this] { OnSelectedOnly(); });
    // A click changes the group; the flag itself is taken when it is committed.
    connect(public_, &QRadioButton::clicked, this, [this] { MarkModified(); });
    connect(private_, &QRadioButton::clicked, this, [this] { MarkModified(); });
    connect(groups_list_, &QTreeWidget::itemSelectionChanged, this, [this] { OnGroupSelectionChanged(); });
    connect(groups_list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnEditGroup(); });
}

void CShareGroupsDlg::OnInitDialog()
{
    CResizeDialog::OnInitDialog();
    setWindowTitle(QString::fromLatin1(kShareGroupsCaption));
    setWindowIcon(QApplication::windowIcon());
    ok_->setEnabled(false);
    {
        // The tree is not filled yet, so the boxes are set without running the handlers that would
        // pass the state on to it.
        const QSignalBlocker flat_blocker(flat_list_);
        const QSignalBlocker selected_blocker(selected_only_);
        flat_list_->setChecked(false);
        selected_only_->setChecked(false);
    }

    tree_->Initialize(false, false);
    tree_->FillTree(user_name_);
    // Remembered for UpdateGroupButtons, which offers the flat view where the filled tree has a
    // structure to flatten.
    has_sections_ = tree_->IsShowingTree();
    flat_list_->setEnabled(has_sections_);

    // Both calls bring the tree into line with the cleared boxes and return at once where it
    // already agrees.
    OnFlatList();
    OnSelectedOnly();
    // Must follow the title and the disabling of OK above. If it removes disabled members it calls
    // MarkModified, and setting the title or disabling OK afterwards would wipe out the star and
    // the enabled button.
    FillGroupsList();
    groups_list_->setFocus();
    UpdateGroupButtons();

    AddControl(kIdGroupsBox, {0, 0, 0.5F, 1});
    AddControl(groups_list_, {0, 0, 0.5F, 1});
    for (int id : {kIdGroupNew, kIdGroupEdit, kIdGroupDelete, kIdGroupSetPermission, kIdGroupDetails,
                   kIdGroupFingerprint, kIdGroupsFlatList, kIdGroupsSelectedOnly})
        AddControl(id, {0.5F, 1, 0.5F, 1});
    AddControl(kIdGroupUsersBox, {0.5F, 0, 1, 1});
    AddControl(tree_, {0.5F, 0, 1, 1});
    AddControl(public_, {0.5F, 0, 0.5F, 0});
    AddControl(private_, {0.5F, 0, 0.5F, 0});
    for (int id : {kIdOk, kIdCancel, kIdGroupsHelp})
        AddControl(id, {1, 1, 1, 1});
    LoadPlacement(parentWidget() != nullptr ? parentWidget() : this, kDialogSettingsSection,
                  QString::fromLatin1(kShareGroupsPlacementEntry));
}

// Rebuilds the rows from share_groups_, at the start and again after an import, and leaves no
// group selected. Members whose accounts are disabled are taken out of the groups, and the user is
// told which ones.
void CShareGroupsDlg::FillGroupsList()
{
    {
        // Clearing the rows could otherwise signal a selection change, and OnGroupSelectionChanged
        // would then write the tree's contents into the group that was selected.
        const QSignalBlocker blocker(groups_list_);
        groups_list_->clear();
    }
    // Cleared before the tree is emptied: customEvent takes a tree change for a user's edit while
    // a group is selected.
    selected_group_ = nullptr;
    ResetTree();

    // Each disabled member once, in the order the groups name them.
    std::vector<std::string> disabled;
    std::string name;
    std::int32_t word = 0;
    for (const auto& group : share_groups_.get_share_groups()) {
        AddGroupRow(*group);
        const vellumcrest_object_share_list& members = group->get_members();
        for (int index = members.get_first_share(); index != -1;) {
            // Hands back one member and moves index on to the next. The loop has no other step and
            // ends when index becomes -1.
            members.get_next_share(index, name, word);
            // A member the snapshot lacks stays: the tree keeps it as it is.
            const vellumcrest_user* user = users_.lookup(name);
            if (user != nullptr && !user->is_enabled() &&
                std::find(disabled.begin(), disabled.end(), name) == disabled.end())
                disabled.push_back(name);
        }
    }
    if (disabled.empty())
        return;
    QString text = QString::fromLatin1(kDisabledMembersText);
    for (const std::string& user : disabled) {
        // Removal waits for this second pass, so no member list is altered while it is being
        // walked. A user disabled in two groups is named once in the text and removed from both
        // groups.
        for (const auto& group : share_groups_.get_share_groups())
            group->get_members().remove(user);
        text += QStringLiteral("    ") + QString::fromStdString(user) + QLatin1Char('\n');
    }
    session_.GetPrompter().Prompt(this, text, QString::fromLatin1(kShareGroupsMessageCaption),
                                  PromptIcon::Warning, PromptButtons::Ok);
    // The groups already differ from what the caller passed in, so OK has to be available even if
    // the user does nothing more.
    MarkModified();
}

// The row stores the group's address. Groups are held through owning pointers, so adding another
// group does not move this one, and the address stays good until the group itself is removed or
// replaced. Rows must be dropped or rebuilt when that happens.
QTreeWidgetItem* CShareGroupsDlg::AddGroupRow(vellumcrest_share_group& group)
{
    const QString name = QString::fromStdString(group.get_name());
    auto* row = new QTreeWidgetItem(groups_list_);
    row->setText(0, name);
    row->setToolTip(0, PlainToolTip(name));
    row->setIcon(0, QIcon(TrustPixmap(kShareGroupImage)));
    row->setData(0, kGroupRole, QVariant::fromValue(reinterpret_cast<quintptr>(&group)));
    return row;
}

// Returns null for a null row, so callers can pass SelectedRow() straight in and test the group
// alone.
vellumcrest_share_group* CShareGroupsDlg::GroupOfRow(const QTreeWidgetItem* row) const
{
    if (row == nullptr)
        return nullptr;
    return reinterpret_cast<vellumcrest_share_group*>(row->data(0, kGroupRole).value<quintptr>());
}

QTreeWidgetItem* CShareGroupsDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> rows = groups_list_->selectedItems();
    return rows.isEmpty() ? nullptr : rows.front();
}

// Collects the names a prompt must refuse. The row being renamed is left out so that its own name
// stays allowed: with rows "Sales" and "Legal", editing "Sales" yields just "Legal". A new group
// passes null and gets both.
std::set<std::string> CShareGroupsDlg::RowNames(const QTreeWidgetItem* except) const
{
    std::set<std::string> names;
    for (int index = 0; index < groups_list_->topLevelItemCount(); ++index) {
        const QTreeWidgetItem* row = groups_list_->topLevelItem(index);
        if (row != except)
            names.insert(row->text(0).toStdString());
    }
    return names;
}

// Moves the tree from one group to another. Going from A to B writes the tree into A, empties it,
// then loads B; the order matters because the tree holds the sole copy of A's latest edits. If the
// group is unchanged, the buttons are refreshed and nothing is written.
void CShareGroupsDlg::OnGroupSelectionChanged()
{
    vellumcrest_share_group* now = GroupOfRow(SelectedRow());
    if (now != selected_group_) {
        if (selected_group_ != nullptr) {
            CommitGroup(*selected_group_);
            // Cleared between the commit and the reset, so that emptying the tree is not counted
            // as an edit to the group just left.
            selected_group_ = nullptr;
            ResetTree();
        }
        if (now != nullptr) {
            selected_group_ = now;
            LoadGroup(*now);
        }
    }
    UpdateGroupButtons();
}

// Replaces the group's members with what the tree reports. The list is emptied first so that users
// deselected in the tree do not linger in it. The public button decides the covered flag; with
// neither button set the group would become private.
void CShareGroupsDlg::CommitGroup(vellumcrest_share_group& group) const
{
    vellumcrest_object_share_list& members = group.get_members();
    members.remove_all();
    tree_->GetShareList(members);
    group.set_covered(public_->isChecked());
}

// Brings the selected group up to date without a selection change. With no group selected the tree
// stands for nothing, and nothing is written.
void CShareGroupsDlg::CommitSelected() const
{
    if (selected_group_ != nullptr)
        CommitGroup(*selected_group_);
}

void CShareGroupsDlg::LoadGroup(const vellumcrest_share_group& group)
{
    // What the tree does now is no change of the user's.
    tree_->SetChangedByUser(false);
    // The user's choice is read before the box is cleared. The new members go into an unfiltered
    // tree, and the filter returns afterwards if it was on.
    const bool only_members = selected_only_->isChecked();
    {
        const QSignalBlocker blocker(selected_only_);
        selected_only_->setChecked(false);
    }
    tree_->ShowOnlyShares(false);
    // A true result is treated as a change to the group, so it enables OK even though the user has
    // edited nothing.
    if (tree_->SetShareList(group.get_members(), false))
        MarkModified();
    // The filter is not restored for an empty group, which would have no users to show. The box
    // then stays cleared: going from a filtered group to an empty one and on to a group with three
    // members shows that last one unfiltered.
    if (only_members && group.get_members().get_share_count() > 0) {
        {
            const QSignalBlocker blocker(selected_only_);
            selected_only_->setChecked(true);
        }
        tree_->ShowOnlyShares(true);
    }
    SetRadios(group.is_covered(), !group.is_covered());
}

// Puts the right-hand side into its "no group" state: no members, the current item back at the top
// and neither radio button set. Callers clear selected_group_ first.
void CShareGroupsDlg::ResetTree()
{
    tree_->SetChangedByUser(false);
    tree_->SetShareList(vellumcrest_object_share_list(), false);
    if (HTREEITEM top = tree_->GetTopItem())
        tree_->SetCurrentItem(top);
    SetRadios(false, false);
}

// Sets both buttons from code. MarkModified is connected to clicked, which setChecked does not
// emit, so loading a group does not count as an edit.
void CShareGroupsDlg::SetRadios(bool public_group, bool private_group)
{
    // Exclusive radio buttons cannot both be cleared.
    public_->setAutoExclusive(false);
    private_->setAutoExclusive(false);
    public_->setChecked(public_group);
    private_->setChecked(private_group);
    public_->setAutoExclusive(true);
    private_->setAutoExclusive(true);
}

void CShareGroupsDlg::UpdateGroupButtons()
{
    const bool selected = selected_group_ != nullptr;
    // A first, coarse pass by group selection. UpdateTreeButtons at the end narrows the permission
    // and details buttons further by the tree's current item.
    for (QWidget* control : std::initializer_list<QWidget*>{edit_, delete_, set_permission_, details_,
                                                            selected_only_, public_, private_, tree_})
        control->setEnabled(selected);
    // A box that is already ticked stays enabled even if the tree has no sections, so that the
    // user can still leave the flat view.
    flat_list_->setEnabled(selected && (has_sections_ || flat_list_->isChecked()));
    UpdateTreeButtons();
}

void CShareGroupsDlg::UpdateTreeButtons()
{
    if (fingerprint_ == nullptr || tree_ == nullptr)
        return; // the tree reports its selection while it is being made and while it goes
    const HTREEITEM current = tree_->GetCurrentItem();
    const bool selected = selected_group_ != nullptr;
    // Permissions cannot be set while the tree is filtered to the selected shares, a view its
    // check box labels as read-only.
    set_permission_->setEnabled(selected && current != nullptr && !tree_->IsOnlySharesShown());
    const bool user = tree_->IsUserItem(current);
    details_->setEnabled(selected && user);
    // Looking at a fingerprint changes no group, so this needs a user item but no selected group.
    fingerprint_->setEnabled(user);
}

// The early return makes the first change the one that counts: later calls would otherwise append
// another star to the title.
void CShareGroupsDlg::MarkModified()
{
    if (modified_)
        return;
    modified_ = true;
    setWindowTitle(windowTitle() + QStringLiteral(" *"));
    ok_->setEnabled(true);
}

std::intptr_t CShareGroupsDlg::OnListNotify(int /*control_id*/, NMHDR& record)
{
    if (record.code == TVN_SELCHANGED)
        UpdateTreeButtons();
    return 0;
}

void CShareGroupsDlg::customEvent(QEvent* event)
{
    if (WindowMessageEvent* message = AsWindowMessage(event);
        message != nullptr && message->number() == users_tree::kTreeChangedMessage) {
        // Without a selected group a tree change comes from filling or emptying the tree, and
        // there is no group it could belong to. The buttons are refreshed either way.
        if (selected_group_ != nullptr)
            MarkModified();
        UpdateTreeButtons();
        return;
    }
    CResizeDialog::customEvent(event);
}

void CShareGroupsDlg::OnNewGroup()
{
    const std::set<std::string> taken = RowNames(nullptr);
    CShareGroupsDetailsDlg prompt(QString(), taken, this);
    if (prompt.DoModal() != kIdOk)
        return;
    auto group = std::make_unique<vellumcrest_share_group>();
    group->set_name(prompt.GetName().toStdString());
    group->set_covered(false);
    // Taken before the pointer is moved away. The move hands over ownership but leaves the object
    // where it is, so the reference stays good for the new row.
    vellumcrest_share_group& added = *group;
    share_groups_.add_share_group(std::move(group));
    share_groups_.set_valid(true);
    QTreeWidgetItem* row = AddGroupRow(added);
    groups_list_->setFocus();
    // Selecting the row runs OnGroupSelectionChanged, which commits the group shown until now and
    // loads the new, empty one.
    groups_list_->setCurrentItem(row);
    row->setSelected(true);
    MarkModified();
}

// Reached from the button and from a double click. The rename touches the row and the group
// together, since RowNames reads the rows while the groups are what the caller receives.
void CShareGroupsDlg::OnEditGroup()
{
    QTreeWidgetItem* row = SelectedRow();
    vellumcrest_share_group* group = GroupOfRow(row);
    if (group == nullptr)
        return;
    const std::set<std::string> taken = RowNames(row);
    CShareGroupsDetailsDlg prompt(row->text(0), taken, this);
    // Accepting the same name is no change, so it neither marks the dialog modified nor enables
    // OK.
    if (prompt.DoModal() != kIdOk || prompt.GetName() == row->text(0))
        return;
    row->setText(0, prompt.GetName());
    row->setToolTip(0, PlainToolTip(prompt.GetName()));
    group->set_name(prompt.GetName().toStdString());
    MarkModified();
}

void CShareGroupsDlg::OnDeleteGroup()
{
    QTreeWidgetItem* row = SelectedRow();
    const vellumcrest_share_group* group = GroupOfRow(row);
    if (group == nullptr)
        return;
    if (session_.GetPrompter().Prompt(this, QString::fromLatin1(kDeleteGroupQuestion),
                                      QString::fromLatin1(kShareGroupsMessageCaption), PromptIcon::Question,
                                      PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // Removal works by position, so the group is looked up by its address: the third group gives
    // index 2. The position stays valid because the group list is not altered until the removal
    // below.
    const auto& groups = share_groups_.get_share_groups();
    const auto found = std::find_if(groups.begin(), groups.end(),
                                    [group](const auto& owned) { return owned.get() == group; });
    {
        // The group goes: nothing of the tree is committed to it.
        const QSignalBlocker blocker(groups_list_);
        // Must be cleared before the reset further down; otherwise the pointer would outlive its
        // group and a later commit would write through it.
        selected_group_ = nullptr;
        delete row;
        groups_list_->clearSelection();
        groups_list_->setCurrentItem(nullptr);
    }
    if (found != groups.end())
        share_groups_.remove_share_group(static_cast<std::int32_t>(found - groups.begin()));
    ResetTree();
    UpdateGroupButtons();
    MarkModified();
}

// Offers the permission levels as a menu under the button. Each level takes its enabled and
// checked state from the tree's own context menu, so both menus agree; a level that menu lacks is
// shown grayed.
void CShareGroupsDlg::OnSetPermission()
{
    const UsersTreeMenu prepared = tree_->BuildContextMenu();
    OwMenu menu(this);
    for (const PermissionLevel& level : kPermissionLevels) {
        const UsersTreeMenuItem* item = FindMenuCommand(prepared, level.command);
        MenuFlags flags;
        if (item == nullptr || !item->enabled)
            flags |= MenuFlag::Grayed;
        if (item != nullptr && item->checked)
            flags |= MenuFlag::Checked | MenuFlag::RadioCheck;
        menu.AppendODMenu(QString::fromLatin1(level.text), flags, level.command);
    }
    // The menu opens at the button's top right corner and is given the tree as its window, since
    // the levels apply to the tree's users.
    menu.TrackPopupMenu(set_permission_->mapToGlobal(set_permission_->rect().topRight()), tree_);
    UpdateTreeButtons();
}

void CShareGroupsDlg::OnFlatList()
{
    const bool flat = flat_list_->isChecked();
    // Lets OnInitDialog call this as a plain synchronisation step without rebuilding the view.
    if (flat == tree_->IsFlat())
        return;
    tree_->ShowFlatTree(flat);
    UpdateTreeButtons();
}

void CShareGroupsDlg::OnSelectedOnly()
{
    const bool only_members = selected_only_->isChecked();
    if (only_members == tree_->IsOnlySharesShown())
        return;
    tree_->ShowOnlyShares(only_members);
    UpdateTreeButtons();
}

UsersExportPorts CShareGroupsDlg::ExportPorts()
{
    UsersExportPorts ports = ProgramUsersExportPorts(this, session_.GetPrompter());
    // The program's ports are completed with the session's wait indicator.
    ports.wait = &session_.GetWaitIndicator();
    return ports;
}

void CShareGroupsDlg::OnExport()
{
    // The commit goes along as a callback, so the export can include edits to the selected group
    // that are still in the tree.
    ExportShareGroups(ExportPorts(), share_groups_, office_name_, [this] { CommitSelected(); });
}

void CShareGroupsDlg::OnImport()
{
    ImportShareGroups(
        ExportPorts(), share_groups_, users_, session_.GetOfficeOptions().KeyExpiryMonths,
        [this] { CommitSelected(); },
        [this] {
            // The rows hold group addresses that an import may have made stale, so they are
            // rebuilt before the buttons are updated. No group is selected afterwards.
            FillGroupsList();
            UpdateGroupButtons();
            MarkModified();
        });
}

void CShareGroupsDlg::OnOK()
{
    // The group on show has not gone through a selection change since its last edits, so without
    // this commit they would be lost.
    CommitSelected();
    SavePlacement();
    EndDialog(kIdOk);
}

// Asks before closing if anything was modified, and an answer other than Yes keeps the dialog
// open. The tree is not committed here, but groups committed earlier keep their changes, so the
// caller has to go by the result.
void CShareGroupsDlg::OnCancel()
{
    if (modified_ &&
        session_.GetPrompter().Prompt(this, QString::fromLatin1(kDiscardChangesQuestion),
                                      QString::fromLatin1(kShareGroupsMessageCaption), PromptIcon::Question,
                                      PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    SavePlacement();
    CResizeDialog::OnCancel();
}

// Uses the same section and entry as LoadPlacement in OnInitDialog; the two must stay alike for
// the position to be found again.
void CShareGroupsDlg::SavePlacement()
{
    CResize::SavePlacement(kDialogSettingsSection, QString::fromLatin1(kShareGroupsPlacementEntry));
}

} // namespace vc::users
