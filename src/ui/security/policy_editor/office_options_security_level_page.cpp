/*
 * Offers three radio buttons for the security level and writes the chosen one into the policy as
 * 0, 1 or 2. The constructor builds the buttons from a table, OnInitDialog selects the first, and
 * SelectedLevel turns the checked button back into its index. Validate and HarvestControls both
 * rest on that index, with -1 standing for no choice.
 */
#include "ui/security/policy_editor/office_options_security_level_page.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/prompter.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/office_options.h"
#include "ui/security/policy_editor/office_options_dlg.h"
#include "ui/security/policy_editor/office_options_ids.h"
#include "ui/security/security_session.h"

#include <QLabel>
#include <QRadioButton>

#include <cstdint>

namespace vc::security {

namespace {

// One radio button: its control id and its label. The place in the table is the level that gets
// stored, so moving a row would change what a choice means in the policy.
struct LevelChoice
{
    int id;
    const char* text;
};

// Levels 0, 1 and 2 in order.
constexpr LevelChoice kLevelChoices[3] = {
    {kIdLevelAes128, "AES-128 and equivalent algorithms (ECC-283, HMAC-SHA256)"},
    {kIdLevelAes192, "AES-192 and equivalent algorithms (ECC-409, HMAC-SHA384)"},
    {kIdLevelAes256, "AES-256 and equivalent algorithms (ECC-571, HMAC-SHA512)"},
};

} // namespace

COfficeOptionsSecurityLevelPage::COfficeOptionsSecurityLevelPage(COfficeOptionsDlg& sheet,
                                                                 COfficeOptions& policy)
    : COfficeOptionsPropertyPage(QStringLiteral("Security Level"), sheet, policy)
{
    QLabel* introduction = AddWrappedText(
        this,
        QStringLiteral(
            "This wizard will guide you through the process of configuring the security policy for "
            "your Vellumcrest office."),
        QRect(10, 10, 405, 36));
    SetControlId(introduction, kIdLevelIntroduction);
    introduction->setObjectName(QString::number(kIdLevelIntroduction));
    AddWrappedText(
        this,
        QStringLiteral("As the Root Security Officer, it is your responsibility to select the "
                       "cryptographic security level for this office.  Your selection applies to the "
                       "entire office and is fixed for the life time of the office and cannot be "
                       "changed."),
        QRect(10, 54, 405, 68));
    // The rows stand 28 apart: tops at 132, 160 and 188, so the last one ends at 210, above the
    // note that starts at 224.
    for (int level = 0; level < 3; ++level) {
        auto* choice = new QRadioButton(QString::fromLatin1(kLevelChoices[level].text), this);
        SetControlId(choice, kLevelChoices[level].id);
        choice->setObjectName(QString::number(kLevelChoices[level].id));
        choice->setGeometry(20, 132 + 28 * level, 395, 22);
        levels_[level] = choice;
        ModifyOnCommand(choice);
    }
    AddWrappedText(
        this,
        QStringLiteral("The AES-128 security level is recommended for most offices.  The AES-192 and "
                       "AES-256 security levels offer stronger security at the cost of slower "
                       "performance."),
        QRect(10, 224, 405, 52));
    resize(425, 444);
}

COfficeOptionsSecurityLevelPage::~COfficeOptionsSecurityLevelPage() = default;

QString COfficeOptionsSecurityLevelPage::WizardStep() const
{
    return {}; // the wizard's own caption
}

void COfficeOptionsSecurityLevelPage::OnInitDialog()
{
    BeginInitialising();
    // Stands between the two initialising calls so that this preselection does not mark the page
    // modified.
    levels_[0]->setChecked(true);
    EndInitialisingLater();
}

int COfficeOptionsSecurityLevelPage::SelectedLevel() const
{
    for (int level = 0; level < 3; ++level) {
        if (levels_[level]->isChecked())
            return level;
    }
    return -1;
}

bool COfficeOptionsSecurityLevelPage::Validate()
{
    if (SelectedLevel() >= 0)
        return true;
    // Shown once for a failed Next: OnWizardNext stops at the false returned here, before
    // HarvestData would validate again.
    OwnerSheet().Session().GetPrompter().Prompt(this, QStringLiteral("You must select a security level."),
                                                QString::fromLatin1(kPolicyMessageCaption), PromptIcon::None,
                                                PromptButtons::Ok);
    return false;
}

void COfficeOptionsSecurityLevelPage::HarvestControls()
{
    const int level = SelectedLevel();
    // HarvestData has just validated the page, so this holds on that path; on another it keeps -1
    // from reaching the policy.
    VC_CHECK(level >= 0, "COfficeOptionsSecurityLevelPage::HarvestData");
    COfficeOptions& policy = Policy();
    // With AES-256 selected over a stored 0, 2 is written and the policy marked modified; with
    // AES-128 the value is equal and the mark stays as it was.
    AssignPolicyValue(policy, policy.SecurityLevel, static_cast<std::int32_t>(level));
}

} // namespace vc::security
