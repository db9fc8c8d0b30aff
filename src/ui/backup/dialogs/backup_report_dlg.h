#pragma once
// The runs of one backup job: one row per run report, oldest first, with
// its number (the request's, when it left out runs), status, start and end.
// Details opens the files of the selected run, or of the newest while none
// is selected (CBackupReportDetailsDlg), and records which run that is in
// the request; with no run at all it does nothing.
//
// Fatal, for our own callers: a null report, one without its start or end
// time (the controller keeps only reports TakeRebuiltRunReport accepted), or
// run numbers that are neither none nor one per report.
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
