/*
 * Takes a new pass phrase and its confirmation, judges them while they are typed and again on
 * Next, and stores the accepted one in accepted_. The first OnSetActive fetches the earlier pass
 * phrases and disables the input; OnAdviceRead enables it. From then on, edit notifications reach
 * customEvent and pass through OnFieldChanged to UpdatePassphraseValidity, which sets Next.
 * validatePage checks the fields' current text once more and sends each failure through Refuse.
 * The live list and the final check are given the same rules, known values, spell checker and
 * history, and must stay in step.
 */
#include "ui/security/first_login/user_security_page_password.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/memory/vellumcrest_protected_buffer.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/secure_input/caps_button.h"
#include "ui/components/secure_input/edit_notifications.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/components/spelling/spell_checker.h"
#include "ui/security/first_login/user_security_ids.h"
#include "ui/security/office_options.h"
#include "ui/security/passphrase/passphrase_criteria_list.h"
#include "ui/security/passphrase/passphrase_rules.h"
#include "ui/security/security_session.h"
#include "ui/shell/ports/engine_port.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vc::security {

namespace {

QLabel* PasswordPageText(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

CUserSecurityPagePassword::CUserSecurityPagePassword(ProtectedBuffer& accepted, const vellumcrest_user& user,
                                                     const COfficeOptions& policy,
                                                     const vellumcrest_digital_signature& signature,
                                                     SecuritySession& session, QWidget* parent)
    : CUserSecurityInputPage(kUserSecurityPasswordTemplate, kUserSecurityInputImage, kPasswordPageTitle,
                             kPasswordReadMeWarning, policy, parent),
      accepted_(accepted), user_(user), signature_(signature), session_(session),
      passphrase_(new CObfuscatedEdit(this)), confirmation_(new CObfuscatedEdit(this)),
      caps_lock_(new CcapsButton(QString::fromLatin1(kCapsLockButton), this)),
      unmask_(new QPushButton(QString::fromLatin1(kUnmaskButton), this)),
      criteria_(new PassphraseCriteriaList(this))
{
    SetControlId(passphrase_, kIdNewPassphrase);
    SetControlId(confirmation_, kIdConfirmPassphrase);
    SetControlId(caps_lock_, kIdCapsLock);
    SetControlId(unmask_, kIdUnmask);
    SetControlId(criteria_, kIdCriteriaList);
    unmask_->setCheckable(true);
    connect(unmask_, &QAbstractButton::toggled, this, [this](bool plain) {
        passphrase_->ShowPlainText(plain);
        confirmation_->ShowPlainText(plain);
    });
    criteria_->setHeaderHidden(true);
    // An office without a policy yet has no rules: only the confirmation counts.
    no_rules_.MinimumPasswordLength = 0;
    no_rules_.ReuseWindowMonths = -1;
    no_rules_.DisallowKnownValues = false;
    no_rules_.DisallowDictionaryWords = false;
    // PolicySet is not touched here: no_rules_ only supplies rules to the checks, and whether a
    // policy exists is asked of policy().
    no_rules_.DoQualityCheck = false;

    Column().addWidget(PasswordPageText(kPasswordIntroText, this));
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QString::fromLatin1(kNewPasswordLabel), this), 0, 0);
    fields->addWidget(passphrase_, 0, 1);
    fields->addWidget(caps_lock_, 0, 2);
    fields->addWidget(new QLabel(QString::fromLatin1(kConfirmPasswordLabel), this), 1, 0);
    fields->addWidget(confirmation_, 1, 1);
    fields->addWidget(unmask_, 1, 2);
    Column().addLayout(fields);
    Column().addLayout(MakeReadMeRow(kPasswordAdviceText));
    auto* policy_row = new QHBoxLayout;
    policy_row->addWidget(PasswordPageText(kPasswordPolicyPrompt, this), 1);
    auto* view_policy = new QPushButton(QString::fromLatin1(kViewPolicyButton), this);
    SetControlId(view_policy, kIdViewPolicy);
    // An auto-default button can become the dialog's default while it has the focus and take
    // Enter; this one must leave Enter to the page's key handling.
    view_policy->setAutoDefault(false);
    connect(view_policy, &QPushButton::clicked, this,
            [this] { ViewUserSecurityPolicy(session_, *this, this->policy(), signature_, true); });
    policy_row->addWidget(view_policy);
    Column().addLayout(policy_row);
    Column().addWidget(new QLabel(QString::fromLatin1(kPasswordRequirementsLabel), this));
    Column().addWidget(criteria_, 1);
    // Must stay last: controls created after this call would not have their keys watched.
    WatchKeys();
}

CUserSecurityPagePassword::~CUserSecurityPagePassword()
{
    // The earlier pass phrases are held as long as the page exists, so each is emptied here before
    // the vector is freed.
    for (ObfuscatedString& earlier : history_)
        earlier.Empty();
}

void CUserSecurityPagePassword::OnInitDialog()
{
    // Set before the fetch, so a refused history is not asked for again when the user comes back
    // to the page.
    initialized_ = true;
    {
        const WaitCursor wait(session_.GetWaitIndicator());
        std::vector<std::uint64_t> times;
        // Phrases and times are handed to the checks together and must match in number. A reply of
        // 4 phrases and 3 times is therefore dropped whole, like a refusal.
        if (session_.Engine().get_user_passphrase_history(user_, history_, times) &&
            times.size() == history_.size()) {
            history_times_.assign(times.begin(), times.end());
        } else {
            // Refused (the session is not ready): no history to compare with.
            history_.clear();
            history_times_.clear();
        }
    }
    if (policy().DisallowDictionaryWords)
        session_.GetSpellChecker().Initialize();
    EnableInput(false);
}

void CUserSecurityPagePassword::OnSetActive()
{
    if (!initialized_)
        OnInitDialog();
    passphrase_->ClearText();
    confirmation_->ClearText();
    ActivateAdvice();
    // This has to follow ActivateAdvice, which sets Next from the advice alone; the wiped fields
    // are then judged as two empty texts and Next follows the list.
    if (AdviceRead())
        UpdatePassphraseValidity(ObfuscatedString(), ObfuscatedString());
}

void CUserSecurityPagePassword::OnAdviceRead(bool first)
{
    EnableInput(true);
    // Only the first reading needs the list built. On a later one the fields may hold text, and
    // judging empty strings would make the list and Next disagree with it.
    if (first)
        UpdatePassphraseValidity(ObfuscatedString(), ObfuscatedString());
    passphrase_->setFocus();
}

bool CUserSecurityPagePassword::HoldsEnter() const
{
    // While a row is left, Enter must not go on to validatePage, where a refusal would wipe both
    // fields.
    return !criteria_->IsEmpty();
}

void CUserSecurityPagePassword::customEvent(QEvent* event)
{
    const WindowMessageEvent* message = AsWindowMessage(event);
    // Edit notifications end here, whichever control sent them; other events, such as the posted
    // message that moves the focus, must reach the base handler.
    if (message != nullptr && message->number() == kWmCommand &&
        CommandNotification(message->first()) == kEnChange) {
        const int id = CommandControlId(message->first());
        if (id == kIdNewPassphrase || id == kIdConfirmPassphrase)
            OnFieldChanged();
        return;
    }
    CUserSecurityInputPage::customEvent(event);
}

void CUserSecurityPagePassword::OnFieldChanged()
{
    const ObfuscatedString passphrase(passphrase_->SecureText());
    const ObfuscatedString confirmation(confirmation_->SecureText());
    if (!AdviceRead()) {
        // The fields take no input before the advice was read.
        if (!passphrase.IsEmpty())
            VC_FATAL("CUserSecurityPagePassword::OnChangePassword");
        return;
    }
    QElapsedTimer timer;
    timer.start();
    UpdatePassphraseValidity(passphrase, confirmation);
    session_.ShowDebugMessage(QString::fromLatin1(kPerKeypressDebugLine).arg(timer.elapsed()));
}

const COfficeOptions& CUserSecurityPagePassword::RulesInForce() const
{
    // Asked afresh on each call. With PolicySet false the rules are those of no_rules_, for
    // example a minimum length of 0.
    return policy().PolicySet ? policy() : no_rules_;
}

std::uint32_t CUserSecurityPagePassword::BrokenRules(const ObfuscatedString& passphrase)
{
    return CheckPassphraseAgainst(RulesInForce(), passphrase, PassphraseKnownValues::Of(user_),
                                  session_.GetSpellChecker(), {&history_, &history_times_});
}

void CUserSecurityPagePassword::UpdatePassphraseValidity(const ObfuscatedString& passphrase,
                                                         const ObfuscatedString& confirmation)
{
    const WaitCursor wait(session_.GetWaitIndicator());
    const bool met =
        criteria_->Update(RulesInForce(), passphrase, confirmation, PassphraseKnownValues::Of(user_),
                          session_.GetSpellChecker(), {&history_, &history_times_});
    SetNextEnabled(met);
}

std::vector<QString> CUserSecurityPagePassword::CriteriaRows() const
{
    const QStringList rows = criteria_->Rows();
    return {rows.begin(), rows.end()};
}

bool CUserSecurityPagePassword::validatePage()
{
    const WaitCursor wait(session_.GetWaitIndicator());
    const ObfuscatedString passphrase(passphrase_->SecureText());
    // A minimum length of 0 in no_rules_ does not by itself rule out an empty pass phrase, so this
    // check stands apart from the rules.
    if (passphrase.IsEmpty())
        return Refuse(kEmptyPasswordText);
    // Tested before the rules, so a slip in typing is reported as a mismatch even when a rule is
    // broken too.
    if (passphrase.Compare(confirmation_->SecureText()) != 0)
        return Refuse(kMismatchedPasswordText);
    if (policy().PolicySet && BrokenRules(passphrase) != 0) {
        // Yes only opens the summary; either answer ends in Refuse, and the balloon comes after
        // the question.
        if (session_.GetPrompter().Prompt(this, QString::fromLatin1(kInvalidPasswordQuestion),
                                          QString::fromLatin1(kMessageCaption), PromptIcon::Warning,
                                          PromptButtons::YesNo) == PromptAnswer::Yes)
            ViewUserSecurityPolicy(session_, *this, policy(), signature_, true);
        return Refuse(kPolicyPasswordText);
    }
    // The only write to accepted_ on this page, so a refused Next leaves its earlier content as it
    // was.
    passphrase.SetToProtectedBuffer(accepted_);
    return true;
}

// Returns false in every case so that validatePage can return its result directly. The title and
// text are kept in members for the accessors as well as for the balloon.
bool CUserSecurityPagePassword::Refuse(const char* text)
{
    refusal_title_ = QString::fromLatin1(kInvalidPasswordTitle);
    refusal_text_ = QString::fromLatin1(text);
    passphrase_->ClearText();
    confirmation_->ClearText();
    passphrase_->setFocus();
    ShowBalloonAtControl(passphrase_, refusal_title_, refusal_text_, this);
    return false;
}

// The caps-lock, read-me and View Policy buttons are left out, so this never disables them while
// the advice is unread.
void CUserSecurityPagePassword::EnableInput(bool enabled)
{
    passphrase_->setEnabled(enabled);
    confirmation_->setEnabled(enabled);
    unmask_->setEnabled(enabled);
    criteria_->setEnabled(enabled);
}

} // namespace vc::security
