/*
 * Shows a caller's share list in a users tree, lets it be edited there, and writes it back on an
 * accepted OK. The constructor settles which user snapshot is in use and builds the controls
 * around it; OnInitDialog then fills the tree, applies the caller's list and brings check boxes,
 * buttons and trust line in step. From there the tree holds the working selection: its
 * notifications and change messages lead to the two Update methods, which read it afresh. OnOK
 * collects that selection into a local list and checks the minimum before the caller's list is
 * replaced.
 */
#include "ui/users/share_lists/share_list_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/images/image_strips.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/security_session.h"
#include "ui/users/share_lists/confirm_share_group_dlg.h"
#include "ui/users/share_lists/share_list_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <utility>

namespace vc::users {

namespace {

// TVS_SHOWSELALWAYS keeps the selection visible when focus moves to a button, which matters
// because Details and Fingerprint act on the selected user.
constexpr std::uint32_t kShareTreeStyle =
    WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

// Stores the id twice, as the control id and as the object name in decimal, so a control can be
// found by number or through Qt's name lookup.
void Identify(QWidget* control, int id, const QRect& place)
{
    SetControlId(control, id);
    control->setObjectName(QString::number(id));
    control->setGeometry(place);
}

} // namespace

// A snapshot of some of the caller's users that borrows their records: it
// never deletes them, and forgets them when it goes.
class BorrowedUsers
{
public:
    BorrowedUsers(vellumcrest_user_info& owner, const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            vellumcrest_user* user = owner.lookup(name);
            if (user == nullptr) {
                LogMessage("CShareListDlg::CShareListDlg: " + name + " is not a user of the office");
                continue;
            }
            // A name given twice is added once: for bob, bob the second pass finds him already in
            // the snapshot. Without the check a second unique_ptr would claim the same record.
            if (snapshot_.lookup(name) == nullptr)
                snapshot_.add(std::unique_ptr<vellumcrest_user>(user));
        }
    }
    // The unique_ptrs made in the constructor only satisfy the signature of add. They must let go
    // here, before the destructor of snapshot_ runs, or records that still belong to the caller
    // would be deleted with it.
    ~BorrowedUsers() { snapshot_.forget_all(); }
    // A copy would hold the same borrowed records a second time.
    BorrowedUsers(const BorrowedUsers&) = delete;
    BorrowedUsers& operator=(const BorrowedUsers&) = delete;

    vellumcrest_user_info& Snapshot() { return snapshot_; }

private:
    vellumcrest_user_info snapshot_;
};

CShareListDlg::CShareListDlg(QWidget* parent, const QString& caption, const QString& prompt,
                             vellumcrest_object_share_list& share_list, vellumcrest_user_info& users,
                             const vellumcrest_share_groups& share_groups,
                             vc::security::SecuritySession& session,
                             const std::vector<std::string>* selectable_names, int minimum_count,
                             const QString& user_name)
    : CResizeDialog(parent), RegisteredDialog(this, false), caption_(caption), share_list_(share_list),
      users_(users), share_groups_(share_groups), session_(session), minimum_count_(minimum_count),
      user_name_(user_name)
{
    // A null pointer means no restriction, while an empty list gives an empty snapshot and so a
    // tree without users. This must come before BuildControls, which passes the result of
    // UsersInUse to the tree.
    if (selectable_names != nullptr)
        restricted_users_ = std::make_unique<BorrowedUsers>(users_, *selectable_names);
    BuildControls(prompt);
}

// Left to Qt, the tree would be deleted as a child widget in the base class destructor, which runs
// after restricted_users_ and the other members are gone.
CShareListDlg::~CShareListDlg()
{
    // The tree's items point into the restricted snapshot: it goes first.
    delete tree_;
}

vellumcrest_user_info& CShareListDlg::UsersInUse() const
{
    return restricted_users_ ? restricted_users_->Snapshot() : users_;
}

void CShareListDlg::BuildControls(const QString& prompt)
{
    using vc::security::AddButton;
    constexpr int kLeftWidth = 335;
    constexpr int kButtonLeft = 348;
    constexpr int kButtonWidth = 105;

    auto* prompt_label = new QLabel(prompt, this);
    // The prompt may name a document or a folder.
    prompt_label->setTextFormat(Qt::PlainText);
    Identify(prompt_label, kIdSharePrompt, QRect(7, 7, kLeftWidth, 16));
    auto* trust_caption = new QLabel(QStringLiteral("Trust Level:"), this);
    Identify(trust_caption, kIdShareTrustCaption, QRect(7, 28, 70, 18));
    trust_icon_ = new QLabel(this);
    Identify(trust_icon_, kIdShareTrustIcon, QRect(80, 29, 16, 16));
    trust_text_ = new QLabel(this);
    // The width makes the text end level with the boxes below: 100 + (335 - 93) = 342, the same as
    // 7 + 335.
    Identify(trust_text_, kIdShareTrustText, QRect(100, 28, kLeftWidth - 93, 18));

    groups_box_ = new QComboBox(this);
    Identify(groups_box_, kIdShareGroupsBox, QRect(7, 52, kLeftWidth, 22));
    confirm_and_add_ = AddButton(this, kIdConfirmAndAdd, QStringLiteral("&Confirm and Add..."),
                                 QRect(kButtonLeft, 51, kButtonWidth, 24));

    tree_ = new CUsersTreeCtrl(&UsersInUse(), session_.GetOfficeName(), session_.GetUsersTreeServices());
    tree_->Create(kShareTreeStyle, QRect(7, 80, kLeftWidth, 236), this, kIdShareUsersTree);
    tree_->setObjectName(QString::number(kIdShareUsersTree));

    flat_list_ = new QCheckBox(QStringLiteral("Show flat list"), this);
    Identify(flat_list_, kIdShowFlatList, QRect(7, 322, kLeftWidth, 20));
    selected_only_ = new QCheckBox(QStringLiteral("Show selected shares only (read-only)"), this);
    Identify(selected_only_, kIdShowSelectedOnly, QRect(7, 344, kLeftWidth, 20));

    auto* ok = AddButton(this, kIdOk, QStringLiteral("OK"), QRect(kButtonLeft, 80, kButtonWidth, 24));
    ok->setDefault(true);
    auto* cancel =
        AddButton(this, kIdCancel, QStringLiteral("Cancel"), QRect(kButtonLeft, 110, kButtonWidth, 24));
    auto* help = AddButton(this, kIdHelp, QStringLiteral("Help"), QRect(kButtonLeft, 140, kButtonWidth, 24));
    details_ = AddButton(this, kIdShareDetails, QStringLiteral("&Details..."),
                         QRect(kButtonLeft, 180, kButtonWidth, 24));
    fingerprint_ = AddButton(this, kIdShareFingerprint, QStringLiteral("&Fingerprint..."),
                             QRect(kButtonLeft, 210, kButtonWidth, 24));
    resize(460, 372);
    help->setEnabled(ProgramUsersGuide().IsAvailable());

    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(help, &QPushButton::clicked, this, [this] {
        OpenHelpTopic(this, ProgramUsersGuide(), HelpTopic::Documents, &session_.GetPrompter());
    });
    connect(details_, &QPushButton::clicked, this, [this] {
        tree_->DoUserDetailsDialog(tree_->GetCurrentItem());
        UpdateUserButtons();
    });
    connect(fingerprint_, &QPushButton::clicked, this, [this] { tree_->FingerprintSelected(); });
    connect(confirm_and_add_, &QPushButton::clicked, this, [this] { OnConfirmAndAdd(); });
    // Qt reports index -1 when no entry is current, so the button works only while a group is
    // chosen.
    connect(groups_box_, &QComboBox::currentIndexChanged, this,
            [this](int index) { confirm_and_add_->setEnabled(index >= 0); });
    connect(flat_list_, &QCheckBox::toggled, this, [this] { OnFlatList(); });
    connect(selected_only_, &QCheckBox::toggled, this, [this] { OnSelectedOnly(); });
}

void CShareListDlg::OnInitDialog()
{
    CResizeDialog::OnInitDialog();
    setWindowTitle(caption_);
    {
        // The blockers keep toggled from running the handlers on a tree that has not been
        // initialized or filled yet.
        const QSignalBlocker flat_blocker(flat_list_);
        const QSignalBlocker selected_blocker(selected_only_);
        flat_list_->setChecked(false);
        selected_only_->setChecked(false);
    }

    {
        const QSignalBlocker blocker(groups_box_);
        const auto& groups = share_groups_.get_share_groups();
        // Each entry carries its position in get_share_groups as item data; OnConfirmAndAdd hands
        // that number to the confirmation dialog.
        for (std::size_t index = 0; index < groups.size(); ++index)
            groups_box_->addItem(TrustPixmap(kShareGroupImage),
                                 QString::fromStdString(groups[index]->get_name()), static_cast<int>(index));
        // Qt makes the first entry added to an empty box current. Resetting to -1 leaves no group
        // chosen until the user picks one.
        groups_box_->setCurrentIndex(-1);
    }

    tree_->Initialize(false, false);
    tree_->FillTree(user_name_);
    tree_->SetShareList(share_list_, false);

    flat_list_->setEnabled(tree_->IsShowingTree());
    // Both handlers return at once when the tree already matches its box, so these calls change
    // the view only if the tree starts in another mode.
    OnFlatList();
    OnSelectedOnly();
    UpdateUserButtons();
    // The index changes above were made with signals blocked, so the connected slot has not set
    // this state.
    confirm_and_add_->setEnabled(groups_box_->currentIndex() >= 0);
    UpdateTrustLevel();

    AddControl(groups_box_, {0, 0, 1, 0});
    AddControl(trust_text_, {0, 0, 1, 0});
    AddControl(confirm_and_add_, {1, 0, 1, 0});
    AddControl(tree_, {0, 0, 1, 1});
    AddControl(flat_list_, {0, 1, 0, 1});
    AddControl(selected_only_, {0, 1, 0, 1});
    for (int id : {kIdOk, kIdCancel, kIdHelp, kIdShareDetails, kIdShareFingerprint})
        AddControl(id, {1, 0, 1, 0});
    // Reads the same section and entry that SavePlacement writes. A dialog without a parent is
    // placed relative to itself.
    LoadPlacement(parentWidget() != nullptr ? parentWidget() : this, kDialogSettingsSection,
                  QString::fromLatin1(kShareListPlacementEntry));
}

std::intptr_t CShareListDlg::OnListNotify(int /*control_id*/, NMHDR& record)
{
    if (record.code == TVN_SELCHANGED)
        UpdateUserButtons();
    return 0;
}

// A tree change can alter both the choice and the current item, so trust line and buttons are
// refreshed together. The message is consumed here; other events go on to the base class.
void CShareListDlg::customEvent(QEvent* event)
{
    if (WindowMessageEvent* message = AsWindowMessage(event);
        message != nullptr && message->number() == users_tree::kTreeChangedMessage) {
        UpdateTrustLevel();
        UpdateUserButtons();
        return;
    }
    CResizeDialog::customEvent(event);
}

void CShareListDlg::UpdateTrustLevel()
{
    vellumcrest_object_share_list selection;
    tree_->GetShareList(selection);
    // Only the tree's own users count: the list handed in may name users
    // this snapshot does not know.
    vellumcrest_user_info& users = UsersInUse();
    vellumcrest_object_share_list known;
    std::string name;
    std::int32_t word = 0;
    for (int index = selection.get_first_share(); index != -1;) {
        // Fills name and word and moves index on to the next share, with -1 after the last, so the
        // loop header has no step of its own. If the selection names carol and bob but the
        // snapshot has only bob, known ends up with bob's word alone.
        selection.get_next_share(index, name, word);
        if (users.lookup(name) != nullptr)
            known.set_share(name, word);
    }
    const std::int32_t level = users.get_share_list_trust_level(known);
    if (const auto image = TrustImageOfLevel(level)) {
        trust_icon_->setPixmap(TrustPixmap(*image));
        trust_icon_->setProperty("imageIndex", *image);
    }
    trust_text_->setText(QString::fromLatin1(vellumcrest_user::get_trust_level_name(level)));
}

void CShareListDlg::UpdateUserButtons()
{
    if (details_ == nullptr)
        return; // the tree reports its first selection while it is being created
    // Both buttons need a single user to act on, so any item that is not a user, such as no
    // selection, turns them off.
    const bool user = tree_->IsUserItem(tree_->GetCurrentItem());
    details_->setEnabled(user);
    fingerprint_->setEnabled(user);
}

void CShareListDlg::OnConfirmAndAdd()
{
    const int entry = groups_box_->currentIndex();
    if (entry < 0)
        return;
    CConfirmShareGroupDlg confirm(share_groups_, groups_box_->itemData(entry).toInt(), UsersInUse(), session_,
                                  this);
    if (confirm.DoModal() != kIdOk)
        return;
    {
        // With the signal blocked, OnSelectedOnly does not run; the view is switched explicitly
        // below, and only if it is still limited to shares.
        const QSignalBlocker blocker(selected_only_);
        selected_only_->setChecked(false);
    }
    if (tree_->IsOnlySharesShown())
        tree_->ShowOnlyShares(false);
    // The list is read while the confirmation dialog still exists. The caller's own list is not
    // touched here; the added users reach it only through OnOK.
    tree_->SetShareList(confirm.GetConfirmedList(), true);
    UpdateTrustLevel();
    UpdateUserButtons();
}

void CShareListDlg::OnFlatList()
{
    const bool flat = flat_list_->isChecked();
    // Makes the call harmless when box and tree agree, which OnInitDialog relies on. A real switch
    // is timed and reported, for example as "Tree->flat flip = 12ms".
    if (flat == tree_->IsFlat())
        return;
    QElapsedTimer timer;
    timer.start();
    tree_->ShowFlatTree(flat);
    session_.ShowDebugMessage(QStringLiteral("%1 flip = %2ms")
                                  .arg(flat ? QStringLiteral("Tree->flat") : QStringLiteral("Flat->tree"))
                                  .arg(timer.elapsed()));
    UpdateUserButtons();
}

void CShareListDlg::OnSelectedOnly()
{
    const bool only_shares = selected_only_->isChecked();
    // The same guard as in OnFlatList; it also covers OnConfirmAndAdd, which changes box and tree
    // together without this handler.
    if (only_shares == tree_->IsOnlySharesShown())
        return;
    QElapsedTimer timer;
    timer.start();
    tree_->ShowOnlyShares(only_shares);
    session_.ShowDebugMessage(
        QStringLiteral("%1 flip = %2ms")
            .arg(only_shares ? QStringLiteral("All->shares") : QStringLiteral("Shares->all"))
            .arg(timer.elapsed()));
    UpdateUserButtons();
}

void CShareListDlg::OnOK()
{
    // The caller's list changes only when OK is accepted: a refused OK
    // followed by Cancel must hand back the list as it came, members the
    // tree leaves out (disabled users) included.
    vellumcrest_object_share_list chosen(share_list_);
    tree_->GetShareList(chosen);
    // -1 switches the check off, and 0 has the same effect because a count is never below it. With
    // a minimum of 2 and one share chosen, 1 < 2 shows the warning and the dialog stays open with
    // the selection intact.
    if (minimum_count_ != -1 && chosen.get_share_count() < minimum_count_) {
        const QString text = minimum_count_ == 1
                                 ? QStringLiteral("You must select at least one user.")
                                 : QStringLiteral("You must select at least %1 users.").arg(minimum_count_);
        session_.GetPrompter().Prompt(this, text, QString::fromLatin1(kShareListMessageCaption),
                                      PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    // Past this point nothing can refuse the OK, so the caller's list is replaced in one step.
    share_list_ = std::move(chosen);
    SavePlacement();
    EndDialog(kIdOk);
}

void CShareListDlg::OnCancel()
{
    // Cancel keeps the window placement as OK does, but leaves share_list_ alone.
    SavePlacement();
    CResizeDialog::OnCancel();
}

void CShareListDlg::SavePlacement()
{
    // The qualification is required: this class's own SavePlacement, which takes no arguments,
    // hides the inherited one.
    CResize::SavePlacement(kDialogSettingsSection, QString::fromLatin1(kShareListPlacementEntry));
}

} // namespace vc::users
