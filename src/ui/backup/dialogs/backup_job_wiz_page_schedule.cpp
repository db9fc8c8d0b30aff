/*
 * Shows a job's name, schedule and run time limit, and writes them back when DoExit accepts the
 * page. Five radio buttons choose the kind of schedule; their index in kinds_ is also the job's
 * ScheduleKind and the row they stand in. Loading fills every picker with the present time, then
 * overrides those of the job's own kind. Storing writes only the fields that the checked kind
 * uses, so the others keep their values in the job. Weekdays and days of the month are stored from
 * 1 but listed from 0.
 */
#include "ui/backup/dialogs/backup_job_wiz_page_schedule.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/backup/dialogs/backup_banner.h"
#include "ui/backup/dialogs/backup_dialog_ids.h"
#include "ui/backup/dialogs/backup_dialog_requests.h"
#include "ui/backup/dialogs/backup_job_name_validator.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

#include <optional>

namespace {

// The columns leave gaps of 6: the buttons end at 40 + 124 = 164, the day lists run from 170 to
// 300 and the time pickers from 306 to 406.
constexpr int kScheduleLeft = 8;
constexpr int kScheduleTextWidth = kBackupWizPageWidth - 2 * kScheduleLeft;
constexpr int kKindButtonLeft = 40;
constexpr int kKindButtonWidth = 124;
constexpr int kDayListLeft = 170;
constexpr int kDayListWidth = 130;
constexpr int kTimePickerLeft = 306;
constexpr int kTimePickerWidth = 100;
constexpr int kScheduleRowHeight = 22;
constexpr int kFirstKindTop = 186;
constexpr int kKindRowStep = 26;

// Row 0 is at 186 and row 4 at 186 + 4 * 26 = 290; that last row ends at 312, just above the abort
// text at 320.
constexpr int KindRowTop(int row)
{
    return kFirstKindTop + row * kKindRowStep;
}

QLabel* AddScheduleText(QWidget* page, int id, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, page);
    label->setWordWrap(true);
    PlaceBackupControl(label, id, place);
    return label;
}

QTimeEdit* AddTimePicker(QWidget* page, int id, int row)
{
    auto* picker = new QTimeEdit(page);
    picker->setDisplayFormat(QStringLiteral("HH:mm"));
    PlaceBackupControl(picker, id,
                       QRect(kTimePickerLeft, KindRowTop(row), kTimePickerWidth, kScheduleRowHeight));
    return picker;
}

QComboBox* AddDayList(QWidget* page, int id, int row)
{
    auto* list = new QComboBox(page);
    PlaceBackupControl(list, id, QRect(kDayListLeft, KindRowTop(row), kDayListWidth, kScheduleRowHeight));
    return list;
}

// The local date and time of a stored time; none for one without a local
// calendar date (stored by another client, or never set).
std::optional<QDateTime> ScheduleLocalTime(std::int64_t time)
{
    if (!IsCalendarTime(time))
        return std::nullopt;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(time);
    return local.isValid() ? std::optional<QDateTime>(local) : std::nullopt;
}

void LoadTime(QTimeEdit& picker, std::int64_t time)
{
    // A stored time that cannot be shown leaves the picker at the time it already has.
    if (const std::optional<QDateTime> local = ScheduleLocalTime(time))
        picker.setTime(local->time());
}

// Reads the date and time as local time and drops the seconds, which the picker does not show but
// may hold from a loaded time: 14:30:45 is stored as 14:30:00.
std::int64_t StoredTime(const QDate& date, const QTimeEdit& picker)
{
    const QTime time = picker.time();
    return QDateTime(date, QTime(time.hour(), time.minute())).toSecsSinceEpoch();
}

// The list's entry for a stored day 1 to count; the first entry for a day out of range.
int EntryOfDay(std::uint32_t day, int count)
{
    // With a count of 7, day 3 gives entry 2, while days 0 and 8 both give entry 0.
    return day >= 1 && day <= static_cast<std::uint32_t>(count) ? static_cast<int>(day) - 1 : 0;
}

} // namespace

CBackupJobWizPageSchedule::CBackupJobWizPageSchedule(BackupJobWizardRequest& request, QWidget* parent)
    : BackupJobWizPage(request, parent)
{
    auto* name_label = new QLabel(QStringLiteral("Job Name:"), this);
    // The id 0 marks this caption for OnInitDialog, which keeps it fixed at the left instead of
    // centring it with the schedule block.
    PlaceBackupControl(name_label, 0, QRect(kScheduleLeft, 68, 84, 20));
    name_ = new QLineEdit(this);
    PlaceBackupControl(name_, kIdBackupJobName,
                       QRect(96, 66, kBackupWizPageWidth - 96 - kScheduleLeft, kScheduleRowHeight));
    AddScheduleText(
        this, kIdBackupNameText,
        QStringLiteral("Specify a name for this backup job.  This name is used to reference the job when the "
                       "backup is running and when restoring files."),
        QRect(kScheduleLeft, 94, kScheduleTextWidth, 34));
    AddScheduleText(
        this, kIdBackupScheduleText,
        QStringLiteral("Choose when to run this job.  Periodic jobs automatically perform incremental and "
                       "differential backup.  All jobs automatically use data compression and encryption."),
        QRect(kScheduleLeft, 130, kScheduleTextWidth, 50));

    // The order must match the job's ScheduleKind values, because LoadSchedule and StoreSchedule
    // use those values as indexes into kinds_. It must also match the row numbers given to the
    // pickers below.
    const struct
    {
        int id;
        const char* text;
    } kinds[] = {
        {kIdBackupRunNow, "Run Now"},         {kIdBackupRunOnce, "Run Once"},
        {kIdBackupRunDaily, "Run Daily"},     {kIdBackupRunWeekly, "Run Weekly"},
        {kIdBackupRunMonthly, "Run Monthly"},
    };
    for (std::size_t kind = 0; kind < kinds_.size(); ++kind) {
        auto* button = new QRadioButton(QString::fromLatin1(kinds[kind].text), this);
        PlaceBackupControl(
            button, kinds[kind].id,
            QRect(kKindButtonLeft, KindRowTop(static_cast<int>(kind)), kKindButtonWidth, kScheduleRowHeight));
        // UpdateControls uses the pickers made further down, so no button may be checked before
        // the constructor has created them all.
        connect(button, &QRadioButton::toggled, this, [this] { UpdateControls(); });
        kinds_[kind] = button;
    }
    once_date_ = new QDateEdit(this);
    once_date_->setCalendarPopup(true);
    PlaceBackupControl(once_date_, kIdBackupOnceDate,
                       QRect(kDayListLeft, KindRowTop(1), kDayListWidth, kScheduleRowHeight));
    once_time_ = AddTimePicker(this, kIdBackupOnceTime, 1);
    daily_time_ = AddTimePicker(this, kIdBackupDailyTime, 2);
    weekday_ = AddDayList(this, kIdBackupWeekday, 3);
    weekly_time_ = AddTimePicker(this, kIdBackupWeeklyTime, 3);
    month_day_ = AddDayList(this, kIdBackupMonthDay, 4);
    monthly_time_ = AddTimePicker(this, kIdBackupMonthlyTime, 4);

    AddScheduleText(
        this, kIdBackupAbortText,
        QStringLiteral("The job can be automatically aborted if its run time exceeds a specified threshold."),
        QRect(kScheduleLeft, 320, kScheduleTextWidth, 30));
    abort_enabled_ = new QCheckBox(QStringLiteral("Abort job if total run time exceeds"), this);
    PlaceBackupControl(abort_enabled_, kIdBackupAbortEnabled,
                       QRect(kKindButtonLeft, 356, 250, kScheduleRowHeight));
    abort_hours_ = new QLineEdit(this);
    PlaceBackupControl(abort_hours_, kIdBackupAbortHours, QRect(296, 356, 50, kScheduleRowHeight));
    auto* hours = new QLabel(QStringLiteral("hours."), this);
    PlaceBackupControl(hours, kIdBackupHoursText, QRect(352, 358, 60, 20));
}

void CBackupJobWizPageSchedule::OnInitDialog()
{
    BackupJobWizPage::OnInitDialog();
    // The entries are added in day order from 1, so the index is always the day less one;
    // EntryOfDay and StoreSchedule rely on this.
    for (int day = 1; day <= 7; ++day)
        weekday_->addItem(QString::fromStdString(DayOfWeekFormat(day)));
    for (int day = 1; day <= 31; ++day)
        month_day_->addItem(QString::fromStdString(DayOfMonthFormat(day)));
    weekday_->setCurrentIndex(0);
    month_day_->setCurrentIndex(0);

    const VellumcrestBackupJob& job = *request().job;
    if (request().new_job) {
        // Refused characters are stopped while typing or pasting, so StoreName does not look for
        // them again. The line edit owns the validator.
        name_->setValidator(new BackupJobNameValidator(name_));
    } else {
        // An existing job's name is shown but cannot be edited, and DoExit does not store it.
        name_->setText(QString::fromStdString(job.Name));
        name_->setReadOnly(true);
    }
    LoadSchedule();
    abort_enabled_->setChecked(job.AbortEnabled);
    abort_hours_->setText(QString::number(job.AbortHours));

    // The name and the texts above the schedule take the page's width; the
    // schedule block stays centred. The name's caption stays beside the name.
    for (const int id : {kIdBackupNameText, kIdBackupScheduleText, kIdBackupJobName})
        AddControl(id, {0, 0, 1, 0});
    // Goes over the direct children so that the labels without a member of their own are anchored
    // too. The three controls anchored above and the banner, which the base class has added, are
    // skipped so that none is added twice.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const int id = ControlIdOf(control);
        if (id == kIdBackupNameText || id == kIdBackupScheduleText || id == kIdBackupJobName ||
            id == kIdBackupBanner || control->isWindow())
            continue;
        AddControl(control, id == 0 ? CResize::Factors{0, 0, 0, 0} : CResize::Factors{0.5F, 0, 0.5F, 0});
    }
    ArrangeControls();
}

void CBackupJobWizPageSchedule::LoadSchedule()
{
    const VellumcrestBackupJob& job = *request().job;
    const QDateTime now = QDateTime::currentDateTime();
    // These defaults come first, so that a kind chosen later starts from the present time. For a
    // weekly job, only the weekday and the weekly time are replaced below.
    once_date_->setDate(now.date());
    for (QTimeEdit* picker : {once_time_, daily_time_, weekly_time_, monthly_time_})
        picker->setTime(QTime(now.time().hour(), now.time().minute()));
    switch (job.ScheduleKind) {
    case VellumcrestBackupJob::kRunOnce:
        // The date comes from RunDate and the time from TimeOfDay; each falls back to the present
        // one by itself when its value has no local date.
        if (const std::optional<QDateTime> date = ScheduleLocalTime(job.RunDate))
            once_date_->setDate(date->date());
        LoadTime(*once_time_, job.TimeOfDay);
        break;
    case VellumcrestBackupJob::kDaily:
        LoadTime(*daily_time_, job.TimeOfDay);
        break;
    case VellumcrestBackupJob::kWeekly:
        weekday_->setCurrentIndex(EntryOfDay(job.Day, weekday_->count()));
        LoadTime(*weekly_time_, job.TimeOfDay);
        break;
    case VellumcrestBackupJob::kMonthly:
        month_day_->setCurrentIndex(EntryOfDay(job.Day, month_day_->count()));
        LoadTime(*monthly_time_, job.TimeOfDay);
        break;
    default:
        break;
    }
    // A kind this program does not know (stored by another client) checks
    // no button, so that the schedule stays as it is unless one is chosen.
    if (job.ScheduleKind < kinds_.size())
        kinds_[job.ScheduleKind]->setChecked(true);
    // Needed even though checking a button calls it as well: for an unknown kind no button is
    // checked, no signal comes, and all the pickers would stay enabled.
    UpdateControls();
}

// Enables only the pickers of the checked kind. Moving from one radio button to another emits
// toggled for both, so this runs twice; it derives everything from the buttons' present state, and
// the last call settles it.
void CBackupJobWizPageSchedule::UpdateControls()
{
    once_date_->setEnabled(kinds_[VellumcrestBackupJob::kRunOnce]->isChecked());
    once_time_->setEnabled(kinds_[VellumcrestBackupJob::kRunOnce]->isChecked());
    daily_time_->setEnabled(kinds_[VellumcrestBackupJob::kDaily]->isChecked());
    weekday_->setEnabled(kinds_[VellumcrestBackupJob::kWeekly]->isChecked());
    weekly_time_->setEnabled(kinds_[VellumcrestBackupJob::kWeekly]->isChecked());
    month_day_->setEnabled(kinds_[VellumcrestBackupJob::kMonthly]->isChecked());
    monthly_time_->setEnabled(kinds_[VellumcrestBackupJob::kMonthly]->isChecked());
}

bool CBackupJobWizPageSchedule::OnSetActive()
{
    // This is the last page, so it offers Back and Finish, not Next.
    SetButtons(PropertySheet::kWizBack | PropertySheet::kWizFinish);
    return BackupJobWizPage::OnSetActive();
}

// Runs when the page is left and on Finish. The name is already in the job when the limit is
// refused, which does no harm: the next attempt writes it again.
bool CBackupJobWizPageSchedule::DoExit()
{
    if (request().new_job && !StoreName())
        return false;
    bool number = false;
    // Text that is not a whole number, such as "abc", "-1" or nothing, clears the flag and is
    // refused only while the limit is ticked.
    const uint hours = abort_hours_->text().trimmed().toUInt(&number);
    // A limit of no hours would abort every run at its first check.
    if (abort_enabled_->isChecked() && (!number || hours == 0)) {
        WarnAtField(abort_hours_, QStringLiteral("Invalid Run Time Limit"),
                    QStringLiteral("You must enter the number of hours, 1 or more, after which the job is "
                                   "aborted"));
        return false;
    }
    StoreSchedule();
    // With the limit off, a readable number is still kept for later and anything else is stored as
    // 0.
    request().job->AbortHours = number ? hours : 0;
    request().job->AbortEnabled = abort_enabled_->isChecked();
    StoreWizardPlacement();
    return true;
}

bool CBackupJobWizPageSchedule::StoreName()
{
    // Spaces at the ends are dropped before both checks, so " Photos " counts as "Photos" and a
    // name of spaces alone counts as empty.
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        WarnAtField(name_, QStringLiteral("Invalid Job Name"),
                    QStringLiteral("You must assign a name to this job"));
        return false;
    }
    // The comparison is exact as to case: "Photos" and "photos" are different names here.
    if (request().job_names.contains(name, Qt::CaseSensitive)) {
        WarnAtField(name_, QStringLiteral("Duplicate Job Name"),
                    QStringLiteral("This name is already assigned to another job"));
        return false;
    }
    request().job->Name = name.toStdString();
    return true;
}

// With no button checked, as for a job of an unknown kind, nothing is written and the stored
// schedule survives. Otherwise the kind and its own fields change; a daily job, for instance,
// keeps whatever Day and RunDate it had.
void CBackupJobWizPageSchedule::StoreSchedule()
{
    VellumcrestBackupJob& job = *request().job;
    const QDate today = QDate::currentDate();
    if (kinds_[VellumcrestBackupJob::kRunNow]->isChecked()) {
        job.ScheduleKind = VellumcrestBackupJob::kRunNow;
    } else if (kinds_[VellumcrestBackupJob::kRunOnce]->isChecked()) {
        job.ScheduleKind = VellumcrestBackupJob::kRunOnce;
        // One value carries both the date and the time. It goes into both fields because
        // LoadSchedule takes the date from one and the time from the other.
        job.RunDate = StoredTime(once_date_->date(), *once_time_);
        job.TimeOfDay = job.RunDate;
    } else if (kinds_[VellumcrestBackupJob::kDaily]->isChecked()) {
        job.ScheduleKind = VellumcrestBackupJob::kDaily;
        // Today's date only carries the time; on loading, LoadTime reads back the time of day
        // alone.
        job.TimeOfDay = StoredTime(today, *daily_time_);
    } else if (kinds_[VellumcrestBackupJob::kWeekly]->isChecked()) {
        job.ScheduleKind = VellumcrestBackupJob::kWeekly;
        // The reverse of EntryOfDay: entry 2 is stored as day 3.
        job.Day = static_cast<std::uint32_t>(weekday_->currentIndex() + 1);
        job.TimeOfDay = StoredTime(today, *weekly_time_);
    } else if (kinds_[VellumcrestBackupJob::kMonthly]->isChecked()) {
        job.ScheduleKind = VellumcrestBackupJob::kMonthly;
        job.Day = static_cast<std::uint32_t>(month_day_->currentIndex() + 1);
        job.TimeOfDay = StoredTime(today, *monthly_time_);
    }
}
