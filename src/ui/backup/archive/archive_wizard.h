#pragma once
// The wizard of the Archive command: the documents and the archive's file
// name, the secret phrase, then the build on a worker thread (archive page
// classes beside this one). It never deletes the documents' files; its
// caller wipes their temporary folder.
//
// DoModal: -2 when the end of the session closed the wizard (before it opened
// or while it was open: a running build is then cancelled and waited for,
// and its output removed), QDialog::Accepted after Close, Rejected after
// Cancel. A build cannot be cancelled by the user: Cancel, Escape and the
// window's close button do nothing while it runs.
//
// The wizard is a registered pop-up: a PopupRegistry must be installed.
#include "ui/backup/archive/archive_wizard_services.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/components/wizard/banner_wizard.h"

struct ArchiveRequest;

namespace vc::backup {

class CArchivePageFileList;
class CArchivePagePassword;
class CArchivePageWait;
class CArchiveWizard;

// The session's end stops the build before the wizard ends.
class ArchiveWizardRegistration final : public RegisteredWizard
{
public:
    explicit ArchiveWizardRegistration(CArchiveWizard* wizard);

    void Kill() override;

private:
    CArchiveWizard* wizard_;
};

class CArchiveWizard final : public CbmpPropertySheetFixedSize
{
    Q_OBJECT

public:
    static constexpr QSize kFixedSize{560, 440};

    // The request's empty user name is filled from its controller. The
    // request and the services outlive the wizard.
    CArchiveWizard(ArchiveRequest& request, ArchiveWizardServices& services);
    ~CArchiveWizard() override;

    CArchivePageFileList& FileListPage() const { return *file_list_; }
    CArchivePagePassword& PasswordPage() const { return *password_; }
    CArchivePageWait& WaitPage() const { return *wait_; }

    bool validateCurrentPage() override;
    void reject() override;

private:
    CArchivePageFileList* file_list_;
    CArchivePagePassword* password_;
    CArchivePageWait* wait_;
    ArchiveWizardRegistration registration_;

    friend class ArchiveWizardRegistration;
};

} // namespace vc::backup
