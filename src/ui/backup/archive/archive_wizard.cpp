/*
 * Runs the three pages in order and ties the build to the wizard's moves. validateCurrentPage
 * starts the build when the phrase page is accepted, reject blocks leaving until it is done, and
 * the registration's Kill stops it at the session's end.
 */
#include "ui/backup/archive/archive_wizard.h"

#include "ui/backup/archive/archive_page_file_list.h"
#include "ui/backup/archive/archive_page_password.h"
#include "ui/backup/archive/archive_page_wait.h"
#include "ui/backup/archive/archive_wizard_ids.h"
#include "ui/backup/archive/archive_wizard_images.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/ports/archive_request.h"

namespace vc::backup {

namespace {

// Called while the base class is initialised, so the name is filled in before the wait page gets
// the request.
ArchiveRequest& WithUserName(ArchiveRequest& request)
{
    if (request.user_name.isEmpty() && request.controller != nullptr)
        request.user_name = request.controller->GetCurrentUserName();
    return request;
}

} // namespace

ArchiveWizardRegistration::ArchiveWizardRegistration(CArchiveWizard* wizard)
    : RegisteredWizard(wizard), wizard_(wizard)
{}

void ArchiveWizardRegistration::Kill()
{
    wizard_->wait_->StopBuild();
    RegisteredWizard::Kill();
}

CArchiveWizard::CArchiveWizard(ArchiveRequest& request, ArchiveWizardServices& services)
    : CbmpPropertySheetFixedSize(QString(), ArchiveWizardImage, kFixedSize, WithUserName(request).parent),
      file_list_(new CArchivePageFileList(request.file_paths)),
      password_(new CArchivePagePassword(services.prompter, services.policy)),
      wait_(new CArchivePageWait(request, services, *file_list_, *password_)), registration_(this)
{
    setWindowTitle(QString::fromLatin1(kArchiveCaption));
    AddPage(file_list_);
    AddPage(password_);
    AddPage(wait_);
    // Nothing leads back from the build: the phrase page commits.
    password_->setCommitPage(true);
    // A commit page shows the commit button in place of Next, so it borrows Next's label.
    setButtonText(QWizard::CommitButton, buttonText(QWizard::NextButton));
}

CArchiveWizard::~CArchiveWizard() = default;

bool CArchiveWizard::validateCurrentPage()
{
    if (!CbmpPropertySheetFixedSize::validateCurrentPage())
        return false;
    // Activate is reached only from the phrase page and after its checks; false keeps the wizard
    // there.
    return currentPage() != password_ || wait_->Activate();
}

void CArchiveWizard::reject()
{
    if (currentPage() == wait_ && !wait_->Done())
        return;
    CbmpPropertySheetFixedSize::reject();
}

} // namespace vc::backup
