/*
 * Takes a secret phrase twice and lets the wizard go on only with an accepted copy in phrase_.
 * validatePage reads both fields into the page's own strings, asks about an empty phrase, then
 * checks length and equality; a phrase that fails these checks is wiped from fields and copies
 * alike. After acceptance only phrase_ is kept, for the build to copy through Phrase().
 */
#include "ui/backup/archive/archive_page_password.h"

#include "extractor/archive_format.h"
#include "ui/backup/archive/archive_wizard_ids.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/secure_input/caps_button.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/components/warnings/warning_dlg_no_hide.h"
#include "ui/security/office_options.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vc::backup {

CArchivePagePassword::CArchivePagePassword(Prompter& prompter, std::function<const COfficeOptions&()> policy,
                                           QWidget* parent)
    : ArchiveWizardPage(kArchivePasswordTemplate, kArchivePasswordImage, parent), prompter_(prompter),
      policy_(std::move(policy)), phrase_edit_(new CObfuscatedEdit(this)),
      confirmation_edit_(new CObfuscatedEdit(this)),
      unmask_(new QCheckBox(QString::fromLatin1(kArchiveUnmaskButton), this)),
      caps_lock_(new CcapsButton(QString::fromLatin1(kArchiveCapsLockButton), this)),
      read_me_(new QPushButton(QString::fromLatin1(kArchiveReadMeButton), this))
{
    SetControlId(phrase_edit_, kIdArchivePhrase);
    SetControlId(confirmation_edit_, kIdArchiveConfirmation);
    SetControlId(unmask_, kIdArchiveUnmask);
    SetControlId(caps_lock_, kIdArchiveCapsLock);
    SetControlId(read_me_, kIdArchiveReadMe);
    // Keeps Enter in a field from pressing Read Me instead of the wizard's default button.
    read_me_->setAutoDefault(false);
    // The extractor takes no longer phrase: a longer one would lock the archive for good.
    phrase_edit_->SetMaximumLength(static_cast<std::int32_t>(vc::archive_format::kMaximumPhraseLength));
    confirmation_edit_->SetMaximumLength(static_cast<std::int32_t>(vc::archive_format::kMaximumPhraseLength));
    connect(unmask_, &QCheckBox::toggled, this, [this](bool plain) {
        phrase_edit_->ShowPlainText(plain);
        confirmation_edit_->ShowPlainText(plain);
    });
    connect(read_me_, &QPushButton::clicked, this, &CArchivePagePassword::OnReadMe);

    auto* prompt = new QLabel(QString::fromLatin1(kArchivePhraseLabel), this);
    prompt->setWordWrap(true);
    Column().addWidget(prompt);
    auto* fields = new QGridLayout;
    fields->addWidget(phrase_edit_, 0, 0);
    fields->addWidget(caps_lock_, 0, 1);
    fields->addWidget(new QLabel(QString::fromLatin1(kArchiveConfirmLabel), this), 1, 0, 1, 2);
    fields->addWidget(confirmation_edit_, 2, 0);
    fields->addWidget(unmask_, 2, 1);
    Column().addLayout(fields);
    auto* limit = new QLabel(QString::fromLatin1(kArchivePhraseLimitText), this);
    limit->setWordWrap(true);
    Column().addWidget(limit);
    auto* read_me_row = new QHBoxLayout;
    read_me_row->addStretch(1);
    read_me_row->addWidget(read_me_);
    Column().addLayout(read_me_row);
    Column().addStretch(1);
}

CArchivePagePassword::~CArchivePagePassword()
{
    phrase_.Empty();
    confirmation_.Empty();
}

// The policy is fetched on each click, so the text follows the policy in force then. The object
// behind the reference has to live until DoModal returns.
void CArchivePagePassword::OnReadMe()
{
    CWarningDlgNoHide read_me(kArchiveReadMeWarning, &policy_(), this);
    read_me.DoModal();
}

bool CArchivePagePassword::validatePage()
{
    phrase_ = phrase_edit_->SecureText();
    confirmation_ = confirmation_edit_->SecureText();
    // The question comes only for an empty phrase, and any answer but Yes keeps the page open with
    // the fields untouched. Yes does not skip the checks below: an empty phrase with a filled
    // confirmation is still refused as a mismatch.
    if (phrase_.IsEmpty() &&
        prompter_.Prompt(this, QString::fromLatin1(kArchiveNoPhraseQuestion),
                         QString::fromLatin1(kArchiveMessageCaption), PromptIcon::Question,
                         PromptButtons::YesNo) != PromptAnswer::Yes) {
        phrase_edit_->setFocus();
        return false;
    }
    // A phrase of exactly the maximum length passes, one byte more fails. If it also differs from
    // the confirmation, the text about the length is the one shown.
    const bool too_long =
        phrase_.GetLength() > static_cast<std::int32_t>(vc::archive_format::kMaximumPhraseLength);
    if (too_long || phrase_.Compare(confirmation_) != 0) {
        refusal_ = QString::fromLatin1(too_long ? kArchivePhraseTooLongText : kArchivePhraseMismatchText);
        // Fields and copies are cleared together, so that no refused phrase stays readable through
        // Phrase().
        phrase_edit_->ClearText();
        confirmation_edit_->ClearText();
        phrase_.Empty();
        confirmation_.Empty();
        phrase_edit_->setFocus();
        ShowBalloonAtControl(phrase_edit_, QString::fromLatin1(kArchivePhraseTitle), refusal_, this);
        return false;
    }
    // The confirmation has done its work; phrase_ must stay, because the wait page copies it when
    // the build starts.
    confirmation_.Empty();
    return true;
}

} // namespace vc::backup
