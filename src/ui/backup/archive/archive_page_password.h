#pragma once
// The archive wizard's secret phrase page: the phrase and its confirmation in
// secure fields, "&Unmask" switching both to plain display, the Caps Lock
// mark, and "&Read Me" with the policy's password read-me text. Next copies
// both fields into the page; an empty phrase needs an explicit Yes, and a
// confirmation that differs is refused with a balloon at the phrase, both
// fields cleared. Phrases are at most kMaximumPhraseLength bytes, as the
// extractor reads them: the fields take no more, the page says so, and a
// longer phrase set from elsewhere is refused the same way. The page's copies
// are wiped when it goes.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/backup/archive/archive_wizard_page.h"

#include <functional>

class CcapsButton;
class CObfuscatedEdit;
class COfficeOptions;
class Prompter;
class QCheckBox;
class QPushButton;

namespace vc::backup {

class CArchivePagePassword final : public ArchiveWizardPage
{
    Q_OBJECT

public:
    // The prompter and the policy's source outlive the page.
    CArchivePagePassword(Prompter& prompter, std::function<const COfficeOptions&()> policy,
                         QWidget* parent = nullptr);
    ~CArchivePagePassword() override;

    bool validatePage() override;

    const ObfuscatedString& Phrase() const { return phrase_; }
    CObfuscatedEdit& PhraseEdit() const { return *phrase_edit_; }
    CObfuscatedEdit& ConfirmationEdit() const { return *confirmation_edit_; }
    QCheckBox& Unmask() const { return *unmask_; }
    // The last refusal's balloon text (empty before any).
    const QString& LastRefusal() const { return refusal_; }

    void OnReadMe();

private:
    Prompter& prompter_;
    std::function<const COfficeOptions&()> policy_;
    ObfuscatedString phrase_;
    ObfuscatedString confirmation_;
    CObfuscatedEdit* phrase_edit_;
    CObfuscatedEdit* confirmation_edit_;
    QCheckBox* unmask_;
    CcapsButton* caps_lock_;
    QPushButton* read_me_;
    QString refusal_;
};

} // namespace vc::backup
