#pragma once
// The wizard's second page: the job's name (typed for a new job, shown
// read-only for an existing one), when it runs and after how many hours a
// run is aborted. Each date, time and day control is enabled only while its
// schedule button is checked.
//
// Leaving the page, and Finish, check a new job's name (trimmed; neither
// empty nor exactly a name of the request's list) and then store the name,
// the schedule and the abort limit into the job. With no schedule button
// checked - a job whose stored kind this program does not know opens so -
// the schedule is left as it was. With Abort ticked the hours must be a
// whole number of 1 or more, or the page stays with a balloon at the hours;
// unticked, an hours text that is no number stores 0.
#include "ui/backup/dialogs/backup_job_wiz_page.h"

#include <QDateTime>

#include <array>
#include <cstdint>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;
class QTimeEdit;

class CBackupJobWizPageSchedule : public BackupJobWizPage
{
    Q_OBJECT

public:
    explicit CBackupJobWizPageSchedule(BackupJobWizardRequest& request, QWidget* parent = nullptr);

    bool OnSetActive() override;
    bool OnKillActive() override { return DoExit(); }
    bool OnWizardFinish() override { return DoExit(); }

    QLineEdit& NameEdit() const { return *name_; }
    // The button of a schedule kind 0 to 4.
    QRadioButton& KindButton(std::uint32_t kind) const { return *kinds_.at(kind); }

protected:
    void OnInitDialog() override;

private:
    bool DoExit();
    void LoadSchedule();
    // Enables each kind's controls exactly while its button is checked.
    void UpdateControls();
    bool StoreName();
    void StoreSchedule();

    QLineEdit* name_;
    std::array<QRadioButton*, 5> kinds_{};
    QDateEdit* once_date_;
    QTimeEdit* once_time_;
    QTimeEdit* daily_time_;
    QComboBox* weekday_;
    QTimeEdit* weekly_time_;
    QComboBox* month_day_;
    QTimeEdit* monthly_time_;
    QCheckBox* abort_enabled_;
    QLineEdit* abort_hours_;
};
