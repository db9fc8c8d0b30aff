/*
 * Lets a user choose the agents who can later help to recover the account, and enrols the user
 * with them. The constructor copies the other users into a separate set for the tree;
 * initialisation ticks the stored or default agents and sets the buttons. After that each change
 * in the tree recounts the ticks, and OK needs exactly the number the office policy sets. A lock
 * held during initialisation keeps the filling of the tree from counting as a change. OK has keys
 * signed where trust is lacking, calls the engine and leaves the signatures to the caller.
 */
#include "ui/security/account_recovery/account_recovery_enrollment_dialog.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/components/warnings/warning_dlg_no_hide.h"
#include "ui/security/account_recovery/account_recovery_ids.h"
#include "ui/security/key_signing/key_signing_flow.h"
#include "ui/security/key_signing/key_signing_on_demand_dialog.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/office_options.h"
#include "ui/security/passphrase/password_check_dialog.h"
#include "ui/security/read_me_enter_gate.h"
#include "ui/security/security_session.h"
#include "ui/security/users_tree_choice.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/users/share_lists/share_list_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace vc::security {

namespace {

// Reported when the lock is not in the state OnInitDialog expects at its start or end.
constexpr const char* kLockFunction = "AccountRecoveryEnrollmentDialog::LockModify";
constexpr const char* kInitFunction = "AccountRecoveryEnrollmentDialog::OnInitDialog";

// An id of 0 means a plain caption: it gets neither a control id nor an object name.
QLabel* AddRecoveryLabel(QWidget* parent, int id, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    if (id != 0) {
        SetControlId(label, id);
        label->setObjectName(QString::number(id));
    }
    label->setGeometry(place);
    return label;
}

QCheckBox* AddRecoveryBox(QWidget* parent, int id, const QString& text, const QRect& place)
{
    auto* box = new QCheckBox(text, parent);
    SetControlId(box, id);
    box->setObjectName(QString::number(id));
    box->setGeometry(place);
    return box;
}

// Walks the list by a cursor: get_next_share fills name and word and moves the index on, and -1
// ends the loop, at once for an empty list. Entries with a negative word are left out, so words of
// 3, -1 and 5 give two names. The counts and the enrolment itself go through here, so they agree
// on who is an agent.
std::vector<std::string> ShareNames(const vellumcrest_object_share_list& list)
{
    std::vector<std::string> names;
    std::string name;
    std::int32_t word = 0;
    for (int index = list.get_first_share(); index != -1;) {
        list.get_next_share(index, name, word);
        if (word >= 0)
            names.push_back(name);
    }
    return names;
}

} // namespace

// Lets a caller ask before constructing the dialog, which is fatal when there is nobody to choose.
// It skips null records and the current user, as the constructor does, and stops at the first
// match.
bool AccountRecoveryEnrollmentDialog::HasCandidates(const vellumcrest_user_info& users,
                                                    const QString& current_user_name)
{
    const std::string current = current_user_name.toStdString();
    for (const auto& user : users.get_users())
        if (user && user->get_username() != current)
            return true;
    return false;
}

AccountRecoveryEnrollmentDialog::AccountRecoveryEnrollmentDialog(int reason, vellumcrest_user& user,
                                                                 SecuritySession& session,
                                                                 const vellumcrest_user_info& users,
                                                                 vc::shell::KeySignatures& signatures,
                                                                 QWidget* parent)
    : CResizeDialog(parent), RegisteredDialog(this, false), reason_(reason), user_(user), session_(session),
      users_(users), candidates_(std::make_unique<vellumcrest_user_info>()), signatures_(signatures)
{
    // The tree works on copies, so the caller's snapshot stays as it came.
    const std::string current = user_.get_username();
    // The user who enrols is left out and so cannot become an agent of their own account.
    for (const auto& record : users_.get_users())
        if (record && record->get_username() != current)
            candidates_->add(record->clone());
    if (candidates_->get_count() == 0)
        VC_FATAL_TEXT("AccountRecoveryEnrollmentDialog::AccountRecoveryEnrollmentDialog", "no candidates");
    // Drops whatever an earlier run left in the caller's container; only a completed signing in
    // OnOK fills it again.
    signatures_.clear();
    setWindowTitle(QStringLiteral("Vellumcrest - Account Recovery Enrollment"));
    BuildControls();
}

AccountRecoveryEnrollmentDialog::~AccountRecoveryEnrollmentDialog()
{
    // The tree's items point into the candidates: it goes first.
    delete tree_;
    // Left to Qt, the tree would be deleted as a child in the base class destructor, after the
    // candidates member is gone. Deleting it here also removes it from its parent, so it is not
    // deleted twice.
    tree_ = nullptr;
}

void AccountRecoveryEnrollmentDialog::BuildControls()
{
    constexpr int kLeftWidth = 360;
    constexpr int kButtonLeft = 375;
    constexpr int kButtonWidth = 95;
    auto* intro = AddRecoveryLabel(
        this, 0,
        QStringLiteral("The Account Recovery feature enables a Security Officer to access your account, with "
                       "the cooperation of your designated agents.  You may select any group of users to act "
                       "as your agents."),
        QRect(7, 7, kLeftWidth, 48));
    intro->setWordWrap(true);
    AddRecoveryLabel(this, 0,
                     QStringLiteral("Please review the following information before selecting your agents:"),
                     QRect(7, 60, 250, 30))
        ->setWordWrap(true);
    read_me_ = AddButton(this, kIdRecoveryReadMe, QStringLiteral("&Read Me..."), QRect(262, 62, 80, 24));
    read_me_->setAutoDefault(false);
    attention_ = AddRecoveryLabel(this, kIdRecoveryAttention, QString(), QRect(346, 66, 16, 16));
    attention_->setPixmap(VellumcrestImageList(0).Image(kRecoveryAttentionImage));
    AddRecoveryLabel(this, 0, QStringLiteral("Total number of agents you must select:"),
                     QRect(7, 95, 290, 18));
    total_ = AddRecoveryLabel(this, kIdEnrollmentTotal, QString(), QRect(300, 95, 60, 18));
    AddRecoveryLabel(this, 0, QStringLiteral("Number of agents required to recover your account:"),
                     QRect(7, 115, 290, 18));
    threshold_ = AddRecoveryLabel(this, kIdEnrollmentThreshold, QString(), QRect(300, 115, 60, 18));
    AddRecoveryLabel(this, 0, QStringLiteral("Number of agents selected:"), QRect(7, 135, 290, 18));
    count_text_ = AddRecoveryLabel(this, kIdRecoveryCountText, QString(), QRect(300, 135, 44, 18));
    count_icon_ = AddRecoveryLabel(this, kIdRecoveryCountIcon, QString(), QRect(346, 136, 16, 16));
    AddRecoveryLabel(this, 1491, QStringLiteral("Trust Level:"), QRect(7, 155, 90, 18));
    trust_icon_ = AddRecoveryLabel(this, kIdRecoveryTrustIcon, QString(), QRect(100, 156, 16, 16));
    trust_text_ = AddRecoveryLabel(this, kIdRecoveryTrustText, QString(), QRect(120, 155, 240, 18));

    tree_ = AddChoiceUsersTree(*this, *candidates_, session_, ChoiceMarks::kCheckMarks,
                               QRect(7, 178, kLeftWidth, 200));
    flat_list_ = AddFlatListBox(*this, QRect(7, 384, kLeftWidth, 20));
    shares_only_ = AddRecoveryBox(this, kIdRecoverySharesOnly, QStringLiteral("Show selected shares only"),
                                  QRect(7, 406, kLeftWidth, 20));

    ok_ = AddButton(this, kIdOk, QStringLiteral("OK"), QRect(kButtonLeft, 7, kButtonWidth, 24));
    ok_->setDefault(true);
    auto* cancel =
        AddButton(this, kIdCancel, QStringLiteral("Cancel"), QRect(kButtonLeft, 37, kButtonWidth, 24));
    auto* help = AddButton(this, kIdHelp, QStringLiteral("Help"), QRect(kButtonLeft, 67, kButtonWidth, 24));
    details_ = AddButton(this, kIdRecoveryDetails, QStringLiteral("&Details..."),
                         QRect(kButtonLeft, 178, kButtonWidth, 24));
    fingerprint_ = AddButton(this, kIdRecoveryFingerprint, QStringLiteral("&Fingerprint..."),
                             QRect(kButtonLeft, 208, kButtonWidth, 24));
    // An auto-default button takes over Enter when it has the focus in a Qt dialog; with this off,
    // OK stays the default button.
    for (QPushButton* button : {cancel, help, details_, fingerprint_})
        button->setAutoDefault(false);
    ConnectHelpButton(*help, &session_.GetPrompter(), HelpTopic::SecurityPolicy);
    // The positions above are laid out for this size: the button column ends at 375 + 95 = 470,
    // which leaves the same margin of 7 as on the left.
    resize(477, 433);

    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(read_me_, &QPushButton::clicked, this, [this] { OnReadMe(); });
    ConnectUserButtons(*this, *tree_, *details_, *fingerprint_);
    connect(flat_list_, &QCheckBox::toggled, this, [this] { OnFlatList(); });
    connect(shares_only_, &QCheckBox::toggled, this, [this] { OnSharesOnly(); });
    // Both callbacks look at the dialog when they are called, so the gate sees fields_enabled_
    // change once OnReadMe has set it.
    new ReadMeEnterGate(
        *this, [this] { return !fields_enabled_; }, [this] { OnReadMe(); });
}

void AccountRecoveryEnrollmentDialog::OnInitDialog()
{
    CResizeDialog::OnInitDialog();
    if (GetKilled()) {
        EndDialog(kKilledResult);
        return;
    }
    if (locked_)
        VC_FATAL(kLockFunction);
    // Taken before the tree is filled and held until the first UpdateShareList is over. That call
    // ends in MarkModified, which would otherwise star the title before the user has done
    // anything.
    locked_ = true;
    setWindowIcon(QApplication::windowIcon());

    // Reason 0 requires the pass phrase before any agents are shown. Any answer but kGiven ends
    // the initialisation here, with the tree still unfilled.
    if (reason_ == 0) {
        const PassphraseCheck checked = CheckPassphraseFirst(*this, session_, kInitFunction);
        if (checked == PassphraseCheck::kCancelled)
            locked_ = false;
        if (checked != PassphraseCheck::kGiven)
            return;
    }

    tree_->Initialize(false, false);
    tree_->FillTree(session_.GetCurrentUserName());
    ApplyStartingAgents();
    flat_list_->setEnabled(tree_->IsShowingTree());

    // For reason 1 the tree and both boxes stay closed until OnReadMe opens them; for reason 0
    // they are open from the start. Any other reason is fatal.
    if (reason_ == 1) {
        tree_->setEnabled(false);
        flat_list_->setEnabled(false);
        shares_only_->setEnabled(false);
    } else if (reason_ == 0) {
        fields_enabled_ = true;
    } else {
        VC_FATAL(kInitFunction);
    }
    const COfficeOptions& policy = session_.GetOfficeOptions();
    threshold_->setText(QString::fromStdString(NumberFormat(policy.RecoveryThreshold)));
    total_->setText(QString::fromStdString(NumberFormat(policy.RecoveryTotal)));
    // The mark beside the Read Me button shows as long as the fields wait for it; OnReadMe hides
    // it.
    attention_->setVisible(!fields_enabled_);

    UpdateSelection();
    UpdateShareList();

    if (!locked_)
        VC_FATAL(kLockFunction);
    locked_ = false;
    // UpdateShareList has already enabled OK if the count fits, so this settles it anew. Ticked
    // defaults count as a change, and with 3 of them and a total of 3 the user can press OK at
    // once. Stored agents are no change and leave OK disabled, as do fields that are still closed.
    if (fields_enabled_ && defaults_applied_)
        MarkModified();
    else
        ok_->setEnabled(false);

    AddControl(trust_text_, {0, 0, 1, 0});
    AddControl(tree_, {0, 0, 1, 1});
    AddControl(flat_list_, {0, 1, 0, 1});
    AddControl(shares_only_, {0, 1, 0, 1});
    for (const int id : {kIdOk, kIdCancel, kIdHelp})
        AddControl(id, {1, 1, 1, 1});
    for (const int id : {kIdRecoveryDetails, kIdRecoveryFingerprint})
        AddControl(id, {1, 0, 1, 0});
    LoadPlacement(parentWidget() != nullptr ? parentWidget() : this,
                  QString::fromLatin1(kRecoverySettingsSection),
                  QString::fromLatin1(kRecoveryEnrollmentPlacementEntry));

    if (reason_ == 1)
        session_.GetPrompter().Prompt(
            this,
            QStringLiteral(
                "A Security Officer has enabled the Account Recovery feature.  Please enroll at this "
                "time."),
            QString::fromLatin1(kRecoveryCaption), PromptIcon::Information, PromptButtons::Ok);
    read_me_->setFocus();
}

// Gives the tree a list of the usable names and returns how many there are. The current user is
// skipped silently, a name that is no candidate is logged with its source. Stored agents A, B and
// C, with C no longer in the office, give a list of A and B and a result of 2. If no name is
// usable the tree gets an empty list and the result is 0.
int AccountRecoveryEnrollmentDialog::ApplyAgents(const std::vector<std::string>& names, const char* source)
{
    vellumcrest_object_share_list list;
    const std::string current = session_.GetCurrentUserName().toStdString();
    for (const std::string& name : names) {
        if (name == current)
            continue;
        if (candidates_->lookup(name) == nullptr) {
            // No longer in the office's directory: it cannot be chosen again.
            LogMessage(std::string("AccountRecoveryEnrollmentDialog: ") + source + " agent " + name +
                       " is not a user of this office; left out");
            continue;
        }
        list.set_full_share(name);
    }
    tree_->SetShareList(list, false);
    return static_cast<int>(ShareNames(list).size());
}

// Stored agents take precedence over the policy's defaults. The flag ends up true only if at least
// one default agent was ticked, and it later decides whether the starting ticks count as an
// unsaved change.
void AccountRecoveryEnrollmentDialog::ApplyStartingAgents()
{
    defaults_applied_ = true;
    if (user_.is_enrolled_in_account_recovery()) {
        std::vector<std::string> agents;
        user_.get_account_recovery_agents(agents);
        // One usable stored agent is enough to keep the stored set, even if others have left. Only
        // when none remains does an enrolled user get the defaults.
        if (ApplyAgents(agents, "stored") > 0)
            defaults_applied_ = false;
    }
    if (defaults_applied_ &&
        ApplyAgents(session_.GetOfficeOptions().GetDefaultRecoveryAgents(), "default") == 0)
        defaults_applied_ = false;
}

// Handles the selection only; changed ticks arrive through customEvent.
std::intptr_t AccountRecoveryEnrollmentDialog::OnListNotify(int /*control_id*/, NMHDR& record)
{
    if (record.code == TVN_SELCHANGED)
        UpdateSelection();
    return 0;
}

void AccountRecoveryEnrollmentDialog::UpdateSelection()
{
    if (fingerprint_ == nullptr || tree_ == nullptr)
        return; // the tree reports its first selection while it is being created
    // Both buttons act on a single user, so they are disabled on rows that do not stand for one.
    const bool user = tree_->IsUserItem(tree_->GetCurrentItem());
    details_->setEnabled(user);
    fingerprint_->setEnabled(user);
}

// Reads the ticks from the tree itself, so MarkModified gets a current count even when OnReadMe
// calls it without a refresh before.
int AccountRecoveryEnrollmentDialog::CheckedCount() const
{
    vellumcrest_object_share_list list;
    tree_->GetShareList(list);
    return static_cast<int>(ShareNames(list).size());
}

// Brings the trust level, the count, its icon and OK in line with the ticks. It runs once during
// initialisation and again for each change the tree reports.
void AccountRecoveryEnrollmentDialog::UpdateShareList()
{
    vellumcrest_object_share_list list;
    tree_->GetShareList(list);
    const int count = static_cast<int>(ShareNames(list).size());
    // Stays 0 when nobody is ticked, and the text then shows the name of level 0. Otherwise the
    // level is that of the whole list, judged against the caller's snapshot and not against the
    // copies.
    std::int32_t level = 0;
    if (count == 0) {
        trust_icon_->setPixmap(vc::users::TrustPixmap(kRecoveryNoAgentTrustImage));
        trust_icon_->setProperty("imageIndex", kRecoveryNoAgentTrustImage);
    } else {
        level = users_.get_share_list_trust_level(list);
        if (const auto image = vc::users::TrustImageOfLevel(level)) {
            trust_icon_->setPixmap(vc::users::TrustPixmap(*image));
            trust_icon_->setProperty("imageIndex", *image);
        }
    }
    trust_text_->setText(QString::fromLatin1(vellumcrest_user::get_trust_level_name(level)));

    const int total = session_.GetOfficeOptions().RecoveryTotal;
    count_text_->setText(QStringLiteral("%1 of %2").arg(count).arg(total));
    // Too many agents are as wrong as too few: with a total of 5, both 4 and 6 show the cross and
    // disable OK.
    const bool complete = count == total;
    const int image = complete ? kRecoveryTickImage : kRecoveryCrossImage;
    count_icon_->setPixmap(VellumcrestImageList(0).Image(image));
    count_icon_->setProperty("imageIndex", image);
    ok_->setEnabled(complete);
    // Does nothing during initialisation, because of the lock, or once the dialog is already
    // marked.
    MarkModified();
}

// Takes effect once, so the title gets a single star. OK is set here as well because OnInitDialog
// and OnReadMe call this without refreshing the share list afterwards; later changes go through
// UpdateShareList.
void AccountRecoveryEnrollmentDialog::MarkModified()
{
    if (modified_ || locked_)
        return;
    modified_ = true;
    setWindowTitle(windowTitle() + QStringLiteral(" *"));
    ok_->setEnabled(CheckedCount() == session_.GetOfficeOptions().RecoveryTotal);
}

// The tree reports changed ticks as a window message carried by a Qt event. That one message ends
// here; the rest must go on to the base class, which would otherwise never see them.
void AccountRecoveryEnrollmentDialog::customEvent(QEvent* event)
{
    if (WindowMessageEvent* message = AsWindowMessage(event);
        message != nullptr && message->number() == users_tree::kTreeChangedMessage) {
        UpdateShareList();
        return;
    }
    CResizeDialog::customEvent(event);
}

// Any result but a killed dialog counts as having read the text.
void AccountRecoveryEnrollmentDialog::OnReadMe()
{
    CWarningDlgNoHide read_me(kRecoveryReadMeWarning, &session_.GetOfficeOptions(), this);
    if (read_me.DoModal() == kKilledResult)
        return;
    // Only the first reading opens the fields. Default agents ticked during initialisation become
    // an unsaved change at this point, which enables OK if their number is right. Later readings
    // leave the fields and the modified mark alone.
    if (!fields_enabled_) {
        tree_->setEnabled(true);
        flat_list_->setEnabled(tree_->IsShowingTree());
        shares_only_->setEnabled(true);
        if (defaults_applied_)
            MarkModified();
    }
    attention_->hide();
    fields_enabled_ = true;
}

void AccountRecoveryEnrollmentDialog::OnFlatList()
{
    // The refill is no choice of the user's.
    tree_->SetChangedByUser(false);
    // After the flip another row may be current, so the Details and Fingerprint buttons are set
    // again.
    if (FlipUsersTree(*tree_, flat_list_->isChecked(), session_))
        UpdateSelection();
}

void AccountRecoveryEnrollmentDialog::OnSharesOnly()
{
    const bool only = shares_only_->isChecked();
    // Skips the work if the tree already shows what the box asks for.
    if (only == tree_->IsOnlySharesShown())
        return;
    tree_->SetChangedByUser(false);
    // The time measured goes into the debug message only.
    QElapsedTimer timer;
    timer.start();
    tree_->ShowOnlyShares(only);
    session_.ShowDebugMessage(QStringLiteral("%1 flip = %2ms")
                                  .arg(only ? QStringLiteral("All->shares") : QStringLiteral("Shares->all"))
                                  .arg(timer.elapsed()));
    UpdateSelection();
}

// Each step that fails returns with the dialog still open and the ticks as they are; it closes
// only after the engine reports the enrolment done.
void AccountRecoveryEnrollmentDialog::OnOK()
{
    if (!modified_)
        return;
    const WaitCursor wait(session_.GetWaitIndicator());
    const COfficeOptions& policy = session_.GetOfficeOptions();
    vellumcrest_object_share_list list;
    tree_->GetShareList(list);
    const std::vector<std::string> agents = ShareNames(list);
    // The button already follows this rule, but the test is repeated on the very list that goes to
    // the engine.
    if (static_cast<int>(agents.size()) != policy.RecoveryTotal) {
        session_.GetPrompter().Prompt(
            this, QStringLiteral("You must select exactly %1 users.").arg(policy.RecoveryTotal),
            QString::fromLatin1(kRecoveryCaption), PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    // Signing is only asked for when the list as a whole is at the untrusted level. The new
    // signatures collect in a local container and move to the caller's after OK, so a cancelled
    // signing hands nothing over and stops the enrolment.
    if (users_.get_share_list_trust_level(list) == kRecoveryUntrustedLevel) {
        // The agents are the user's choice: signing may not drop any of them.
        vc::shell::KeySignatures made;
        CKeySigningOnDemandDialog signing(session_, users_, false, list, made, this);
        if (signing.DoModal() != kIdOk)
            return;
        signatures_ = std::move(made);
    }
    // The engine gets the threshold and total from the same policy the count was tested against.
    // If it refuses, the signatures just made are dropped, since no enrolment goes with them, and
    // the user may try again or cancel.
    if (!session_.Engine().enroll_in_account_recovery(user_, policy.RecoveryThreshold, policy.RecoveryTotal,
                                                      agents, users_.get_newest_user_timestamp())) {
        signatures_.clear();
        LogMessage("AccountRecoveryEnrollmentDialog::OnOK: the engine did not enrol; the dialog stays open");
        return;
    }
    SavePlacement();
    EndDialog(kIdOk);
}

// Asks only if something changed, and any answer but Yes keeps the dialog open. The signatures are
// cleared so that a cancelled dialog returns none.
void AccountRecoveryEnrollmentDialog::OnCancel()
{
    if (modified_ &&
        session_.GetPrompter().Prompt(this, QStringLiteral("Are you sure you want to discard your changes?"),
                                      QString::fromLatin1(kRecoveryCaption), PromptIcon::Question,
                                      PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    signatures_.clear();
    SavePlacement();
    EndDialog(kIdCancel);
}

// Uses the same section and entry as LoadPlacement in OnInitDialog; if they differed, the saved
// placement would not be found again. Both ways of closing call it before EndDialog.
void AccountRecoveryEnrollmentDialog::SavePlacement()
{
    CResize::SavePlacement(QString::fromLatin1(kRecoverySettingsSection),
                           QString::fromLatin1(kRecoveryEnrollmentPlacementEntry));
}

} // namespace vc::security
