#pragma once
// The security officer's editor of the office security policy, over a copy
// that the caller owns: the sheet writes the pages' controls into it and
// marks it Modified where a value really changes; it sends nothing itself.
//
// Tabbed mode, for a policy in force: OK stays disabled and the caption
// unmarked until the first change ("*" appended once); Cancel after a change
// asks before discarding. Wizard mode, for the first configuration of an
// office: Back, Next and Finish, the caption naming the current step, and
// Cancel asks whether the user really wants to stop connecting.
//
// Results: kIdOk after OK, kIdWizFinish after Finish, kIdCancel, or -2 when
// the end of the session killed the sheet (before or while it was open).
//
// Pages: in wizard mode the security level first while the policy has none;
// then keys, passwords and miscellaneous.
//
// A policy without a security level in tabbed mode (the level is chosen only
// in the wizard) opens without the level page, with a trace-log line.
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/popups/registered_popup.h"

class COfficeOptions;

namespace vc::security {

class COfficeOptionsKeyPage;
class COfficeOptionsMiscPage;
class COfficeOptionsPassphrasePage;
class COfficeOptionsPropertyPage;
class COfficeOptionsSecurityLevelPage;
class SecuritySession;

class COfficeOptionsDlg : public PropertySheet, public RegisteredPropertySheet
{
    Q_OBJECT

public:
    // Policy and session outlive the sheet.
    COfficeOptionsDlg(COfficeOptions& policy, bool wizard, SecuritySession& session, QWidget* parent);
    ~COfficeOptionsDlg() override;

    // Some page has been modified.
    void MarkChanged();
    bool IsChanged() const { return changed_; }
    bool IsWizardMode() const { return wizard_; }
    SecuritySession& Session() const { return session_; }

    // A wizard page became current: Back while a page comes before it, Next
    // while one follows, else Finish; the caption names the step (none: the
    // wizard's own caption).
    void SetWizardPageActive(const COfficeOptionsPropertyPage& page, const QString& step);

    COfficeOptionsKeyPage& KeyPage() const { return *key_page_; }
    COfficeOptionsPassphrasePage& PassphrasePage() const { return *passphrase_page_; }
    COfficeOptionsMiscPage& MiscPage() const { return *misc_page_; }
    // Null unless the wizard chooses the office's security level.
    COfficeOptionsSecurityLevelPage* SecurityLevelPage() const { return level_page_; }

protected:
    void OnInitDialog() override;
    void OnCancel() override;

private:
    bool changed_ = false;
    COfficeOptions& policy_;
    bool wizard_;
    SecuritySession& session_;
    COfficeOptionsKeyPage* key_page_;
    COfficeOptionsPassphrasePage* passphrase_page_;
    COfficeOptionsMiscPage* misc_page_;
    COfficeOptionsSecurityLevelPage* level_page_ = nullptr;
    QWidget* ok_button_ = nullptr;
};

} // namespace vc::security
