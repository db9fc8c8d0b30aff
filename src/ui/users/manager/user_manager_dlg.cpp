/*
 * Runs the editor of an office's users: a tree drawn over the shared snapshot, with buttons, menu
 * commands and double clicks that act on the tree's current item. The constructor builds the
 * controls, and OnInitDialog later fills them and chooses between a fresh and a reopened start.
 * Menu picks go through the tree and come back to OnCommand, which calls the same handlers as the
 * buttons. A handler that changes something ends up in SetModified, which unlocks OK and makes
 * Cancel ask first. New records go into the snapshot before the tree gets an item for them,
 * because the items point at records the snapshot owns.
 */
#include "ui/users/manager/user_manager_dlg.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/resize/window_placement.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/components/users_tree/users_tree_menu.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/security_session.h"
#include "ui/users/manager/user_manager_details_dlg.h"
#include "ui/users/manager/user_manager_section_dlg.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <unordered_set>

namespace vc::users {

namespace {

using namespace users_tree;

// TVS_SHOWSELALWAYS asks for the selection to stay visible without focus, which matters here
// because clicking a button takes the focus while the button acts on the selected item.
constexpr std::uint32_t kManagerTreeStyle =
    WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

// Radio buttons with the same parent are exclusive in Qt, so the three made here form one choice
// without a button group. The object name is the id in decimal, for example "1116".
QRadioButton* AddRadio(QWidget* parent, int id, const QString& text, const QRect& place)
{
    auto* radio = new QRadioButton(text, parent);
    SetControlId(radio, id);
    radio->setObjectName(QString::number(id));
    radio->setGeometry(place);
    return radio;
}

// The child folder of the kind and name, or null.
HTREEITEM FindFolder(const CUsersTreeCtrl& tree, HTREEITEM parent, std::intptr_t kind,
                     const std::string& name)
{
    // Looks at direct children only and needs both kind and text to match, so a user or a
    // subsection with the same text is passed over. The comparison is exact: "sales" does not find
    // "Sales".
    for (HTREEITEM child = tree.GetChildItem(parent); child != nullptr;
         child = tree.GetNextSiblingItem(child))
        if (tree.GetItemData(child) == kind && tree.GetItemText(child) == name)
            return child;
    return nullptr;
}

} // namespace

CUserManagerDlg::CUserManagerDlg(const QString& office_name, vellumcrest_user_info& users,
                                 const QString& user_name, vc::security::SecuritySession& session,
                                 vc::shell::NewUserEmailMode email_mode, bool reopened,
                                 const QString& reopen_message, QWidget* parent)
    : CResizeDialog(parent), RegisteredDialog(this, true), office_name_(office_name), users_(users),
      user_name_(user_name), session_(session), email_mode_(email_mode), reopened_(reopened),
      reopen_message_(reopen_message)
{
    // Needs users_, office_name_ and session_ already set, since the tree is constructed from
    // them.
    BuildControls();
}

// Left to Qt, the tree would go in the QWidget destructor, after this class's members. Deleting it
// here also takes it off the dialog's list of children, so it is not deleted a second time.
CUserManagerDlg::~CUserManagerDlg()
{
    // The tree's items point into the snapshot's records: the tree goes
    // while they are certainly there.
    delete tree_;
}

void CUserManagerDlg::BuildControls()
{
    using vc::security::AddButton;
    // The columns add up to the size set at the end: the tree spans 7 to 387, the buttons 396 to
    // 501, and a margin of 7 gives the width 508.
    constexpr int kTreeWidth = 380;
    constexpr int kButtonLeft = 396;
    constexpr int kButtonWidth = 105;

    // The tree is created before the buttons and may already notify this dialog from Create, while
    // the button pointers are still null; UpdateButtons allows for that.
    tree_ = new CUsersTreeCtrl(&users_, office_name_, session_.GetUsersTreeServices());
    tree_->Create(kManagerTreeStyle, QRect(7, 7, kTreeWidth, 300), this, kIdUserManagerTree);
    tree_->setObjectName(QString::number(kIdUserManagerTree));

    const auto button = [&](int id, const char* text, int top) {
        return AddButton(this, id, QString::fromLatin1(text), QRect(kButtonLeft, top, kButtonWidth, 24));
    };
    ok_ = button(kIdOk, "OK", 7);
    ok_->setDefault(true);
    QPushButton* cancel = button(kIdCancel, "Cancel", 37);
    QPushButton* help = button(kIdUserManagerHelp, "Help", 67);
    new_ = button(kIdUserManagerNew, "&New...", 107);
    edit_ = button(kIdUserManagerEdit, "&Edit...", 137);
    delete_ = button(kIdUserManagerDelete, "&Delete", 167);
    QPushButton* export_all = button(kIdUserManagerExport, "&Export All...", 207);
    QPushButton* import = button(kIdUserManagerImport, "&Import...", 237);

    no_email_ =
        AddRadio(this, kIdNoNewUserEmail, QStringLiteral("Do not send notification email to new users"),
                 QRect(7, 314, kTreeWidth, 20));
    email_ = AddRadio(this, kIdNewUserEmail, QStringLiteral("Send notification email to new users"),
                      QRect(7, 336, kTreeWidth, 20));
    email_with_passphrase_ =
        AddRadio(this, kIdNewUserEmailWithPassphrase,
                 QStringLiteral("Send notification email and temporary password to new users"),
                 QRect(7, 358, kTreeWidth, 20));
    resize(508, 386);

    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    ConnectHelpButton(*help, &session_.GetPrompter(), HelpTopic::Users);
    connect(new_, &QPushButton::clicked, this, [this] { OnNewButton(); });
    connect(edit_, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(export_all, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(import, &QPushButton::clicked, this, [this] { OnImport(); });
}

void CUserManagerDlg::OnInitDialog()
{
    // The steps below depend on their order: the caption must be set before SetModified appends
    // its " *", and the start state must be settled before the closing UpdateButtons.
    CResizeDialog::OnInitDialog();
    setWindowTitle(QString::fromLatin1(kUserManagerCaption));
    setWindowIcon(QApplication::windowIcon());

    tree_->Initialize(true, false);
    tree_->FillTree(user_name_);

    if (reopened_) {
        switch (email_mode_) {
        case vc::shell::NewUserEmailMode::WithoutPassphrases:
            email_->setChecked(true);
            break;
        case vc::shell::NewUserEmailMode::WithTemporaryPassphrases:
            email_with_passphrase_->setChecked(true);
            break;
        case vc::shell::NewUserEmailMode::None:
            no_email_->setChecked(true);
            break;
        }
        // The refused request's users are new ones or changed ones: the
        // choice stays usable whichever they are.
        EnableEmailChoice(true);
        // Nothing was changed in this dialog yet, but the snapshot still carries the refused
        // changes, so OK must be usable at once and Cancel must ask.
        SetModified();
    } else {
        // A fresh start needs the default checked even though the choice is disabled, because OnOK
        // reads the checked button whether or not it is enabled.
        no_email_->setChecked(true);
        EnableEmailChoice(false);
        ok_->setEnabled(false);
    }

    AddControl(tree_, {0, 0, 1, 1});
    for (int id : {kIdOk, kIdCancel, kIdUserManagerHelp, kIdUserManagerNew, kIdUserManagerEdit,
                   kIdUserManagerDelete, kIdUserManagerExport, kIdUserManagerImport})
        AddControl(id, {1, 0, 1, 0});
    for (QRadioButton* radio : {no_email_, email_, email_with_passphrase_})
        AddControl(radio, {0, 1, 0, 1});
    // Without a parent window the dialog itself serves as the reference. Section and entry must
    // stay the same as in SavePlacement, or the stored placement is not found again.
    LoadPlacement(parentWidget() != nullptr ? parentWidget() : this, kDialogSettingsSection,
                  QString::fromLatin1(kUserManagerPlacementEntry));
    UpdateButtons();
    // Posted rather than shown directly, so that initialization finishes before a message box can
    // appear. It is posted on a fresh start too; the handler then does nothing with it.
    PostWindowMessage(this, kShowReopenReasonMessage, 0, 0);
}

// Handles the two window messages meant for this dialog and passes other events to the base class.
// The tree-changed message covers changes that did not come through a handler here, so it has to
// mark the dialog modified and refresh the buttons itself.
void CUserManagerDlg::customEvent(QEvent* event)
{
    if (WindowMessageEvent* message = AsWindowMessage(event)) {
        if (message->number() == kShowReopenReasonMessage) {
            if (reopened_)
                session_.GetPrompter().Prompt(this, reopen_message_, QString::fromLatin1(kMessageCaption),
                                              PromptIcon::Warning, PromptButtons::Ok);
            return;
        }
        if (message->number() == kTreeChangedMessage) {
            SetModified();
            UpdateButtons();
            return;
        }
    }
    CResizeDialog::customEvent(event);
}

void CUserManagerDlg::SetModified()
{
    // Without this guard a second change would append another " *" to the caption.
    if (modified_)
        return;
    modified_ = true;
    setWindowTitle(windowTitle() + QStringLiteral(" *"));
    ok_->setEnabled(true);
}

void CUserManagerDlg::EnableEmailChoice(bool on)
{
    for (QRadioButton* radio : {no_email_, email_, email_with_passphrase_})
        radio->setEnabled(on);
}

// A double click opens the details for a user item only and answers 1 for handled; on a folder it
// answers 0 and leaves the click to the tree.
std::intptr_t CUserManagerDlg::OnListNotify(int /*control_id*/, NMHDR& record)
{
    if (record.code == TVN_SELCHANGED) {
        UpdateButtons();
    } else if (record.code == NM_DBLCLK && tree_ != nullptr && tree_->IsUserItem(tree_->GetCurrentItem())) {
        OnEdit();
        return 1;
    }
    return 0;
}

void CUserManagerDlg::UpdateButtons()
{
    // delete_ is the last of the three buttons to be created, so once it is set new_ and edit_ are
    // set as well.
    if (delete_ == nullptr)
        return; // the tree reports its first selection while it is being created
    // The tree's item, which follows the selection before the owner hears
    // of it.
    HTREEITEM item = tree_->GetCurrentItem();
    const std::intptr_t kind = item != nullptr ? tree_->GetItemData(item) : 0;
    const bool folder = kind == kSectionItem || kind == kSubsectionItem;
    const bool user = tree_->IsUserItem(item);
    new_->setEnabled(item != nullptr);
    edit_->setEnabled(folder || user);
    // A folder can be deleted only while it is empty: a section holding one user has Edit on and
    // Delete off, and Delete comes on when that user is gone.
    delete_->setEnabled(user || (folder && !tree_->ItemHasChildren(item)));
}

// Returns true for the five commands handled here, even when the handler gave up or the user
// cancelled; false means the command is not one of this dialog's.
bool CUserManagerDlg::OnCommand(std::uint32_t command_id)
{
    switch (command_id) {
    case kCommandNewUser:
        OnNewUser();
        return true;
    case kCommandNewSection:
        OnNewSection();
        return true;
    case kCommandNewSubsection:
        OnNewSubsection();
        return true;
    case kCommandEdit:
        OnEdit();
        return true;
    case kCommandDelete:
        OnDelete();
        return true;
    default:
        return false;
    }
}

void CUserManagerDlg::OnNewButton()
{
    // The first entry of the tree's context menu holds the "New" items as its children. Using it
    // here keeps the button and the context menu offering the same items for the current
    // selection.
    const UsersTreeMenu tree_menu = tree_->BuildContextMenu();
    if (tree_menu.empty() || tree_menu.front().children.empty())
        return;
    QMenu menu(this);
    // Routed through the tree, so that its owner (this dialog) answers first.
    FillQMenu(menu, tree_menu.front().children, tree_);
    // The top right corner of the button in screen coordinates, so the menu opens beside it.
    const QPoint corner = new_->mapToGlobal(QPoint(new_->width(), 0));
    if (menu_runner_)
        menu_runner_(menu, corner);
    else
        menu.exec(corner);
}

// Takes the focus back from the button or the closed prompt and makes the new item current, so
// that a following command acts on it.
void CUserManagerDlg::SelectNew(HTREEITEM item)
{
    tree_->setFocus();
    tree_->SetCurrentItem(item);
    UpdateButtons();
}

void CUserManagerDlg::OnNewUser()
{
    // A new user goes into the current folder; with a user selected it goes next to that user, and
    // with no selection under the top item. A tree without a top item has no place for it.
    HTREEITEM parent = tree_->GetCurrentItem();
    if (tree_->IsUserItem(parent))
        parent = tree_->GetParentItem(parent);
    if (parent == nullptr)
        parent = tree_->GetTopItem();
    if (parent == nullptr)
        return;
    auto user = std::make_unique<vellumcrest_user>();
    {
        // The dialog edits the record by reference, and the inner block ends it before the record
        // is handed over. On anything but kIdOk the unique_ptr frees the record and the snapshot
        // stays untouched.
        CUserManagerDetailsDlg details(*user, office_name_, tree_, false, false, this,
                                       &session_.GetPrompter());
        if (details.DoModal() != kIdOk)
            return;
    }
    user->management_state = vellumcrest_user::kCreated;
    // The raw pointer has to be taken before the move, which leaves user empty. The snapshot owns
    // the record from then on and the tree item merely points at it.
    vellumcrest_user* added = user.get();
    users_.add(std::move(user));
    SelectNew(tree_->AddUserItem(parent, added));
    EnableEmailChoice(true);
    SetModified();
}

void CUserManagerDlg::OnNewSection()
{
    // The null parent makes the prompt check the name against sections instead of the subsections
    // of one section.
    CUserManagerSectionDlg prompt(QStringLiteral("Section Name:"), QString(), *tree_, nullptr, this);
    if (prompt.DoModal() != kIdOk)
        return;
    SelectNew(tree_->AddSectionItem(prompt.GetName().toStdString()));
    SetModified();
}

void CUserManagerDlg::OnNewSubsection()
{
    HTREEITEM item = tree_->GetCurrentItem();
    if (item == nullptr)
        return;
    // Climbs to the section that will hold the new folder: from a user to its folder, then from a
    // subsection to its section. With a user in subsection "East" of "Sales" selected, the new
    // subsection becomes a sibling of "East". Ending on anything but a section or a section top
    // item does nothing.
    if (tree_->IsUserItem(item))
        item = tree_->GetParentItem(item);
    if (item != nullptr && tree_->GetItemData(item) == kSubsectionItem)
        item = tree_->GetParentItem(item);
    if (item == nullptr ||
        (tree_->GetItemData(item) != kSectionItem && tree_->GetItemData(item) != kSectionTopItem))
        return;
    CUserManagerSectionDlg prompt(QStringLiteral("Subsection Name:"), QString(), *tree_, item, this);
    if (prompt.DoModal() != kIdOk)
        return;
    SelectNew(tree_->AddSubsectionItem(prompt.GetName().toStdString(), item));
    SetModified();
}

// Renames a folder or opens a user's details, depending on the current item. The section prompt
// answers kIdCancel for an unchanged name, so confirming the old name does not mark the dialog
// modified. The e-mail choice is left alone, since no user was created.
void CUserManagerDlg::OnEdit()
{
    HTREEITEM item = tree_->GetCurrentItem();
    if (item == nullptr)
        return;
    const std::intptr_t kind = tree_->GetItemData(item);
    if (kind == kSectionItem || kind == kSubsectionItem) {
        const bool subsection = kind == kSubsectionItem;
        CUserManagerSectionDlg prompt(subsection ? QStringLiteral("Subsection Name:")
                                                 : QStringLiteral("Section Name:"),
                                      QString::fromStdString(tree_->GetItemText(item)), *tree_,
                                      subsection ? tree_->GetParentItem(item) : nullptr, this);
        if (prompt.DoModal() != kIdOk)
            return;
        tree_->RenameFolder(item, prompt.GetName().toStdString());
        SetModified();
    } else if (tree_->IsUserItem(item)) {
        if (tree_->DoUserDetailsDialog(item) != 0)
            SetModified();
    }
    UpdateButtons();
}

void CUserManagerDlg::OnDelete()
{
    // False means that nothing was removed, so neither the modified mark nor the buttons may
    // change.
    if (!tree_->RemoveUserTreeItem(tree_->GetCurrentItem(), true))
        return;
    SetModified();
    UpdateButtons();
}

UsersExportPorts CUserManagerDlg::ExportPorts()
{
    // The prompter decides: ports set without one are ignored as a whole and the program's are
    // used. The parent is filled into a copy, so export_ports_ stays as it was set.
    UsersExportPorts ports = export_ports_.prompter != nullptr
                                 ? export_ports_
                                 : ProgramUsersExportPorts(this, session_.GetPrompter());
    ports.parent = this;
    return ports;
}

void CUserManagerDlg::OnExport()
{
    // Exports the snapshot as it stands, changes not yet confirmed with OK included, and does not
    // mark the dialog modified.
    ExportUsers(ExportPorts(), users_, office_name_);
}

void CUserManagerDlg::OnImport()
{
    // Remembers the records by address, so the callback can tell which ones the import added;
    // these alone still need a tree item. The callback refers to this local set and therefore has
    // to run before ImportUsers returns.
    std::unordered_set<const vellumcrest_user*> before;
    for (const auto& user : users_.get_users())
        before.insert(user.get());
    const vellumcrest_user* importer = users_.lookup(user_name_.toStdString());
    ImportUsers(ExportPorts(), users_, office_name_, importer, [this, &before] {
        for (const auto& user : users_.get_users())
            if (before.count(user.get()) == 0)
                if (HTREEITEM folder = FolderFor(*user))
                    tree_->AddUserItem(folder, user.get());
        EnableEmailChoice(true);
        SetModified();
        UpdateButtons();
    });
}

// Returns the folder for the user's section and subsection, adding those that are missing. Without
// a limit, "Sales" and "East" lead to "East" under "Sales" under the top item. With the limit
// "Sales" the top item already stands for that section, so "East" is looked up directly under it,
// and a user of "Legal" gets null. A subsection without a section is ignored and the user goes
// under the top item.
HTREEITEM CUserManagerDlg::FolderFor(const vellumcrest_user& user)
{
    // Where the filling of the tree would put the user; a user outside the
    // part of the office the tree shows stays out of it, as at filling.
    HTREEITEM top = tree_->GetTopItem();
    if (top == nullptr)
        return nullptr;
    const std::string section = user.get_section();
    const std::string subsection = user.get_subsection();
    const std::string& limit = tree_->GetSectionLimit();
    HTREEITEM folder = top;
    if (!limit.empty()) {
        if (section != limit)
            return nullptr;
    } else if (!section.empty()) {
        folder = FindFolder(*tree_, top, kSectionItem, section);
        if (folder == nullptr)
            folder = tree_->AddSectionItem(section);
    }
    if (!section.empty() && !subsection.empty()) {
        HTREEITEM sub = FindFolder(*tree_, folder, kSubsectionItem, subsection);
        if (sub == nullptr)
            sub = tree_->AddSubsectionItem(subsection, folder);
        folder = sub;
    }
    return folder;
}

void CUserManagerDlg::OnOK()
{
    // A disabled radio button still reports its check, so a fresh dialog in which users were only
    // edited ends with None. The mode is stored before EndDialog because the caller reads it after
    // the dialog has closed.
    if (email_with_passphrase_->isChecked())
        email_mode_ = vc::shell::NewUserEmailMode::WithTemporaryPassphrases;
    else if (email_->isChecked())
        email_mode_ = vc::shell::NewUserEmailMode::WithoutPassphrases;
    else
        email_mode_ = vc::shell::NewUserEmailMode::None;
    SavePlacement();
    EndDialog(kIdOk);
}

void CUserManagerDlg::OnCancel()
{
    // An unmodified dialog closes without a question. Any answer but Yes keeps it open with its
    // changes, and the placement is saved only once closing is certain.
    if (modified_ &&
        session_.GetPrompter().Prompt(this, QStringLiteral("Are you sure you want to discard your changes?"),
                                      QString::fromLatin1(kMessageCaption), PromptIcon::Question,
                                      PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    SavePlacement();
    CResizeDialog::OnCancel();
}

void CUserManagerDlg::SavePlacement()
{
    CResize::SavePlacement(kDialogSettingsSection, QString::fromLatin1(kUserManagerPlacementEntry));
}

} // namespace vc::users
