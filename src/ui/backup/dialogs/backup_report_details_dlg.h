#pragma once
// The files of one backup run: one row per file entry of the run the
// request selected, with its name, status and the time of its result.
//
// Fatal, for our own callers: a selected index outside the request's runs.
#include "ui/backup/dialogs/backup_list_dialog.h"

class CBackupReportDetailsDlg : public CBackupListDialog
{
    Q_OBJECT

public:
    CBackupReportDetailsDlg(BackupReportRequest& request, QWidget* parent);

protected:
    void FillList() override;
};
