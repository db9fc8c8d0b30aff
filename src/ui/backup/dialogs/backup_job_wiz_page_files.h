#pragma once
// The wizard's first page: the folders and files a job backs up, ticked in
// the tree of the local file system. An existing job's lists come back
// ticked. Leaving the page, and Finish, refuse a job with nothing ticked;
// otherwise the ticked folders and files replace the metadata's lists.
#include "ui/backup/dialogs/backup_job_wiz_page.h"

class CShellTreeCtrl;
class QLabel;

class CBackupJobWizPageFiles : public BackupJobWizPage
{
    Q_OBJECT

public:
    explicit CBackupJobWizPageFiles(BackupJobWizardRequest& request, QWidget* parent = nullptr);

    bool OnSetActive() override;
    bool OnKillActive() override { return DoExit(); }
    bool OnWizardFinish() override { return DoExit(); }

    CShellTreeCtrl& Tree() const { return *tree_; }

protected:
    void OnInitDialog() override;

private:
    bool DoExit();

    QLabel* text_;
    CShellTreeCtrl* tree_;
};
