/*
 * Edits a share list: a users tree holds the working list, and a share group's or a folder's users
 * can be merged into it after a confirmation. The constructor builds the controls; Initialize then
 * loads the groups and the list, sets both views and anchors the controls. Changes in the tree
 * arrive in customEvent, which refreshes the trust level and calls the owner's handler, while
 * selection changes come through OnListNotify and only update the buttons. GetShareList and
 * GetTrustLevel read the tree each time, so no second copy of the list is kept here.
 */
#include "ui/documents/sharing/share_list_editor.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/images/image_strips.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/text/plain_tool_tip.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/components/users_tree/users_tree_menu.h"
#include "ui/documents/sharing/share_list_editor_services.h"
#include "ui/shell/ports/account_dialogs.h"
#include "ui/shell/ports/port_results.h"
#include "ui/users/share_lists/share_list_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// The editor's design size; the page gives it more room as it grows.
constexpr int kEditorWidth = 444;
constexpr int kEditorHeight = 272;
constexpr int kButtonWidth = 122;
constexpr int kColumnGap = 8;
// 444 - 122 - 8 leaves 314 for the left column; the buttons start at 322 and end at 444, the
// editor's right edge.
constexpr int kLeftWidth = kEditorWidth - kButtonWidth - kColumnGap;
constexpr int kButtonLeft = kLeftWidth + kColumnGap;

constexpr std::uint32_t kEditorTreeStyle =
    WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

// An id of 0 gives the control a place but neither control id nor object name, as for the group
// boxes and the trust caption, which AnchorControls finds by type.
template <typename Control> Control* Place(Control* control, int id, const QRect& place)
{
    if (id != 0) {
        SetControlId(control, id);
        control->setObjectName(QString::number(id));
    }
    control->setGeometry(place);
    return control;
}

QPushButton* MakeButton(QWidget* parent, int id, const QString& text, const QRect& place)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return Place(button, id, place);
}

// A debug line with the time a tree view switch took.
void ReportFlip(ShareListEditorServices& services, const QString& what, const QElapsedTimer& timer)
{
    services.ShowDebugMessage(QStringLiteral("%1 flip = %2ms").arg(what).arg(timer.elapsed()));
}

} // namespace

ShareListEditor::ShareListEditor(ShareListEditorServices& services, vellumcrest_user_info& users,
                                 const vellumcrest_share_groups& groups, bool with_permissions,
                                 QWidget* parent)
    : QWidget(parent), CResize(kNoSizeGrip | kNoMinimumSize, this), services_(services), users_(users),
      groups_(groups), with_permissions_(with_permissions)
{
    resize(kEditorWidth, kEditorHeight);
    SetDesignSize(size());
    BuildControls();
}

// Left to QWidget's destructor, the tree would go after this class's members are gone, and its
// reports would find a parent that is no longer a ShareListEditor.
ShareListEditor::~ShareListEditor()
{
    // The tree reports to its parent while it goes: it goes first.
    delete tree_;
}

void ShareListEditor::BuildControls()
{
    Place(new QGroupBox(QStringLiteral("Users in Share Group"), this), 0, QRect(0, 0, kEditorWidth, 50));
    groups_box_ = Place(new QComboBox(this), kIdShareEditorGroups, QRect(8, 18, kLeftWidth - 8, 24));
    group_confirm_ = MakeButton(this, kIdShareEditorGroupConfirm, QStringLiteral("&Confirm and Add..."),
                                QRect(kButtonLeft - 4, 18, kButtonWidth, 24));

    Place(new QGroupBox(QStringLiteral("Users in Document Folder"), this), 0, QRect(0, 54, kEditorWidth, 50));
    folder_path_ = Place(new QLabel(this), kIdShareEditorFolderPath, QRect(8, 76, kLeftWidth - 8, 18));
    // Folder names come from other users: never markup.
    folder_path_->setTextFormat(Qt::PlainText);
    folder_confirm_ = MakeButton(this, kIdShareEditorFolderConfirm, QStringLiteral("Confirm and &Add..."),
                                 QRect(kButtonLeft - 4, 72, kButtonWidth, 24));

    tree_ = new CUsersTreeCtrl(&users_, services_.GetOfficeName(), services_.GetUsersTreeServices());
    tree_->SetNoPermissionColumn(!with_permissions_);
    tree_->Create(kEditorTreeStyle, QRect(0, 110, kLeftWidth, 114), this, kIdShareEditorTree);
    tree_->setObjectName(QString::number(kIdShareEditorTree));

    flat_list_ = Place(new QCheckBox(QStringLiteral("Show flat list"), this), kIdShareEditorFlatList,
                       QRect(0, 228, kLeftWidth, 20));
    shares_only_ = Place(new QCheckBox(QStringLiteral("Show selected shares only (read-only)"), this),
                         kIdShareEditorSharesOnly, QRect(0, 250, kLeftWidth, 20));

    permission_ = MakeButton(this, kIdShareEditorPermission, QStringLiteral("&Set Permission..."),
                             QRect(kButtonLeft, 110, kButtonWidth, 24));
    details_ = MakeButton(this, kIdShareEditorDetails, QStringLiteral("&Details..."),
                          QRect(kButtonLeft, 140, kButtonWidth, 24));
    fingerprint_ = MakeButton(this, kIdShareEditorFingerprint, QStringLiteral("&Fingerprint..."),
                              QRect(kButtonLeft, 170, kButtonWidth, 24));
    Place(new QLabel(QStringLiteral("Trust Level:"), this), 0, QRect(kButtonLeft, 210, kButtonWidth, 16));
    trust_icon_ = Place(new QLabel(this), kIdShareEditorTrustIcon, QRect(kButtonLeft, 230, 16, 16));
    trust_text_ =
        Place(new QLabel(this), kIdShareEditorTrustText, QRect(kButtonLeft + 20, 228, kButtonWidth - 20, 36));
    trust_text_->setWordWrap(true);

    connect(groups_box_, &QComboBox::currentIndexChanged, this, [this] { UpdateButtons(); });
    connect(group_confirm_, &QPushButton::clicked, this, [this] { OnConfirmGroup(); });
    connect(folder_confirm_, &QPushButton::clicked, this, [this] { OnConfirmFolderUsers(); });
    connect(permission_, &QPushButton::clicked, this, [this] { OnSetPermission(); });
    connect(details_, &QPushButton::clicked, this, [this] {
        if (tree_->IsUserItem(tree_->GetCurrentItem()))
            tree_->DoUserDetailsDialog(tree_->GetCurrentItem());
        UpdateButtons();
    });
    connect(fingerprint_, &QPushButton::clicked, this, [this] { tree_->FingerprintSelected(); });
    connect(flat_list_, &QCheckBox::toggled, this, [this] { OnFlatList(); });
    connect(shares_only_, &QCheckBox::toggled, this, [this] { OnSharesOnly(); });
}

void ShareListEditor::SetReadOnly(bool read_only)
{
    read_only_ = read_only;
    // The tree is locked for either of two reasons, so lifting read-only while the shares-only
    // view is on leaves it locked. Initialize reads the flag to choose the first view, so a
    // read-only owner sets it before that call.
    tree_->SetReadOnly(read_only || tree_->IsOnlySharesShown());
    UpdateButtons();
}

void ShareListEditor::SetPermissionText(const QString& text)
{
    permission_->setText(text);
}

bool ShareListEditor::Initialize(const vellumcrest_object_share_list& share_list)
{
    {
        // The handlers would switch the view of a tree that is not filled yet, so the signals are
        // held back and OnFlatList and OnSharesOnly are called by hand further down.
        const QSignalBlocker flat_blocker(flat_list_);
        const QSignalBlocker shares_blocker(shares_only_);
        flat_list_->setChecked(false);
        shares_only_->setChecked(read_only_);
    }
    {
        const QSignalBlocker blocker(groups_box_);
        // The groups come from the server; until it has sent them the combo
        // simply offers none.
        if (groups_.is_valid()) {
            const auto& groups = groups_.get_share_groups();
            // Each entry carries its index in the engine's group list, the third group a 2, and
            // OnConfirmGroup passes that number on.
            for (std::size_t index = 0; index < groups.size(); ++index)
                groups_box_->addItem(vc::users::TrustPixmap(kShareGroupImage),
                                     QString::fromStdString(groups[index]->get_name()),
                                     static_cast<int>(index));
        } else {
            LogMessage("ShareListEditor::Initialize - the share groups have not been loaded");
        }
        // Qt selects the first item added to an empty combo; -1 takes that back, so the confirm
        // button stays off until the user picks a group.
        groups_box_->setCurrentIndex(-1);
    }

    tree_->Initialize(false, true);
    tree_->FillTree(services_.GetCurrentUserName());
    // The tree returns true when it had to leave something out, hence the negation; false as the
    // second argument loads the list, where MergeConfirmed passes true to add to it.
    const bool shown_in_full = !tree_->SetShareList(share_list, false);

    // Without sections (an empty tree, or users at its top) there is no tree
    // to flatten.
    flat_list_->setEnabled(tree_->IsShowingTree());
    OnFlatList();
    // In a read-only editor the box is ticked by now, so this switches to the shares-only view and
    // locks the tree; in an editable one the box is clear, and it returns at once if the tree
    // already shows everyone.
    OnSharesOnly();
    if (!with_permissions_) {
        permission_->setEnabled(false);
        permission_->hide();
    }
    UpdateButtons();
    ShowTrustLevel();
    AnchorControls();
    return shown_in_full;
}

// The group boxes and the trust caption have no member pointers, so they are found by type, among
// direct children only, which keeps the inner widgets of the tree and the combo out. At 100 wider
// than the design, the tree grows from 314 to 414 and the buttons move from 322 to 422.
void ShareListEditor::AnchorControls()
{
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QGroupBox*>(child) != nullptr || child == groups_box_ || child == folder_path_)
            AddControl(child, {0, 0, 1, 0});
    }
    for (QWidget* control : {static_cast<QWidget*>(group_confirm_), static_cast<QWidget*>(folder_confirm_),
                             static_cast<QWidget*>(permission_), static_cast<QWidget*>(details_),
                             static_cast<QWidget*>(fingerprint_)})
        AddControl(control, {1, 0, 1, 0});
    AddControl(tree_, {0, 0, 1, 1});
    AddControl(flat_list_, {0, 1, 0, 1});
    AddControl(shares_only_, {0, 1, 0, 1});
    for (QWidget* child : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (child != folder_path_)
            AddControl(child, {1, 1, 1, 1});
    }
    InitResize();
    // The page may have given the editor more room than its design already.
    ArrangeControls();
}

void ShareListEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // ArrangeControls comes before ShowFolderPath, which cuts the path to the label's new width;
    // tree and label may both be null still if a resize comes during construction.
    ArrangeControls();
    if (tree_ != nullptr)
        tree_->update();
    // The path's ellipsis follows the room the text has now.
    ShowFolderPath();
}

void ShareListEditor::SetFolderPath(const QStringList& folder_names)
{
    folder_names_ = folder_names;
    folder_path_->setToolTip(PlainToolTip(folder_names.join(QLatin1Char('\\'))));
    ShowFolderPath();
    UpdateButtons();
}

void ShareListEditor::ShowFolderPath()
{
    if (folder_path_ == nullptr)
        return;
    // The text is cut from the stored names each time, never from what the label shows, so a path
    // shortened at width 306 comes back whole when the editor grows enough.
    const QString path = folder_names_.join(QLatin1Char('\\'));
    folder_path_->setText(
        folder_path_->fontMetrics().elidedText(path, Qt::ElideMiddle, folder_path_->width()));
    folder_path_->update();
}

void ShareListEditor::GetShareList(vellumcrest_object_share_list& share_list) const
{
    tree_->GetShareList(share_list);
}

std::int32_t ShareListEditor::GetTrustLevel() const
{
    vellumcrest_object_share_list chosen;
    tree_->GetShareList(chosen);
    // Entries the snapshot does not know are handed back by the tree but are
    // none of its users.
    vellumcrest_object_share_list known;
    std::string name;
    std::int32_t word = 0;
    // get_next_share fills name and word and moves index on, so the loop has no step of its own;
    // an empty list gives -1 at once and the level is that of an empty list.
    for (int index = chosen.get_first_share(); index != -1;) {
        chosen.get_next_share(index, name, word);
        if (users_.lookup(name) != nullptr)
            known.set_share(name, word);
    }
    return users_.get_share_list_trust_level(known);
}

std::intptr_t ShareListEditor::OnListNotify(int /*control_id*/, NMHDR& record)
{
    // Selection reports during a view switch are dropped, since OnFlatList and OnSharesOnly update
    // the buttons once themselves at the end.
    if (record.code == TVN_SELCHANGED && !notifications_suspended_)
        UpdateButtons();
    return 0;
}

void ShareListEditor::customEvent(QEvent* event)
{
    if (WindowMessageEvent* message = AsWindowMessage(event);
        message != nullptr && message->number() == users_tree::kTreeChangedMessage) {
        // The trust level is brought up to date before the owner hears of the change, so a handler
        // that looks at the editor finds both in step.
        ShowTrustLevel();
        if (change_handler_)
            change_handler_();
        return;
    }
    QWidget::customEvent(event);
}

void ShareListEditor::OnConfirmGroup()
{
    const int entry = groups_box_->currentIndex();
    if (entry < 0 || read_only_)
        return;
    vellumcrest_object_share_list confirmed;
    if (services_.GetAccountDialogs().ConfirmShareGroup(groups_, groups_box_->itemData(entry).toInt(), users_,
                                                        confirmed) != vc::shell::kResultOk)
        return;
    MergeConfirmed(confirmed);
}

void ShareListEditor::OnConfirmFolderUsers()
{
    // The button is off then: documents in different folders have no one
    // folder whose users could be offered.
    if (folder_names_.isEmpty() || read_only_)
        return;
    vellumcrest_object_share_list folder_users;
    {
        WaitCursor wait(services_.GetWaitIndicator());
        services_.SetShareListFromUsers(folder_users, folder_names_);
        // Without the signed-in user a count of 0 means there is nobody else to offer: a folder
        // shared with that user alone ends in the prompt below. The user returns to the list, with
        // full share, only after the confirmation.
        folder_users.remove(services_.GetCurrentUserName().toStdString());
    }
    if (folder_users.get_share_count() == 0) {
        services_.GetPrompter().Prompt(this, QStringLiteral("There are no users to add."),
                                       QStringLiteral("Vellumcrest"), PromptIcon::Information,
                                       PromptButtons::Ok);
        return;
    }
    vellumcrest_object_share_list confirmed;
    if (services_.GetAccountDialogs().ConfirmShareGroup(folder_users, users_, confirmed) !=
        vc::shell::kResultOk)
        return;
    // The list the tree merges must keep the signed-in user in charge.
    confirmed.set_full_share(services_.GetCurrentUserName().toStdString());
    MergeConfirmed(confirmed);
}

void ShareListEditor::MergeConfirmed(const vellumcrest_object_share_list& confirmed)
{
    {
        // The shares-only view keeps the tree read-only, so it is left before the merge. The
        // signal is blocked because OnSharesOnly is called directly; it returns at once if the
        // view was off already.
        const QSignalBlocker blocker(shares_only_);
        shares_only_->setChecked(false);
    }
    OnSharesOnly();
    tree_->SetShareList(confirmed, true);
    UpdateButtons();
    ShowTrustLevel();
    // Even a group whose users are all on the list already was the user's
    // choice to keep.
    if (confirmed.get_share_count() > 0 && change_handler_)
        change_handler_();
}

void ShareListEditor::OnSetPermission()
{
    if (!with_permissions_ || read_only_)
        return;
    const UsersTreeMenu model = tree_->BuildContextMenu();
    if (model.empty())
        return;
    QMenu menu(this);
    FillQMenu(menu, model, tree_);
    menu.exec(permission_->mapToGlobal(permission_->rect().topRight()));
}

void ShareListEditor::OnFlatList()
{
    const bool flat = flat_list_->isChecked();
    if (flat == tree_->IsFlat())
        return;
    QElapsedTimer timer;
    timer.start();
    notifications_suspended_ = true;
    tree_->ShowFlatTree(flat);
    notifications_suspended_ = false;
    ReportFlip(services_, flat ? QStringLiteral("Tree->flat") : QStringLiteral("Flat->tree"), timer);
    UpdateButtons();
}

void ShareListEditor::OnSharesOnly()
{
    const bool only_shares = shares_only_->isChecked();
    if (only_shares == tree_->IsOnlySharesShown())
        return;
    QElapsedTimer timer;
    timer.start();
    notifications_suspended_ = true;
    tree_->ShowOnlyShares(only_shares);
    // In an editable editor ticking the box locks the tree and clearing it unlocks it; a read-only
    // editor stays locked both ways.
    tree_->SetReadOnly(read_only_ || only_shares);
    notifications_suspended_ = false;
    ReportFlip(services_, only_shares ? QStringLiteral("All->shares") : QStringLiteral("Shares->all"), timer);
    UpdateButtons();
}

void ShareListEditor::UpdateButtons()
{
    // This button is the last one made of the controls used below, so once it exists the others do
    // too.
    if (fingerprint_ == nullptr)
        return; // the tree reports its first selection while it is being made
    const bool selected = tree_->GetCurrentItem() != nullptr;
    // Any selected row will do here, a section as well, while details and fingerprint need a user.
    // The two confirm buttons can stay on in the shares-only view because MergeConfirmed leaves it
    // first.
    permission_->setEnabled(with_permissions_ && !read_only_ && selected && !tree_->IsOnlySharesShown());
    groups_box_->setEnabled(!read_only_);
    group_confirm_->setEnabled(!read_only_ && groups_box_->currentIndex() >= 0);
    folder_confirm_->setEnabled(!read_only_ && !folder_names_.isEmpty());
    const bool user = tree_->IsUserItem(tree_->GetCurrentItem());
    details_->setEnabled(user);
    fingerprint_->setEnabled(user);
}

void ShareListEditor::ShowTrustLevel()
{
    const std::int32_t level = GetTrustLevel();
    // The test asks whether there is an image, not whether its index is nonzero. A level without
    // one clears the icon and stores -1, but its name is still shown.
    if (const auto image = vc::users::TrustImageOfLevel(level)) {
        trust_icon_->setPixmap(vc::users::TrustPixmap(*image));
        trust_icon_->setProperty("imageIndex", *image);
    } else {
        trust_icon_->clear();
        trust_icon_->setProperty("imageIndex", -1);
    }
    trust_text_->setText(QString::fromLatin1(vellumcrest_user::get_trust_level_name(level)));
}
