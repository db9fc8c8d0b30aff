/*
 * Lets an officer pick the user whose password is to be reset. Once the pass phrase check has
 * passed, the users snapshot is filtered into a second list of borrowed records, and the tree is
 * filled from that list. Selection reports from the tree set the remembered item and the state of
 * OK, and OK copies the chosen name to the caller's string. The tree must go before the borrowed
 * list, and the list must let go of its records before it is destroyed itself.
 */
#include "ui/security/password_reset/reset_coordinator_target_dialog.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/resize/window_placement.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/passphrase/password_check_dialog.h"
#include "ui/security/password_reset/reset_coordinator_ids.h"
#include "ui/security/security_session.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace vc::security {

namespace {

// TVS_SHOWSELALWAYS keeps the selected user visible when the focus moves from the tree to a button
// or the check box.
constexpr std::uint32_t kResetTargetTreeStyle =
    WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

template <typename Control> Control* PlacedResetControl(Control* control, int id, const QRect& place)
{
    SetControlId(control, id);
    control->setObjectName(QString::number(id));
    control->setGeometry(place);
    return control;
}

// Whether the officer holds the other half of the user's password-reset
// data. Asked in this order: the data is only read when the user is enrolled.
bool IsResetCandidate(const vellumcrest_user& officer, const vellumcrest_user& user)
{
    if (!officer.is_security_officer_for(user) || !user.is_enrolled_in_password_reset())
        return false;
    // The call needs a place for the index it reports. Only its yes or no counts here.
    std::int32_t key_index = -1;
    return user.master_keys().is_password_reset_coordinator(officer.get_username(), key_index);
}

} // namespace

// The borrowed list is created before Build runs, because the tree receives a raw pointer to it.
// It stays empty until OnInitDialog has passed the pass phrase check.
PasswordResetCoordinatorTargetSelectionDialog::PasswordResetCoordinatorTargetSelectionDialog(
    const vellumcrest_user_info& users, QWidget* parent, QString& user_name, SecuritySession& session)
    : CResizeDialog(parent), RegisteredDialog(this, false), users_(users), user_name_(user_name),
      session_(session), candidates_(std::make_unique<vellumcrest_user_info>())
{
    setWindowTitle(QStringLiteral("Vellumcrest - Password Reset Coordinator"));
    Build();
}

// Members are destroyed before the QWidget base deletes its children. Without the explicit delete,
// the tree would still exist after the list it reads from was gone.
PasswordResetCoordinatorTargetSelectionDialog::~PasswordResetCoordinatorTargetSelectionDialog()
{
    // The tree's items point into the candidates; the records are the caller's.
    delete tree_;
    // The list holds the records in unique_ptrs, so destroying it while they are still inside
    // would delete users that the caller's snapshot owns.
    candidates_->forget_all();
}

int PasswordResetCoordinatorTargetSelectionDialog::CandidateCount() const
{
    return static_cast<int>(candidates_->get_count());
}

void PasswordResetCoordinatorTargetSelectionDialog::Build()
{
    constexpr int kTreeWidth = 300;
    constexpr int kButtonLeft = 315;
    constexpr int kButtonWidth = 90;
    auto* prompt = new QLabel(QStringLiteral("Below are the users for whom Password Reset is possible.\n"
                                             "Select the user whose password is to be reset:"),
                              this);
    prompt->setGeometry(7, 7, kTreeWidth, 32);
    tree_ = new CUsersTreeCtrl(candidates_.get(), session_.GetOfficeName(), session_.GetUsersTreeServices());
    tree_->SetNoPermissionColumn(true);
    tree_->SetNoStateImages(true);
    tree_->Create(kResetTargetTreeStyle, QRect(7, 44, kTreeWidth, 230), this, kIdResetTargetTree);
    tree_->setObjectName(QString::number(kIdResetTargetTree));
    flat_list_ = PlacedResetControl(new QCheckBox(QStringLiteral("Show flat list"), this),
                                    kIdResetTargetFlatList, QRect(7, 280, kTreeWidth, 20));
    ok_ = PlacedResetControl(new QPushButton(QStringLiteral("OK"), this), kIdOk,
                             QRect(kButtonLeft, 44, kButtonWidth, 24));
    // Enter means OK. Cancel and Help give up auto default below, so that gaining the focus does
    // not make them the default button.
    ok_->setDefault(true);
    auto* cancel = PlacedResetControl(new QPushButton(QStringLiteral("Cancel"), this), kIdCancel,
                                      QRect(kButtonLeft, 74, kButtonWidth, 24));
    cancel->setAutoDefault(false);
    auto* help = PlacedResetControl(new QPushButton(QStringLiteral("&Help"), this), kIdHelp,
                                    QRect(kButtonLeft, 104, kButtonWidth, 24));
    help->setAutoDefault(false);
    ConnectHelpButton(*help, &session_.GetPrompter(), HelpTopic::SecurityPolicy);
    resize(412, 308);

    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(flat_list_, &QCheckBox::toggled, this, [this] { OnFlatList(); });
}

void PasswordResetCoordinatorTargetSelectionDialog::OnInitDialog()
{
    CResizeDialog::OnInitDialog();
    setWindowIcon(QApplication::windowIcon());
    // Every result but kGiven returns before any candidate is collected, so no user is listed
    // without a passed check.
    if (CheckPassphraseFirst(*this, session_,
                             "PasswordResetCoordinatorTargetSelectionDialog::OnInitDialog") !=
        PassphraseCheck::kGiven)
        return;

    CollectCandidates();
    tree_->Initialize(false, false);
    tree_->FillTree(session_.GetCurrentUserName());
    flat_list_->setEnabled(tree_->IsShowingTree());
    // Brings the tree in line with the check box. When both already agree, the call returns at
    // once.
    OnFlatList();
    // Comes after the filling and the possible flip, because both can lead to OnSelectionChanged,
    // which may enable OK.
    ok_->setEnabled(false);

    AddControl(tree_, {0, 0, 1, 1});
    AddControl(flat_list_, {0, 1, 0, 1});
    for (int id : {kIdOk, kIdCancel, kIdHelp})
        AddControl(id, {1, 1, 1, 1});
    // Reads the entry that SavePlacement writes. Without a parent window, the dialog passes
    // itself.
    LoadPlacement(parentWidget() != nullptr ? parentWidget() : this, kDialogSettingsSection,
                  QString::fromLatin1(kResetTargetPlacementEntry));
}

// Picks the users to offer from the caller's snapshot. Both the officer's own record and the
// others come from there, so an officer missing from it leaves the tree empty, with a line in the
// log.
void PasswordResetCoordinatorTargetSelectionDialog::CollectCandidates()
{
    const std::string officer_name = session_.GetCurrentUserName().toStdString();
    const vellumcrest_user* officer = users_.lookup(officer_name);
    if (officer == nullptr) {
        LogMessage("PasswordResetCoordinatorTargetSelectionDialog::OnInitDialog: " + officer_name +
                   " is not in the users snapshot");
        return;
    }
    for (const auto& user : users_.get_users()) {
        // The officer's own record is left out by name, whatever the candidate test would say
        // about it.
        if (user->get_username() == officer_name || !IsResetCandidate(*officer, *user))
            continue;
        // Borrowed, not owned: the destructor forgets the records again. The
        // tree only reads them (no user-manager mode).
        candidates_->add(std::unique_ptr<vellumcrest_user>(const_cast<vellumcrest_user*>(user.get())));
    }
}

// Reacts only to a changed selection in this dialog's tree. Other reports are ignored, and the
// answer is 0 in either case.
std::intptr_t PasswordResetCoordinatorTargetSelectionDialog::OnListNotify(int control_id, NMHDR& record)
{
    if (control_id == kIdResetTargetTree && record.code == TVN_SELCHANGED)
        OnSelectionChanged();
    return 0;
}

void PasswordResetCoordinatorTargetSelectionDialog::OnSelectionChanged()
{
    if (ok_ == nullptr)
        return; // the tree reports its first selection while it is being created
    // A section is remembered as well, but it leaves OK disabled. OnOK tests the remembered item
    // again.
    selected_ = tree_->GetCurrentItem();
    ok_->setEnabled(tree_->IsUserItem(selected_));
}

void PasswordResetCoordinatorTargetSelectionDialog::OnFlatList()
{
    const bool flat = flat_list_->isChecked();
    // OnInitDialog also calls this directly, so the tree may already be in the wanted form.
    // Leaving here avoids a needless rebuild.
    if (flat == tree_->IsFlat())
        return;
    QElapsedTimer timer;
    timer.start();
    // Rebuilding the items is no change the user made.
    tree_->SetChangedByUser(false);
    tree_->ShowFlatTree(flat);
    tree_->SetChangedByUser(true);
    session_.ShowDebugMessage(QStringLiteral("%1 flip = %2ms")
                                  .arg(flat ? QStringLiteral("Tree->flat") : QStringLiteral("Flat->tree"))
                                  .arg(timer.elapsed()));
    // The rebuild may have replaced the items, so the handle remembered before it must not be used
    // any longer. Reading the selection again also sets OK to match.
    OnSelectionChanged();
}

// Callable from outside as well as by the button, so it does not rely on OK being disabled for a
// section.
void PasswordResetCoordinatorTargetSelectionDialog::OnOK()
{
    if (!tree_->IsUserItem(selected_))
        return;
    const vellumcrest_user* user = tree_->UserOf(selected_);
    const QString name = user != nullptr ? QString::fromStdString(user->get_username()) : QString();
    if (name.isEmpty())
        VC_FATAL("PasswordResetCoordinatorTargetSelectionDialog::OnOK");
    // Written only once the name is known to be non-empty, and before EndDialog, so that the
    // caller finds it when the dialog returns kIdOk.
    user_name_ = name;
    SavePlacement();
    EndDialog(kIdOk);
}

// Keeps the window placement just as OK does, but leaves the caller's name unchanged.
void PasswordResetCoordinatorTargetSelectionDialog::OnCancel()
{
    SavePlacement();
    CResizeDialog::OnCancel();
}

void PasswordResetCoordinatorTargetSelectionDialog::SavePlacement()
{
    // The class name is needed: this class's own SavePlacement takes no arguments and hides the
    // inherited one.
    CResize::SavePlacement(kDialogSettingsSection, QString::fromLatin1(kResetTargetPlacementEntry));
}

} // namespace vc::security
