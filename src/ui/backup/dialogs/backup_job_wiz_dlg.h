#pragma once
// The two-page wizard that fills a backup job: what to back up (folders and
// files ticked in a tree of the local file system) and when (the schedule,
// and the limit after which a run is aborted). The wizard writes into the
// request's job and metadata as its pages are left; the caller throws them
// away unless the wizard ends with Finish (kIdWizFinish). Cancel, or closing
// the window, asks first and ends with 2; the end of the session ends it
// with -2 without asking.
//
// Fatal, for our own callers: a request without its job or metadata.
#include "ui/components/popups/registered_popup.h"
#include "ui/components/resize/resize_property_sheet.h"

class CBackupJobWizPageFiles;
class CBackupJobWizPageSchedule;
class Prompter;
struct BackupJobWizardRequest;

class CBackupJobWizDlg : public CResizePropertySheet, public RegisteredPropertySheet
{
    Q_OBJECT

public:
    explicit CBackupJobWizDlg(BackupJobWizardRequest& request);
    ~CBackupJobWizDlg() override;

    void StorePlacement() const;

    CBackupJobWizPageFiles* FilesPage() const { return files_; }
    CBackupJobWizPageSchedule* SchedulePage() const { return schedule_; }

protected:
    void OnInitDialog() override;
    void OnCancel() override;
    void OnHelp() override;

private:
    Prompter& prompter() const;

    BackupJobWizardRequest& request_;
    CBackupJobWizPageFiles* files_;
    CBackupJobWizPageSchedule* schedule_;
};
