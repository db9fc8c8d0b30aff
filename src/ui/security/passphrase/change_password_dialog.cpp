/*
 * Lets a user choose a new password under the office policy, either on request or because the old
 * one has expired or no longer complies. Opening the dialog reads the password history, and each
 * edit of a field then measures the typed text against the policy, the user's known values and
 * that history, enabling OK when no criterion is unmet. OK checks everything once more before the
 * engine is asked to set the password. The history must be read before the first check, and the
 * typed or stored passwords held here are wiped when no longer needed.
 */
#include "ui/security/passphrase/change_password_dialog.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/secure_input/caps_button.h"
#include "ui/components/secure_input/edit_notifications.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/components/spelling/spell_checker.h"
#include "ui/components/warnings/warning_dlg_no_hide.h"
#include "ui/security/office_options.h"
#include "ui/security/passphrase/passphrase_dialog_buttons.h"
#include "ui/security/passphrase/password_check_dialog.h"
#include "ui/security/policy_editor/office_options_launchers.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vc::security {
namespace {

const QString kCaption = QStringLiteral("Vellumcrest");
// Type number of the password read-me among the policy texts, the same as in
// GetPasswordReadMeText.
constexpr int kPasswordReadMeText = 14;

QString ModeNotice(int mode)
{
    // Only the two forced modes have a notice; for any other the result is empty, and OnInitDialog
    // does not prompt.
    if (mode == CChangePasswordDlg::kModeExpired)
        return QStringLiteral("Your password has expired.  You must change your password at this time.");
    if (mode == CChangePasswordDlg::kModeNotCompliant)
        return QStringLiteral(
            "Your password does not comply with the office security policy.  You must change "
            "your password at this time.");
    return {};
}

// Wipes the copies a handler made of the fields when it returns.
struct WipedCopies
{
    ObfuscatedString first;
    ObfuscatedString second;
    // A destructor covers every way out, which matters in OnOK with its several early returns.
    ~WipedCopies()
    {
        first.Empty();
        second.Empty();
    }
};

} // namespace

// Only builds and lays out the widgets. The history, the first look at the criteria and the
// prompts wait for OnInitDialog.
CChangePasswordDlg::CChangePasswordDlg(int mode, vellumcrest_user& user, const COfficeOptions& policy,
                                       const vellumcrest_digital_signature& signature,
                                       SecuritySession& session, QWidget* parent)
    : Dialog(parent), RegisteredDialog(this, false), mode_(mode), user_(user), policy_(policy),
      signature_(signature), session_(session), new_passphrase_(new CObfuscatedEdit(this)),
      confirmation_(new CObfuscatedEdit(this)), unmask_(new QCheckBox(tr("&Unmask"), this)),
      caps_lock_(new CcapsButton(tr("Caps Lock"), this)), criteria_(new PassphraseCriteriaList(this)),
      ok_(new QPushButton(tr("OK"), this))
{
    setWindowTitle(tr("Vellumcrest - Change Password"));
    new_passphrase_->setObjectName(QStringLiteral("new_passphrase"));
    confirmation_->setObjectName(QStringLiteral("confirmation"));
    // customEvent recognises the two password fields by these ids; without them typing would not
    // update the criteria.
    SetControlId(new_passphrase_, kIdNewPassphrase);
    SetControlId(confirmation_, kIdConfirmation);
    SetControlId(unmask_, kIdUnmask);
    SetControlId(caps_lock_, kIdCapsLock);
    SetControlId(criteria_, kIdCriteria);
    // Enabled by the first update of the criteria that finds none unmet.
    ok_->setEnabled(false);

    connect(unmask_, &QCheckBox::toggled, this, [this](bool plain) {
        new_passphrase_->ShowPlainText(plain);
        confirmation_->ShowPlainText(plain);
    });
    // Made here, ahead of the side buttons, to keep the tab order.
    QHBoxLayout* buttons = AddPassphraseButtonRow(*this, *ok_, session_.GetPrompter());
    auto* read_me = new QPushButton(tr("&Read Me"), this);
    SetControlId(read_me, kIdReadMe);
    // Qt makes push buttons in a dialog auto-default, so Enter could press this one instead of OK.
    // The same holds for View Policy.
    read_me->setAutoDefault(false);
    connect(read_me, &QPushButton::clicked, this, [this] { ShowReadMe(); });
    auto* view_policy = new QPushButton(tr("&View Policy"), this);
    SetControlId(view_policy, kIdViewPolicy);
    view_policy->setAutoDefault(false);
    connect(view_policy, &QPushButton::clicked, this, [this] { ShowPolicy(); });

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(tr("New Password:"), this), 0, 0);
    fields->addWidget(new_passphrase_, 0, 1);
    fields->addWidget(new QLabel(tr("Confirm New Password:"), this), 1, 0);
    fields->addWidget(confirmation_, 1, 1);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(unmask_);
    boxes->addWidget(caps_lock_);
    boxes->addStretch();
    fields->addLayout(boxes, 2, 1);
    auto* side_buttons = new QHBoxLayout;
    side_buttons->addWidget(read_me);
    side_buttons->addWidget(view_policy);
    side_buttons->addStretch();
    auto* column = new QVBoxLayout(this);
    column->addLayout(fields);
    column->addWidget(new QLabel(tr("Password Requirements:"), this));
    column->addWidget(criteria_);
    column->addLayout(side_buttons);
    column->addLayout(buttons);
}

CChangePasswordDlg::~CChangePasswordDlg()
{
    // The history holds earlier passwords for as long as the dialog lives, so each is emptied
    // before the vector is released.
    for (ObfuscatedString& passphrase : history_)
        passphrase.Empty();
}

void CChangePasswordDlg::OnInitDialog()
{
    // Only a change the user asked for goes through the check dialog first; the forced modes go
    // straight on to the fields.
    if (mode_ == kModeRequest) {
        PasswordCheckDialog check(session_, this);
        const int result = check.DoModal();
        if (result == kKilledResult) {
            // The end of the session kills this dialog with the check.
            EndDialog(kKilledResult);
            return;
        }
        if (result == kIdCancel) {
            EndDialog(kIdCancel);
            return;
        }
        // Killed and cancelled have returned above, so anything but OK is a result this code does
        // not know.
        if (result != kIdOk)
            VC_FATAL("CChangePasswordDlg::OnInitDialog");
    }
    caps_lock_->Refresh();
    new_passphrase_->setFocus();
    // Comes before UpdateCriteria, which compares the typed text with the history. If the history
    // cannot be read, the first update and the notice are skipped.
    ReadHistory();
    if (!history_read_)
        return;
    // The spell checker is needed only for the dictionary rule, and it must be ready before
    // UpdateCriteria hands it on.
    if (policy_.DisallowDictionaryWords)
        session_.GetSpellChecker().Initialize();
    UpdateCriteria();
    // Shown last, so the list of requirements is already filled in when the notice appears over
    // it.
    if (mode_ == kModeExpired || mode_ == kModeNotCompliant)
        session_.GetPrompter().Prompt(this, ModeNotice(mode_), kCaption, PromptIcon::Information,
                                      PromptButtons::Ok);
}

// Fills history_ and history_times_ as parallel lists: entry n of one belongs to entry n of the
// other, so both must always grow together. On failure neither is touched and history_read_ is not
// set.
void CChangePasswordDlg::ReadHistory()
{
    const WaitCursor wait(session_.GetWaitIndicator());
    std::vector<ObfuscatedString> passphrases;
    std::vector<std::uint64_t> times;
    vc::shell::EnginePort& engine = session_.Engine();
    if (!engine.get_user_passphrase_history(user_, passphrases, times))
        return;
    history_ = std::move(passphrases);
    history_times_.assign(times.begin(), times.end());
    ObfuscatedString current;
    // The current password must also count for the reuse rule. It is added only when the last
    // entry differs: A, B with current B stays as it is, with current C it becomes A, B, C. The
    // empty() test must come first, as back() needs an entry.
    if (engine.get_current_user_passphrase(current) && current.GetLength() > 0 &&
        (history_.empty() || history_.back().Compare(current) != 0)) {
        history_.push_back(current);
        history_times_.push_back(user_.hashed_passphrase().get_creation_time());
    }
    current.Empty();
    history_read_ = true;
}

// Returns a mask of broken rules, 0 when there are none. It takes the same policy, known values
// and history as UpdateCriteria, so the list on screen and the decision in OnOK rest on the same
// data.
std::uint32_t CChangePasswordDlg::CheckNewPassphrase(const ObfuscatedString& candidate) const
{
    return CheckPassphraseAgainst(policy_, candidate, PassphraseKnownValues::Of(user_),
                                  session_.GetSpellChecker(), {&history_, &history_times_});
}

// Runs once at the start and again after each edit. It judges both fields, as the confirmation is
// part of the criteria too.
void CChangePasswordDlg::UpdateCriteria()
{
    const WaitCursor wait(session_.GetWaitIndicator());
    WipedCopies typed;
    typed.first = new_passphrase_->SecureText();
    typed.second = confirmation_->SecureText();
    criteria_->Update(policy_, typed.first, typed.second, PassphraseKnownValues::Of(user_),
                      session_.GetSpellChecker(), {&history_, &history_times_});
    ok_->setEnabled(criteria_->IsEmpty());
}

void CChangePasswordDlg::customEvent(QEvent* event)
{
    const WindowMessageEvent* message = AsWindowMessage(event);
    // Only window messages are examined here; every other custom event belongs to the base class.
    if (message == nullptr) {
        Dialog::customEvent(event);
        return;
    }
    const int id = CommandControlId(message->first());
    // Reacts to the change notification alone, and only from the two password fields; commands
    // from other controls also arrive as kWmCommand.
    if (message->number() == kWmCommand && CommandNotification(message->first()) == kEnChange &&
        (id == kIdNewPassphrase || id == kIdConfirmation))
        OnPassphraseChanged();
}

void CChangePasswordDlg::OnPassphraseChanged()
{
    // The time is measured only for the debug message; it has no influence on the criteria.
    QElapsedTimer elapsed;
    elapsed.start();
    UpdateCriteria();
    session_.ShowDebugMessage(
        QStringLiteral("UpdatePassphraseValidity (per-keypress): %1 ms").arg(elapsed.elapsed()));
}

void CChangePasswordDlg::ShowReadMe()
{
    CWarningDlgNoHide dialog(kPasswordReadMeText, &policy_, this);
    dialog.DoModal();
}

void CChangePasswordDlg::ShowPolicy()
{
    DoViewOfficeOptionsDlg(&session_, this, &policy_, &signature_, true);
}

void CChangePasswordDlg::OnOK()
{
    WipedCopies typed;
    typed.first = new_passphrase_->SecureText();
    typed.second = confirmation_->SecureText();
    // Must precede the comparison: two empty fields match each other and would pass it.
    if (typed.first.GetLength() == 0) {
        RefuseWithBalloon(tr("Your new password cannot be empty"));
        return;
    }
    if (typed.first.Compare(typed.second) != 0) {
        RefuseWithBalloon(tr("Your new password did not match the confirmation"));
        return;
    }
    // The inner block ends the wait cursor before the question below is shown.
    std::uint32_t mask = 0;
    {
        const WaitCursor wait(session_.GetWaitIndicator());
        // The result decides, not the state of the OK button, which only reflects the last update
        // of the criteria.
        mask = CheckNewPassphrase(typed.first);
        if (mask == 0) {
            // An office nobody has configured yet has no rules to record:
            // its first real policy then finds the pass phrase obsolete.
            ClearBuffer snapshot;
            if (policy_.PolicySet)
                policy_.GetPassphrasePolicySnapshotData(snapshot);
            // A refusal (no session) leaves the dialog as it is.
            if (session_.Engine().set_user_passphrase(user_, policy_.PasswordExpiryDays, snapshot,
                                                      typed.first))
                EndDialog(kIdOk);
            // Reached whether or not the engine accepted the password. Without it, a refusal by
            // the engine would go on to the message that the password is invalid.
            return;
        }
    }
    // Yes shows the policy and then the balloon, No only the balloon. Any other answer returns at
    // once and leaves both fields as typed.
    const PromptAnswer answer = session_.GetPrompter().Prompt(
        this, QStringLiteral("The new password is invalid.\n\nDo you wish to view the Password Policy?"),
        kCaption, PromptIcon::Warning, PromptButtons::YesNo);
    if (answer == PromptAnswer::Yes)
        ShowPolicy();
    else if (answer != PromptAnswer::No)
        return;
    RefuseWithBalloon(tr("Your new password must conform to the Password Policy"));
}

// Clears only the confirmation: the new password stays to be corrected, but has to be confirmed
// again.
void CChangePasswordDlg::RefuseWithBalloon(const QString& text)
{
    last_hint_.Show(*new_passphrase_, tr("Invalid Password"), text, *this);
    confirmation_->ClearText();
}

void CChangePasswordDlg::OnCancel()
{
    // In request mode the test stops at the first condition and the dialog closes without a
    // question. In the forced modes anything but Yes keeps it open.
    if (mode_ != kModeRequest &&
        session_.GetPrompter().Prompt(
            this,
            QStringLiteral(
                "If you cancel now you will not be able to connect to Vellumcrest at this time.\nAre "
                "you sure you want to cancel?"),
            kCaption, PromptIcon::Warning, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    EndDialog(kIdCancel);
}

void CChangePasswordDlg::done(int result)
{
    // Both fields are emptied before the base class finishes the dialog, whatever the result, so
    // the typed password does not stay in the widgets.
    new_passphrase_->ClearText();
    confirmation_->ClearText();
    Dialog::done(result);
}

} // namespace vc::security
