/*
 * Lets the user confirm, member by member, who is taken from a share group or a plain share list,
 * and with which permission. The constructors only build the controls; OnInitDialog reads the
 * source once and turns each eligible member into a ticked row. From then on the rows hold the
 * state: the permission menu and the tick buttons change the rows, and OnOK rebuilds
 * confirmed_list_ from them. A null share_groups_ marks the list form, and the code tests it
 * before each use of the group index.
 */
#include "ui/users/share_lists/confirm_share_group_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/keys/signature_dialog.h"
#include "ui/security/office_options.h"
#include "ui/security/security_session.h"
#include "ui/users/share_lists/share_list_controls.h"

#include <QActionGroup>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidgetItem>

#include <string>

namespace vc::users {

namespace {

// The order is fixed in two more places, the column titles in OnInitDialog and the texts of a new
// row in AddMemberRow; all three have to change together.
constexpr int kNameColumn = 0;
constexpr int kFullNameColumn = 1;
constexpr int kPermissionColumn = 2;
// Item data: the member's position in the source list (name column) and
// its word (permission column).
constexpr int kDataRole = Qt::UserRole;

constexpr const char* kRefusedMemberText =
    "The following user is disabled or does not have sufficied keys\nand so cannot be added to the share "
    "list:\n\n%1";
constexpr const char* kGroupSignatureNote = "This digital signature applies to the share group.";

// Reads the permission from the item data, not from the text shown, because the text of a word
// outside the three levels cannot be turned back into that word.
std::int32_t RowWord(const QTreeWidgetItem& row)
{
    return row.data(kPermissionColumn, kDataRole).toInt();
}

} // namespace

// Keeps a pointer to the record, not a copy, so the record has to outlive the dialog and keep its
// group at this index. The index is used unchecked and has to be valid.
CConfirmShareGroupDlg::CConfirmShareGroupDlg(const vellumcrest_share_groups& share_groups,
                                             std::int32_t group_index, vellumcrest_user_info& users,
                                             vc::security::SecuritySession& session, QWidget* parent)
    : CResizeDialog(parent), RegisteredDialog(this, false), share_groups_(&share_groups),
      group_index_(group_index), users_(users), session_(session)
{
    BuildControls();
}

// The null record selects the list form. The index -1 is a mere filler, since Source, OnInitDialog
// and OnVerify test the pointer before they use the index.
CConfirmShareGroupDlg::CConfirmShareGroupDlg(const vellumcrest_object_share_list& share_list,
                                             vellumcrest_user_info& users,
                                             vc::security::SecuritySession& session, QWidget* parent)
    : CResizeDialog(parent), RegisteredDialog(this, false), share_groups_(nullptr), group_index_(-1),
      users_(users), source_list_(share_list), session_(session)
{
    BuildControls();
}

CConfirmShareGroupDlg::~CConfirmShareGroupDlg() = default;

// Runs from both constructors, before any member is read, so it treats both forms alike;
// OnInitDialog later hides Verify in the list form.
void CConfirmShareGroupDlg::BuildControls()
{
    using vc::security::AddButton;
    members_ = vc::security::AddReportList(this, kIdConfirmMembersList, QRect(7, 7, 300, 286));
    members_->setRootIsDecorated(false);
    // Without this policy Qt does not emit customContextMenuRequested, and the right-click handler
    // connected below would not run.
    members_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list ends at 7 + 300 = 307, so the buttons start 7 further right; they end at 314 + 99 =
    // 413, which leaves the same margin of 7 in the width of 420.
    constexpr int kButtonLeft = 314;
    constexpr int kButtonWidth = 99;
    auto* ok = AddButton(this, kIdOk, QStringLiteral("OK"), QRect(kButtonLeft, 7, kButtonWidth, 24));
    ok->setDefault(true);
    auto* cancel =
        AddButton(this, kIdCancel, QStringLiteral("Cancel"), QRect(kButtonLeft, 37, kButtonWidth, 24));
    auto* help = AddButton(this, kIdHelp, QStringLiteral("Help"), QRect(kButtonLeft, 67, kButtonWidth, 24));
    verify_ = AddButton(this, kIdConfirmVerify, QStringLiteral("&Verify..."),
                        QRect(kButtonLeft, 107, kButtonWidth, 24));
    permission_ = AddButton(this, kIdConfirmPermission, QStringLiteral("&Permission..."),
                            QRect(kButtonLeft, 137, kButtonWidth, 24));
    auto* all = AddButton(this, kIdConfirmSelectAll, QStringLiteral("Select &All"),
                          QRect(kButtonLeft, 177, kButtonWidth, 24));
    auto* none = AddButton(this, kIdConfirmSelectNone, QStringLiteral("Select &None"),
                           QRect(kButtonLeft, 207, kButtonWidth, 24));
    resize(420, 300);
    help->setEnabled(ProgramUsersGuide().IsAvailable());

    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(help, &QPushButton::clicked, this, [this] {
        OpenHelpTopic(this, ProgramUsersGuide(), HelpTopic::Documents, &session_.GetPrompter());
    });
    connect(verify_, &QPushButton::clicked, this, [this] { OnVerify(); });
    connect(permission_, &QPushButton::clicked, this,
            [this] { ShowPermissionMenu(permission_->mapToGlobal(permission_->rect().topRight())); });
    connect(all, &QPushButton::clicked, this, [this] { TickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { TickAll(false); });
    connect(members_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // The menu acts on the selection, not on the row under the pointer. The test for a selected
    // row keeps a right click on empty space or on an unselected row from opening a menu for some
    // other row.
    connect(members_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        const QTreeWidgetItem* row = members_->itemAt(position);
        if (row != nullptr && row->isSelected())
            ShowPermissionMenu(members_->viewport()->mapToGlobal(position));
    });
}

// Gives both forms one way to their members: a reference into the record for a group, or the
// dialog's own copy for a share list.
const vellumcrest_object_share_list& CConfirmShareGroupDlg::Source() const
{
    if (share_groups_ != nullptr)
        return share_groups_->get_share_groups()[static_cast<std::size_t>(group_index_)]->get_members();
    return source_list_;
}

// Completes the dialog in a fixed order: the columns have to exist before rows are added and
// before their saved widths are loaded.
void CConfirmShareGroupDlg::OnInitDialog()
{
    WaitCursor wait(session_.GetWaitIndicator());
    CResizeDialog::OnInitDialog();

    const int shares[] = {1, 1, 1};
    vc::security::SetShareColumns(
        *members_, {QStringLiteral("Username"), QStringLiteral("Full Name"), QStringLiteral("Permissions")},
        shares, 3);

    if (share_groups_ != nullptr) {
        setWindowTitle(
            QStringLiteral("Add Share Group Users - ") +
            QString::fromStdString(
                share_groups_->get_share_groups()[static_cast<std::size_t>(group_index_)]->get_name()));
    } else {
        setWindowTitle(QStringLiteral("Add Document Folder Users"));
        verify_->setEnabled(false);
        verify_->setVisible(false);
    }

    // The source is only read here. Later changes stay in the rows, so neither the record nor the
    // copied list is altered by this dialog.
    const vellumcrest_object_share_list& source = Source();
    const std::int32_t months = session_.GetOfficeOptions().KeyExpiryMonths;
    std::string name;
    std::int32_t word = 0;
    // The loop has no step of its own: get_next_share moves the index on as it fills name and
    // word. It therefore has to come before the continue below, or an unknown member would be read
    // again without end.
    for (int index = source.get_first_share(); index != -1;) {
        source.get_next_share(index, name, word);
        const vellumcrest_user* user = users_.lookup(name);
        if (user == nullptr) {
            LogMessage("CConfirmShareGroupDlg::OnInitDialog: " + name + " is not a user of the office");
            continue;
        }
        // A known user who may not join is left out without a message; OnOK, in contrast, reports
        // a refusal, because the user has already seen and ticked that row.
        if (MayJoinShareList(*user, months))
            AddMemberRow(*user, word);
    }

    AddControl(members_, {0, 0, 1, 1});
    for (int id : {kIdOk, kIdCancel, kIdHelp, kIdConfirmVerify, kIdConfirmPermission, kIdConfirmSelectAll,
                   kIdConfirmSelectNone})
        AddControl(id, {1, 0, 1, 0});
    LoadPlacement(parentWidget() != nullptr ? parentWidget() : this, kDialogSettingsSection,
                  QString::fromLatin1(kConfirmSharePlacementEntry));
    members_->LoadColumnWidths(kDialogSettingsSection, kConfirmShareListEntry);
    // No selection has changed yet, so the state of Permission has to be set once by hand.
    UpdateButtons();
}

void CConfirmShareGroupDlg::AddMemberRow(const vellumcrest_user& user, std::int32_t word)
{
    auto* row = new QTreeWidgetItem({QString::fromStdString(user.get_username()),
                                     QString::fromStdString(user.get_full_name()), PermissionText(word)});
    row->setData(kNameColumn, kDataRole, members_->topLevelItemCount());
    // A level is confirmed with its own word; any other word as it stands.
    const auto level = LevelOfWord(word);
    // For example, 0x200001F3 matches Author in its low 29 bits and is stored as plain 499, so the
    // marker bit does not reach the confirmed list. A word such as 3 matches no level and stays 3.
    row->setData(kPermissionColumn, kDataRole, level ? level->word : word);
    // A level without a pictogram, such as Unknown, leaves the name without an icon.
    if (const auto image = TrustImageOfLevel(user.trust_path.level))
        row->setIcon(kNameColumn, TrustPixmap(*image));
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(kNameColumn, Qt::Checked);
    // From here on the list owns the row and deletes it.
    members_->addTopLevelItem(row);
}

void CConfirmShareGroupDlg::UpdateButtons()
{
    permission_->setEnabled(!members_->selectedItems().isEmpty());
}

// Serves both the button and the right click; the caller supplies only the place on the screen.
// With nothing selected it does nothing.
void CConfirmShareGroupDlg::ShowPermissionMenu(const QPoint& global_position)
{
    const QList<QTreeWidgetItem*> selected = members_->selectedItems();
    if (selected.isEmpty())
        return;
    // The first selected row decides which item is checked. If its word is none of the three
    // levels, no item is checked.
    const auto current = LevelOfWord(RowWord(*selected.front()));
    QMenu menu(this);
    // An action group is exclusive by default, so one level at most is checked. As a child of the
    // menu it goes away with it.
    auto* levels = new QActionGroup(&menu);
    for (const PermissionLevel& level : kPermissionLevels) {
        QAction* action = menu.addAction(QString::fromLatin1(level.text));
        action->setCheckable(true);
        action->setChecked(current && current->command == level.command);
        action->setData(level.command);
        levels->addAction(action);
    }
    // exec returns null when the menu is dismissed, and the row then keeps its permission.
    if (const QAction* chosen = menu.exec(global_position))
        SetSelectedPermission(chosen->data().toUInt());
}

// Turns a menu command into a level and applies it to the first selected row: 32854, for example,
// stores 499 and shows "Author". An unknown command or an empty selection changes nothing.
void CConfirmShareGroupDlg::SetSelectedPermission(std::uint32_t command)
{
    const auto level = LevelOfCommand(command);
    const QList<QTreeWidgetItem*> selected = members_->selectedItems();
    if (!level || selected.isEmpty())
        return;
    QTreeWidgetItem* row = selected.front();
    // Word and text have to change together, since OnOK reads the word while the user sees the
    // text.
    row->setData(kPermissionColumn, kDataRole, level->word);
    row->setText(kPermissionColumn, QString::fromLatin1(level->text));
}

// Changes ticks only and does not ask whether a member may still join; OnOK does that.
void CConfirmShareGroupDlg::TickAll(bool ticked)
{
    for (int index = 0; index < members_->topLevelItemCount(); ++index)
        members_->topLevelItem(index)->setCheckState(kNameColumn, ticked ? Qt::Checked : Qt::Unchecked);
}

// Finds the signer by the name in the signature and hands signer, signature and check to the
// signature dialog. Without a known signer there is no one to show, so it stops with a warning.
void CConfirmShareGroupDlg::OnVerify()
{
    if (share_groups_ == nullptr)
        return;
    const vellumcrest_digital_signature& signature = share_groups_->get_share_group_signature(group_index_);
    const vellumcrest_user* signer = users_.lookup(signature.signer_user_name);
    if (signer == nullptr) {
        // The group came from the office; its signer may not be known here yet.
        LogMessage("CConfirmShareGroupDlg::OnVerify: the signer " + signature.signer_user_name +
                   " is not a user of the office");
        session_.GetPrompter().Prompt(this, QString::fromLatin1(vc::security::kNoKeyText),
                                      QString::fromLatin1(kShareListMessageCaption), PromptIcon::Warning,
                                      PromptButtons::Ok);
        return;
    }
    // The record shown may be a working copy that differs from what is
    // stored under the group's name: the check is of what the user sees.
    vc::security::CSignatureDialog dialog(
        this, session_, QString::fromLatin1(kGroupSignatureNote), *signer, signature,
        vc::security::ShareGroupRecordSignatureCheck(session_.Engine(), *share_groups_, group_index_));
    // The outcome is only shown: it changes no tick and does not decide whether OK is accepted.
    dialog.DoModal();
}

// Goes through all rows before it decides, so that one press reports every refused member. With
// three ticked and the second refused, the first and third are in the list but the dialog stays
// open; the next press builds the list anew. With no row ticked nothing is refused, and the dialog
// closes with an empty list.
void CConfirmShareGroupDlg::OnOK()
{
    // An earlier press that ended in a refusal may have left members here, some of whom the user
    // has unticked since.
    confirmed_list_.remove_all();
    const std::int32_t months = session_.GetOfficeOptions().KeyExpiryMonths;
    bool refused = false;
    for (int index = 0; index < members_->topLevelItemCount(); ++index) {
        QTreeWidgetItem* row = members_->topLevelItem(index);
        if (row->checkState(kNameColumn) != Qt::Checked)
            continue;
        const std::string name = row->text(kNameColumn).toStdString();
        const vellumcrest_user* user = users_.lookup(name);
        // The lookup is repeated because the user may be gone from the snapshot by now; null
        // counts as a refusal.
        if (user != nullptr && MayJoinShareList(*user, months)) {
            confirmed_list_.set_share(name, RowWord(*row));
            continue;
        }
        session_.GetPrompter().Prompt(
            this, QString::fromLatin1(kRefusedMemberText).arg(row->text(kNameColumn)),
            QString::fromLatin1(kShareListMessageCaption), PromptIcon::Warning, PromptButtons::Ok);
        // Unticked, the member is skipped by the next OK and not reported a second time.
        row->setCheckState(kNameColumn, Qt::Unchecked);
        refused = true;
    }
    if (refused)
        return;
    SaveSettings();
    EndDialog(kIdOk);
}

// After a refused OK the confirmed list may already hold members, so callers should read it only
// when the dialog ended with kIdOk.
void CConfirmShareGroupDlg::OnCancel()
{
    SaveSettings();
    CResizeDialog::OnCancel();
}

// Has to use the same section and entries that OnInitDialog loads from, or the saved layout is not
// found again.
void CConfirmShareGroupDlg::SaveSettings()
{
    SavePlacement(kDialogSettingsSection, QString::fromLatin1(kConfirmSharePlacementEntry));
    members_->SaveColumnWidths(kDialogSettingsSection, kConfirmShareListEntry);
}

} // namespace vc::users
