/*
 * Runs the sheet around the policy pages, either as tabs or as a wizard, a choice fixed at
 * construction. The constructor creates the pages and puts them in order. After that the sheet
 * reacts to them: MarkChanged records an edit and, with tabs, enables OK and stars the caption,
 * while SetWizardPageActive sets the buttons and caption for a wizard step. The changed_ flag
 * links the methods, since it decides whether OK starts enabled and whether OnCancel asks in
 * tabbed mode.
 */
#include "ui/security/policy_editor/office_options_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/prompter.h"
#include "ui/security/office_options.h"
#include "ui/security/policy_editor/office_options_ids.h"
#include "ui/security/policy_editor/office_options_key_page.h"
#include "ui/security/policy_editor/office_options_misc_page.h"
#include "ui/security/policy_editor/office_options_passphrase_page.h"
#include "ui/security/policy_editor/office_options_security_level_page.h"
#include "ui/security/security_session.h"

#include <QTabWidget>

#include <cstdint>
#include <iterator>

namespace vc::security {

// The pages receive *this while the sheet is still being built. The ok_button_ member is declared
// after them and is set only in the body, so no page may call MarkChanged from its constructor.
COfficeOptionsDlg::COfficeOptionsDlg(COfficeOptions& policy, bool wizard, SecuritySession& session,
                                     QWidget* parent)
    : PropertySheet(QString::fromLatin1(kPolicyCaption), parent), RegisteredPropertySheet(this),
      policy_(policy), wizard_(wizard), session_(session),
      key_page_(new COfficeOptionsKeyPage(*this, policy, session)),
      passphrase_page_(new COfficeOptionsPassphrasePage(*this, policy)),
      misc_page_(new COfficeOptionsMiscPage(*this, policy, session))
{
    if (policy_.SecurityLevel == -1 && !wizard_) {
        // The office's data says no level was chosen, yet the policy is in
        // force: the level cannot be chosen here, the rest can be edited.
        LogMessage("COfficeOptionsDlg::COfficeOptionsDlg: the policy has no security level; editing it "
                   "without one");
    }
    // Taken before any page exists: dialogs the pages open are descendants
    // of the sheet too, with buttons of the same ids.
    ok_button_ = FindControl(this, kIdOk);
    FindControl(this, kIdApplyNow)->hide();
    if (policy_.SecurityLevel == -1 && wizard_) {
        level_page_ = new COfficeOptionsSecurityLevelPage(*this, policy);
        AddPage(level_page_);
    }
    // This order gives the wizard its steps. In tabbed mode it must also match the tabs array in
    // OnInitDialog, which names the tabs by index.
    AddPage(key_page_);
    AddPage(passphrase_page_);
    AddPage(misc_page_);
    if (wizard_)
        SetWizardMode();
    setWindowTitle(QString::fromLatin1(kPolicyCaption));
}

COfficeOptionsDlg::~COfficeOptionsDlg() = default;

void COfficeOptionsDlg::MarkChanged()
{
    changed_ = true;
    // In wizard mode only the flag is kept, because SetWizardPageActive owns the buttons and the
    // caption there.
    if (wizard_)
        return;
    ok_button_->setEnabled(true);
    const QString caption = windowTitle();
    if (!caption.endsWith(QStringLiteral(" *")))
        setWindowTitle(caption + QStringLiteral(" *"));
}

void COfficeOptionsDlg::SetWizardPageActive(const COfficeOptionsPropertyPage& page, const QString& step)
{
    int index = -1;
    for (int i = 0; i < GetPageCount(); ++i) {
        if (GetPage(i) == &page)
            index = i;
    }
    // With four pages, index 0 gets Next, 1 and 2 get Back and Next, and 3 gets Back and Finish.
    std::uint32_t buttons = 0;
    if (index > 0)
        buttons |= kWizBack;
    buttons |= index + 1 < GetPageCount() ? kWizNext : kWizFinish;
    SetWizardButtons(buttons);
    QString caption = QString::fromLatin1(kPolicyWizardCaption);
    if (!step.isEmpty())
        caption += QStringLiteral(" - ") + step;
    setWindowTitle(caption);
}

void COfficeOptionsDlg::OnInitDialog()
{
    PropertySheet::OnInitDialog();
    if (wizard_)
        return;
    // Using changed_ here keeps OK enabled if a change was marked before this point.
    ok_button_->setEnabled(changed_);
    const char* const tabs[] = {kKeyPolicyTab, kPasswordPolicyTab, kMiscellaneousTab};
    for (int index = 0; index < GetPageCount() && index < static_cast<int>(std::size(tabs)); ++index)
        GetTabControl()->setTabText(index, QString::fromLatin1(tabs[index]));
}

void COfficeOptionsDlg::OnCancel()
{
    // The wizard asks even when nothing was edited. Any answer but Yes leaves the sheet open.
    if (wizard_) {
        if (session_.GetPrompter().Prompt(this, QString::fromLatin1(kCancelWizardText),
                                          QString::fromLatin1(kPolicyMessageCaption), PromptIcon::Warning,
                                          PromptButtons::YesNo) != PromptAnswer::Yes)
            return;
    } else if (changed_ &&
               session_.GetPrompter().Prompt(this, QString::fromLatin1(kDiscardChangesText),
                                             QString::fromLatin1(kPolicyMessageCaption), PromptIcon::Question,
                                             PromptButtons::YesNo) != PromptAnswer::Yes) {
        return;
    }
    // The end of the session may have killed the sheet while it asked.
    if (IsWindowOpen())
        PropertySheet::OnCancel();
}

} // namespace vc::security
