/*
 * Shows the password rules of a policy and stores the officer's choices, keeping dependent rules
 * consistent while the officer clicks. Password expiry forces the reuse rule on, and phrases can
 * be allowed only together with the dictionary rule. Two remembered values let the handlers bring
 * back the earlier state of a dependent box when the controlling box is clicked again.
 * OnInitDialog sets the controls and these values, Validate checks the numbers, and
 * HarvestControls then writes all fields to the policy.
 */
#include "ui/security/policy_editor/office_options_passphrase_page.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/office_options.h"
#include "ui/security/policy_editor/office_options_ids.h"
#include "ui/security/policy_editor/policy_editor_controls.h"
#include "ui/security/policy_editor/reuse_choices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace vc::security {

COfficeOptionsPassphrasePage::COfficeOptionsPassphrasePage(COfficeOptionsDlg& sheet, COfficeOptions& policy)
    : COfficeOptionsPropertyPage(QString::fromLatin1(kPasswordPolicyTab), sheet, policy)
{
    BuildControls();
}

COfficeOptionsPassphrasePage::~COfficeOptionsPassphrasePage() = default;

void COfficeOptionsPassphrasePage::BuildControls()
{
    expiry_ =
        AddCheckBox(this, kIdPasswordExpiry, QStringLiteral("Password expiry:"), QRect(10, 10, 140, 22));
    expiry_days_ = AddDigitsField(this, kIdPasswordExpiryDays, QRect(155, 10, 60, 22));
    AddCaption(this, QStringLiteral("days"), QRect(220, 10, 60, 22));

    reuse_ =
        AddCheckBox(this, kIdDisallowReuse, QStringLiteral("Disallow reuse of previous passwords within:"),
                    QRect(10, 38, 290, 22));
    reuse_window_ = AddDropList(this, kIdReuseWindow, QRect(305, 38, 110, 22));
    AddWrappedText(
        this,
        QStringLiteral(
            "Check for substrings of previous passwords.  Minimum matching substring length is 4.  "
            "Comparison is case-insensitive."),
        QRect(30, 62, 385, 32));

    AddCaption(this, QStringLiteral("Minimum password length:"), QRect(10, 98, 180, 22));
    minimum_length_ = AddDigitsField(this, kIdMinimumLength, QRect(195, 98, 60, 22));

    known_values_ = AddCheckBox(this, kIdDisallowKnownValues, QStringLiteral("Disallow known values"),
                                QRect(10, 126, 290, 22));
    AddWrappedText(
        this,
        QStringLiteral("Check for substrings of username, full name, office name, etc.  Minimum matching "
                       "substring length is 4.  Comparison is case-insensitive."),
        QRect(30, 150, 385, 32));
    dictionary_ = AddCheckBox(this, kIdDisallowDictionaryWords, QStringLiteral("Disallow dictionary words"),
                              QRect(10, 186, 200, 22));
    phrases_ =
        AddCheckBox(this, kIdAllowPhrases, QStringLiteral("but allow phrases"), QRect(215, 186, 200, 22));
    AddWrappedText(
        this,
        QStringLiteral(
            "Match dictionary words of length 3 or more.  Comparison is case-insensitive.\nA phrase "
            "is a password with at least 3 words."),
        QRect(30, 210, 385, 32));
    quality_ =
        AddCheckBox(this, kIdDoQualityChecks, QStringLiteral("Do quality checks"), QRect(10, 246, 290, 22));
    AddWrappedText(
        this,
        QStringLiteral("Require 3 of 4 character classes (digit, upper, lower, other).\nCheck for patterns "
                       "('aaa', 'abc', 'abab') of length 3 or more.\nCheck that a majority of the characters "
                       "are unique.\nCheck that a majority of the characters are high-entropy (lower or "
                       "upper)."),
        QRect(30, 270, 385, 64));
    bidirectional_ = AddCheckBox(this, kIdDoBidirectionalChecks, QStringLiteral("Do bi-directional checks"),
                                 QRect(10, 338, 290, 22));
    AddWrappedText(
        this, QStringLiteral("Check for reverse known values, dictionary words, and previous passwords."),
        QRect(30, 362, 385, 18));
    force_upgrade_ =
        AddCheckBox(this, kIdForceUpgrade, QStringLiteral("Force users to upgrade existing passwords"),
                    QRect(10, 386, 405, 22));
    force_upgrade_text_ = AddWrappedText(
        this,
        QStringLiteral("Users required to select a new password when the password policy is changed and "
                       "user's existing password does not conform to new policy."),
        QRect(30, 410, 385, 32));
    // The text has an id and a member of its own because wizard mode hides it together with its
    // box.
    SetControlId(force_upgrade_text_, kIdForceUpgradeText);
    force_upgrade_text_->setObjectName(QString::number(kIdForceUpgradeText));
    resize(425, 444);

    // These three boxes change the state of other controls, so they have their own handlers, which
    // also mark the page as modified. A clicked signal comes from the user and not from
    // setChecked, so one handler setting another box does not start that box's handler.
    connect(expiry_, &QCheckBox::clicked, this, &COfficeOptionsPassphrasePage::OnPasswordExpiry);
    connect(reuse_, &QCheckBox::clicked, this, &COfficeOptionsPassphrasePage::OnDisallowReuse);
    connect(dictionary_, &QCheckBox::clicked, this, &COfficeOptionsPassphrasePage::OnDisallowDictionaryWords);
    // The element type is spelled out because the pointers have different types, from which the
    // compiler could not deduce a common one.
    for (QWidget* control :
         std::initializer_list<QWidget*>{expiry_days_, reuse_window_, minimum_length_, known_values_,
                                         phrases_, quality_, bidirectional_, force_upgrade_})
        ModifyOnCommand(control);
}

QString COfficeOptionsPassphrasePage::WizardStep() const
{
    return QStringLiteral("Passwords");
}

void COfficeOptionsPassphrasePage::OnInitDialog()
{
    BeginInitialising();
    const COfficeOptions& policy = Policy();

    // -1 means "off" for both the expiry and the reuse window. A policy with an expiry of 90 days
    // and a reuse window of -1 therefore opens with the reuse rule ticked on "Unlimited".
    int reuse = policy.ReuseWindowMonths;
    if (policy.PasswordExpiryDays != -1 && reuse == -1) {
        NoteCorrection("COfficeOptionsPassphrasePage::OnInitDialog",
                       "a password expiry without a reuse rule; the rule opens on \"Unlimited\"");
        reuse = kReuseUnlimited;
    }
    const bool expires = policy.PasswordExpiryDays != -1;
    expiry_->setChecked(expires);
    expiry_days_->setEnabled(expires);
    if (expires)
        expiry_days_->setText(QString::number(policy.PasswordExpiryDays));
    // While passwords expire, the reuse box stays ticked and locked; only its window can be
    // changed.
    reuse_->setEnabled(!expires);

    for (const ReuseChoice& choice : ReuseChoices())
        reuse_window_->addItem(QString::fromLatin1(choice.text), choice.value);
    reuse_->setChecked(reuse != -1);
    int selected = 0; // "Unlimited", also for the rule off
    // ReuseChoiceIndexOf gives a negative index for a value that is not on offer, which
    // setCurrentIndex would take as no selection, so a listed choice is found first.
    if (reuse != -1 && reuse != kReuseUnlimited) {
        selected = ReuseChoiceIndexOf(reuse);
        if (selected < 0) {
            NoteCorrection("COfficeOptionsPassphrasePage::OnInitDialog",
                           "the reuse window is none of the choices; it opens on the next larger one");
            selected = NearestReuseChoiceIndex(reuse);
        }
    }
    reuse_window_->setCurrentIndex(selected);
    reuse_window_->setEnabled(reuse_->isChecked());
    // Uses the policy's own value, not the corrected one: if the rule was off in the policy,
    // unticking the expiry turns it off again. It must follow setCurrentIndex, since
    // SelectedReuseValue reads the list.
    remembered_reuse_ = policy.ReuseWindowMonths == -1 ? -1 : SelectedReuseValue();

    // A length of 0 leaves the field empty, and Validate then insists on a number before the page
    // is accepted.
    if (policy.MinimumPasswordLength != 0)
        minimum_length_->setText(QString::number(policy.MinimumPasswordLength));

    bool phrases = policy.AllowPhrases;
    if (phrases && !policy.DisallowDictionaryWords) {
        NoteCorrection("COfficeOptionsPassphrasePage::OnInitDialog",
                       "phrases are allowed without the dictionary rule; they open as not allowed");
        phrases = false;
    }
    dictionary_->setChecked(policy.DisallowDictionaryWords);
    phrases_->setEnabled(policy.DisallowDictionaryWords);
    phrases_->setChecked(phrases);
    // Taken after the correction, so ticking the dictionary rule later does not bring back a
    // phrase setting that was refused here.
    remembered_phrases_ = phrases;

    known_values_->setChecked(policy.DisallowKnownValues);
    quality_->setChecked(policy.DoQualityCheck);
    bidirectional_->setChecked(policy.DoBidirectionalChecks);

    // In wizard mode the officer cannot change this rule. The box is still ticked although hidden,
    // so HarvestControls stores true for it.
    if (IsWizardMode()) {
        force_upgrade_->setChecked(true);
        force_upgrade_->hide();
        force_upgrade_->setEnabled(false);
        force_upgrade_text_->hide();
    } else {
        force_upgrade_->setChecked(policy.ForceUpgrade);
    }
    EndInitialisingLater();
}

int COfficeOptionsPassphrasePage::SelectedReuseValue() const
{
    return reuse_window_->currentData().toInt();
}

// Ticking remembers whether the reuse rule was on, then forces and locks it; unticking restores
// that state. With the rule off, ticking the expiry shows it on with "Unlimited", and unticking
// turns it off again. If it was already on, its chosen window is kept.
void COfficeOptionsPassphrasePage::OnPasswordExpiry()
{
    if (expiry_->isChecked()) {
        expiry_days_->setEnabled(true);
        // Must be read before the box is ticked below, or the rule would always seem to have been
        // on.
        remembered_reuse_ = reuse_->isChecked() ? SelectedReuseValue() : -1;
        if (!reuse_->isChecked())
            reuse_window_->setCurrentIndex(ReuseChoiceIndexOf(kReuseUnlimited));
        reuse_->setChecked(true);
        reuse_->setEnabled(false);
    } else {
        expiry_days_->setEnabled(false);
        // Only whether the rule was on is restored. The window keeps its present selection,
        // including one made while the expiry was ticked.
        reuse_->setChecked(remembered_reuse_ != -1);
        reuse_->setEnabled(true);
    }
    // Needed here because setChecked does not run OnDisallowReuse, which otherwise keeps the
    // window in step with its box.
    reuse_window_->setEnabled(reuse_->isChecked());
    SetPageModified(true);
}

void COfficeOptionsPassphrasePage::OnDisallowReuse()
{
    reuse_window_->setEnabled(reuse_->isChecked());
    SetPageModified(true);
}

void COfficeOptionsPassphrasePage::OnDisallowDictionaryWords()
{
    if (dictionary_->isChecked()) {
        phrases_->setChecked(remembered_phrases_);
        phrases_->setEnabled(true);
    } else {
        // Saved before the box is cleared. If phrases were allowed, unticking the dictionary rule
        // clears them and ticking it again brings them back.
        remembered_phrases_ = phrases_->isChecked();
        phrases_->setChecked(false);
        phrases_->setEnabled(false);
    }
    SetPageModified(true);
}

bool COfficeOptionsPassphrasePage::Validate()
{
    int number = 0;
    // The days are checked only while the expiry is ticked, so a leftover number in the disabled
    // field does no harm. The minimum length below has no such box and must always be from 1 to
    // 20.
    if (expiry_->isChecked() &&
        (!ReadLeadingNumber(expiry_days_->text(), number) || number < 1 || number > 1000)) {
        WarnAtControl(expiry_days_, QStringLiteral("Invalid Password Expiry"),
                      QStringLiteral("The expiry time must be between 1 and 1000 days."));
        return false;
    }
    if (!ReadLeadingNumber(minimum_length_->text(), number) || number < 1 || number > 20) {
        WarnAtControl(minimum_length_, QStringLiteral("Invalid Minimum Password Length"),
                      QStringLiteral("The minimum password length must be between 1 and 20 characters."));
        return false;
    }
    return true;
}

// Reads disabled and hidden boxes as well: a reuse box locked by the expiry is stored as ticked.
// It relies on Validate having accepted the numbers first.
void COfficeOptionsPassphrasePage::HarvestControls()
{
    COfficeOptions& policy = Policy();
    // Remains -1, the stored form of "no expiry", unless the box is ticked.
    int days = -1;
    if (expiry_->isChecked())
        ReadLeadingNumber(expiry_days_->text(), days);
    AssignPolicyValue(policy, policy.PasswordExpiryDays, days);
    AssignPolicyValue(policy, policy.ReuseWindowMonths, reuse_->isChecked() ? SelectedReuseValue() : -1);
    int length = 0;
    ReadLeadingNumber(minimum_length_->text(), length);
    AssignPolicyValue(policy, policy.MinimumPasswordLength, length);
    AssignPolicyValue(policy, policy.DisallowKnownValues, known_values_->isChecked());
    AssignPolicyValue(policy, policy.DisallowDictionaryWords, dictionary_->isChecked());
    // The handlers clear this box whenever the dictionary rule is unticked, so phrases are not
    // stored as allowed without that rule.
    AssignPolicyValue(policy, policy.AllowPhrases, phrases_->isChecked());
    AssignPolicyValue(policy, policy.DoQualityCheck, quality_->isChecked());
    AssignPolicyValue(policy, policy.DoBidirectionalChecks, bidirectional_->isChecked());
    AssignPolicyValue(policy, policy.ForceUpgrade, force_upgrade_->isChecked());
}

} // namespace vc::security
