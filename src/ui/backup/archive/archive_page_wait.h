#pragma once
// The archive wizard's last page: the build of the archive on a worker thread
// while a progress bar runs. Opening the page disables every wizard button
// and Cancel and starts the worker (a page whose worker cannot start does not
// open). The worker reports through one posted message; then only Finish is
// enabled, reading "Close", with "Finished." or the failure shown. The page
// cannot be left while the build runs.
//
// The end of the session stops a running build (StopBuild: the cancel flag
// set, the worker joined); the page's end then has the output path securely
// deleted without asking. An archive the page reported as finished is kept.
#include "ui/backup/archive/archive_wizard_page.h"

#include <QBasicTimer>
#include <QString>

#include <memory>
#include <thread>

class QLabel;
class QProgressBar;
struct ArchiveRequest;

namespace vc::backup {

class CArchivePageFileList;
class CArchivePagePassword;
struct ArchiveJob;
struct ArchiveWizardServices;

class CArchivePageWait final : public ArchiveWizardPage
{
    Q_OBJECT

public:
    // Everything given outlives the page.
    CArchivePageWait(const ArchiveRequest& request, ArchiveWizardServices& services,
                     const CArchivePageFileList& file_list, const CArchivePagePassword& password,
                     QWidget* parent = nullptr);
    ~CArchivePageWait() override;

    // Called as the page is about to open: false keeps the wizard where it was.
    bool Activate();
    // Sets the cancel flag of a build still running and waits for its worker.
    void StopBuild();

    bool isComplete() const override { return done_; }
    bool validatePage() override { return done_; }

    bool Done() const { return done_; }
    QLabel& Status() const { return *status_; }
    QProgressBar& Progress() const { return *progress_; }

protected:
    void customEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    bool SaveArchive();
    void OnSendComplete(bool success, const QString& failure_text);
    void EnableCancel(bool enabled);

    const ArchiveRequest& request_;
    ArchiveWizardServices& services_;
    const CArchivePageFileList& file_list_;
    const CArchivePagePassword& password_;
    bool done_ = true;
    std::unique_ptr<ArchiveJob> job_;
    std::thread worker_;
    QBasicTimer progress_timer_;
    QLabel* status_;
    QProgressBar* progress_;
};

} // namespace vc::backup
