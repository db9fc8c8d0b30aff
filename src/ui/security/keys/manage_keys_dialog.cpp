/*
 * Lets a user look through the key sets of a record and replace that record with one holding a new
 * key set. OnInitDialog checks the mode and, in mode 0, the pass phrase before it fills the list
 * from the slot. OnGenerate prepares everything on a clone and moves it into the slot only after
 * the required steps succeed; LoadList then reads the slot again. After that,
 * RenewEndedEnrollments works directly on the new record. The flag changed_ marks the replacement
 * and blocks a second generation.
 */
#include "ui/security/keys/manage_keys_dialog.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/keys/fingerprint_dialog.h"
#include "ui/security/keys/manage_keys_ids.h"
#include "ui/security/keys/manage_keys_rows.h"
#include "ui/security/office_options.h"
#include "ui/security/passphrase/password_check_dialog.h"
#include "ui/security/password_reset/password_reset_enrollment_dialog.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace vc::security {

namespace {

constexpr const char* kManageKeysCaption = "Vellumcrest";
// The sum is 739. The level field, the right-hand buttons and the fixed dialog width of 739 + 14 =
// 753 are all derived from it, so a change here moves them together.
constexpr int kListWidth = 95 + 135 + 135 + 120 + 120 + 110 + 24;

} // namespace

// Only the enrolment function is moved into the dialog. The session, pass phrase, slot and
// signature list are kept as references, so a record put into the slot is at once the caller's.
CManageKeysDialog::CManageKeysDialog(int mode, SecuritySession& session, const ObfuscatedString& passphrase,
                                     std::unique_ptr<vellumcrest_user>& user_slot,
                                     vc::shell::KeySignatures& signatures,
                                     AccountRecoveryEnrollmentRun account_recovery_enrollment,
                                     QWidget* parent)
    : Dialog(parent), RegisteredDialog(this, false), mode_(mode), session_(session), passphrase_(passphrase),
      user_slot_(user_slot), signatures_(signatures),
      account_recovery_enrollment_(std::move(account_recovery_enrollment))
{
    setWindowTitle(QStringLiteral("Vellumcrest - Manage Keys"));
    AddCaption(this, QStringLiteral("Cryptographic security level:"), QRect(7, 9, 160, 20));
    level_ = AddValueField(this, kIdManageKeysLevel, QRect(170, 7, kListWidth - 163, 22));
    key_list_ = AddReportList(this, kIdManageKeysList, QRect(7, 36, kListWidth, 160));
    const int bottom = 204;
    generate_ = AddButton(this, kIdManageKeysGenerate, QStringLiteral("Generate New &Keys"),
                          QRect(7, bottom, 130, 24));
    auto* fingerprint = AddButton(this, kIdManageKeysFingerprint, QStringLiteral("&Fingerprint..."),
                                  QRect(143, bottom, 100, 24));
    // The three right-hand buttons are placed back from the list width, 91 apart: OK at 476,
    // Cancel at 567 and Help at 658.
    ok_ = AddButton(this, kIdOk, QStringLiteral("OK"), QRect(kListWidth - 263, bottom, 85, 24));
    ok_->setDefault(true);
    auto* cancel =
        AddButton(this, kIdCancel, QStringLiteral("Cancel"), QRect(kListWidth - 172, bottom, 85, 24));
    auto* help = AddButton(this, kIdHelp, QStringLiteral("Help"), QRect(kListWidth - 81, bottom, 85, 24));
    ConnectHelpButton(*help, &session_.GetPrompter(), HelpTopic::SecurityPolicy);
    setFixedSize(kListWidth + 14, bottom + 32);

    connect(generate_, &QPushButton::clicked, this, [this] { OnGenerate(); });
    connect(fingerprint, &QPushButton::clicked, this, [this] { OnFingerprint(); });
    // A double click does the same as the Fingerprint button, which acts on the list's current
    // row.
    connect(key_list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnFingerprint(); });
    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CManageKeysDialog::~CManageKeysDialog() = default;

void CManageKeysDialog::OnInitDialog()
{
    // Without a given pass phrase nothing below runs, so neither the key sets nor the security
    // level are shown. Mode 1 goes on without asking.
    if (mode_ == 0) {
        if (CheckPassphraseFirst(*this, session_, "CManageKeysDialog::OnInitDialog") !=
            PassphraseCheck::kGiven)
            return;
    } else if (mode_ != 1) {
        VC_FATAL("CManageKeysDialog::OnInitDialog");
    }
    key_list_->setColumnCount(static_cast<int>(kManageKeysColumns.size()));
    key_list_->setHeaderLabels(kManageKeysColumns);
    for (int column = 0; column < kManageKeysColumns.size(); ++column)
        key_list_->setColumnWidth(column, kManageKeysColumnWidths[column]);
    // OK stays disabled until OnGenerate has put a new key set into the slot; before that there is
    // nothing to accept.
    ok_->setEnabled(false);
    LoadList();
    level_->setText(QString::fromStdString(session_.GetOfficeOptions().GetSecurityLevelText()));
    // Comes last, so that the list and the level are already filled in when the box appears.
    if (mode_ == 1)
        session_.GetPrompter().Prompt(
            this, QStringLiteral("Your public keys have expired.  You must generate new keys at this time."),
            QString::fromLatin1(kManageKeysCaption), PromptIcon::Information, PromptButtons::Ok);
}

// Rebuilds the list from whatever record is in the slot now. It runs at the start and again after
// a generation, when the old rows no longer match the record.
void CManageKeysDialog::LoadList()
{
    key_list_->clear();
    QTreeWidgetItem* last = nullptr;
    for (const ManageKeysRow& row :
         ManageKeysRows(*user_slot_, session_.GetOfficeOptions().KeyExpiryMonths)) {
        last = new QTreeWidgetItem(key_list_, row.cells);
        // OnFingerprint passes this index on, so the row must carry it apart from its visible
        // cells.
        last->setData(0, Qt::UserRole, row.key_index);
    }
    // Makes the last row current, so that the Fingerprint button has a row to act on without a
    // click first.
    key_list_->setCurrentItem(last);
}

void CManageKeysDialog::OnGenerate()
{
    // One run of the dialog makes at most one key set.
    if (changed_)
        return;
    Prompter& prompter = session_.GetPrompter();
    const QString caption = QString::fromLatin1(kManageKeysCaption);
    // In mode 0 the user can still decline here, and any answer but Yes ends the method with
    // nothing changed. In mode 1 the box only informs and generation goes on.
    if (mode_ == 0) {
        if (prompter.Prompt(
                this,
                QStringLiteral("If you generate a new key set at this time, the new signing key will not "
                               "be signed by\nany other users, so you will have to re-establish trust "
                               "with all of your peers.\n\nAre you sure you want to generate a new key "
                               "set?"),
                caption, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
            return;
    } else if (mode_ == 1) {
        prompter.Prompt(
            this,
            QStringLiteral("After you generate a new key set the new signing key will not be signed by "
                           "any other users, so you will have to re-establish trust with all of your "
                           "peers."),
            caption, PromptIcon::Information, PromptButtons::Ok);
    } else {
        VC_FATAL("CManageKeysDialog::OnGenerate");
    }

    // Work on a copy, so that each early return below drops the clone and leaves the caller's
    // record as it was. Since changed_ is then still false, the user can try again.
    std::unique_ptr<vellumcrest_user> clone = user_slot_->clone();
    const WaitCursor wait(session_.GetWaitIndicator());
    const COfficeOptions& policy = session_.GetOfficeOptions();
    // The new key set keeps the security level the record already has; only the expiry time is
    // taken from the policy.
    if (!session_.Engine().make_user_key_set(*clone, clone->get_security_level(), policy.KeyExpiryMonths))
        return;
    // In this policy mode the enrolment is a condition for the new keys, so it runs on the clone
    // before the slot is touched, and any result but OK gives up the generation.
    if (policy.PasswordResetMode == 1) {
        PasswordResetEnrollmentDialog enrollment(2, *clone, passphrase_, session_, this);
        if (enrollment.DoModal() != kIdOk)
            return;
    }
    // New master keys carry no split of the old ones.
    const bool password_reset_ended =
        user_slot_->is_enrolled_in_password_reset() && !clone->is_enrolled_in_password_reset();
    const bool account_recovery_ended =
        user_slot_->is_enrolled_in_account_recovery() && !clone->is_enrolled_in_account_recovery();
    // The former record is deleted here, so references into it must not be used from now on. The
    // calls below go through the slot and see the new one.
    user_slot_ = std::move(clone);
    LoadList();
    setWindowTitle(windowTitle() + QStringLiteral(" *"));
    ok_->setEnabled(true);
    generate_->setEnabled(false);
    // Set together with the disabled button: the button stops further clicks, and the flag stops a
    // direct call of OnGenerate, which is public.
    changed_ = true;
    RenewEndedEnrollments(password_reset_ended, account_recovery_ended);
}

// Runs after the new record is in the slot and does not look at the results of the enrolments, so
// declining or cancelling one leaves the new keys in place. The two are handled in turn, and the
// first does not affect whether the second is offered.
void CManageKeysDialog::RenewEndedEnrollments(bool password_reset_ended, bool account_recovery_ended)
{
    const COfficeOptions& policy = session_.GetOfficeOptions();
    // The test of the flag comes first, so the user is told of an ended enrolment only if there
    // was one. Enrolling here is offered in mode 2; mode 1 has its own enrolment in OnGenerate
    // before the slot changes.
    if (password_reset_ended && OfferEnrollment("Password Reset", policy.PasswordResetMode == 2)) {
        PasswordResetEnrollmentDialog enrollment(2, *user_slot_, passphrase_, session_, this);
        enrollment.DoModal();
    }
    if (account_recovery_ended &&
        OfferEnrollment("Account Recovery",
                        policy.AccountRecoveryMode == 1 || policy.AccountRecoveryMode == 2) &&
        account_recovery_enrollment_)
        account_recovery_enrollment_(*user_slot_, signatures_);
}

// Says that the new keys ended the enrolment; true when the policy allows
// enrolling again and the user wants to now.
bool CManageKeysDialog::OfferEnrollment(const char* name, bool allowed)
{
    LogMessage(std::string("CManageKeysDialog::OnGenerate: the new keys ended the ") + name + " enrollment");
    Prompter& prompter = session_.GetPrompter();
    const QString caption = QString::fromLatin1(kManageKeysCaption);
    prompter.Prompt(this,
                    QStringLiteral("Your new keys have ended your %1 enrollment. You must enroll again.")
                        .arg(QString::fromLatin1(name)),
                    caption, PromptIcon::Information, PromptButtons::Ok);
    // The notice above appears in either case, but the question is asked only if the policy allows
    // enrolling, because && stops at a false allowed.
    return allowed && prompter.Prompt(this, QStringLiteral("Do you wish to enroll now?"), caption,
                                      PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
}

void CManageKeysDialog::OnFingerprint()
{
    const QTreeWidgetItem* selected = key_list_->currentItem();
    // In a Qt tree the current item can be one that is not selected, for instance after it was
    // deselected, so both are checked before a sheet opens.
    if (selected == nullptr || !selected->isSelected())
        return;
    DoFingerprintDialog(session_, this, *user_slot_, selected->data(0, Qt::UserRole).toInt());
}

void CManageKeysDialog::OnCancel()
{
    // The question is asked only in mode 1; in mode 0 the first test fails and the dialog closes
    // at once. Any answer but Yes keeps the dialog open.
    if (mode_ == 1 && session_.GetPrompter().Prompt(
                          this,
                          QStringLiteral("If you cancel now you will not be able to connect to "
                                         "Vellumcrest at this time.\nAre you sure you want to cancel?"),
                          QString::fromLatin1(kManageKeysCaption), PromptIcon::Question,
                          PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    EndDialog(kIdCancel);
}

} // namespace vc::security
