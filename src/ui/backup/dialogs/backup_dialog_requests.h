#pragma once
// What the backup controller hands to the job wizard and to the report
// dialogs. The wizard writes its results straight into the job and the
// metadata; the report dialogs only read, but for the run chosen for
// details.
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/jobs/backup_job_metadata.h"
#include "ui/backup/jobs/backup_job_run_report.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Prompter;
class QWidget;

struct BackupJobWizardRequest
{
    bool new_job = true;
    // The names of the jobs in the backup list, for the duplicate-name check
    // of a new job.
    QStringList job_names;
    VellumcrestBackupJob* job = nullptr;
    VellumcrestBackupJobMetadata* metadata = nullptr;
    QWidget* parent = nullptr;
    // Who asks before discarding; the program's message box without one.
    Prompter* prompter = nullptr;
    // The folders tree's two roots; empty for the user's home folder and "/".
    QString home_folder;
    QString computer_folder;
};

struct BackupReportRequest
{
    std::string job_name;
    // Oldest run first; each started and ended (the controller keeps only
    // the reports that TakeRebuiltRunReport accepted).
    std::vector<std::unique_ptr<VellumcrestBackupJobRunReport>> reports;
    // Each report's run number among all the job's runs (1 for the oldest),
    // when runs whose report could not be read are left out and the numbers
    // skip them; empty when the reports are every run, numbered 1 on.
    std::vector<std::uint32_t> run_numbers;
    // The run whose files the details dialog lists; -1 until Details is used.
    std::int32_t selected_index = -1;
    QWidget* parent = nullptr;
    // Who reports a help page that cannot be opened; the program's message
    // box without one.
    Prompter* prompter = nullptr;
};
