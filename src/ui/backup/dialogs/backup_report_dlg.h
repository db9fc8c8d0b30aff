#pragma once
// The runs of one backup job: one row per run report, oldest first, with
// its number, status, start and end. Details opens the files of the
// selected run (CBackupReportDetailsDlg) and records which run that is in
// the request; with no run selected it does nothing.
//
// Fatal, for our own callers: a null report, or one without its start or
// end time (the controller keeps only reports TakeRebuiltRunReport accepted).
#include "ui/backup/dialogs/backup_list_dialog.h"

class CBackupReportDlg : public CBackupListDialog
{
    Q_OBJECT

public:
    explicit CBackupReportDlg(BackupReportRequest& request);

    void OnDetails();

protected:
    void FillList() override;
};
