#pragma once
// The common base of the security policy editor's pages. A page fills its
// controls from the policy when it is first shown and writes them back only
// through HarvestData: on Next and Finish in wizard mode, on OK in tabbed
// mode (pages never shown keep the policy's values). Leaving a page by tab,
// Back or Next needs Validate to pass; a failing check shows a balloon at the
// offending control and keeps the page.
//
// While the page initialises (from the start of OnInitDialog until the page
// has handled the event it posts to itself at the end) changes to its
// controls do not count as modifications. Any command of a control counts
// otherwise, and the first one marks the sheet changed. A correction the page
// had to make to a policy from outside counts as a modification as soon as
// the initialisation has ended, so that OK stores it.
//
// Fatal: HarvestData while Validate fails.
#include "ui/components/dialogs/settings_page.h"

#include <QEvent>
#include <QString>

class COfficeOptions;

namespace vc::security {

class COfficeOptionsDlg;

class COfficeOptionsPropertyPage : public SettingsPage
{
    Q_OBJECT

public:
    // WM_USER + 1, posted by the page to itself at the end of OnInitDialog.
    static constexpr QEvent::Type kInitialisedEvent = static_cast<QEvent::Type>(QEvent::User + 1025);

    // Sheet and policy outlive the page.
    COfficeOptionsPropertyPage(const QString& caption, COfficeOptionsDlg& sheet, COfficeOptions& policy);

    // Checks the controls; the first problem is shown as a balloon at its
    // control, which takes the focus.
    virtual bool Validate() = 0;
    // Writes the controls into the policy; every changed value marks it
    // Modified.
    void HarvestData();

    void SetPageModified(bool modified);
    bool IsPageModified() const { return page_modified_; }

    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardNext() override;
    bool OnWizardFinish() override;
    void OnOK() override;

protected:
    virtual void HarvestControls() = 0;
    // The step the wizard names in its caption while the page is current.
    virtual QString WizardStep() const = 0;

    // OnInitDialog begins with BeginInitialising and ends with
    // EndInitialisingLater.
    // A value of the policy that the editor never writes was replaced by the
    // nearest valid one: logged, and stored at OK.
    void NoteCorrection(const char* function, const char* what);
    // The page counts as modified as soon as the initialisation has ended.
    void ModifiedOnceInitialised() { modified_once_initialised_ = true; }
    // Commands of the control mark the page modified.
    void ModifyOnCommand(QWidget* control);

    COfficeOptionsDlg& OwnerSheet() const { return sheet_; }
    COfficeOptions& Policy() const { return policy_; }
    bool IsWizardMode() const;

    void OnInitialised() override;

private:
    COfficeOptionsDlg& sheet_;
    bool page_modified_ = false;
    COfficeOptions& policy_;
    bool modified_once_initialised_ = false;
};

// Sets the policy's field and marks it Modified when the value changes.
template <typename T> void AssignPolicyValue(COfficeOptions& policy, T& field, const T& value);

} // namespace vc::security
