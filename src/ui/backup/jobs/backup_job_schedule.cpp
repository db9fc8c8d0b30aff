// The schedule of a backup job in words, and the rule that decides when a
// run is due. Both read the schedule's hour, minute, date and "now" in local
// time.
#include "ui/backup/jobs/backup_job.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/backup/jobs/backup_schedule_calendar.h"
#include "ui/components/ports/clock.h"

using vc::backup::DayBefore;
using vc::backup::LocalDate;
using vc::backup::LocalDateOf;
using vc::backup::LocalMoment;
using vc::backup::LocalTimeOfDay;
using vc::backup::LocalTimeOfDayOf;

std::string VellumcrestBackupJob::GetJobScheduleDescription() const
{
    // Used by the two one-time kinds alone: one recorded end finishes them, while a repeating job
    // goes on to its next moment.
    const std::string expired = LastEndTime != 0 ? "Expired: " : "";
    switch (ScheduleKind) {
    case kRunNow:
        return expired + "Run Now";
    case kRunOnce: {
        const std::optional<std::int64_t> moment = RunOnceMoment();
        return expired + "Run Once at " + (moment ? DateTimeFormat(*moment) : kInvalidDateText);
    }
    case kDaily:
        return "Run Daily at " + TimeOfDayText();
    case kWeekly: {
        // A stored day outside the range shows as "?", and LatestWeeklyMoment gives no moment for
        // it, so such a job is described but not run.
        const std::string weekday = Day >= 1 && Day <= 7 ? DayOfWeekFormat(static_cast<int>(Day)) : "?";
        return "Run Weekly on " + weekday + " at " + TimeOfDayText();
    }
    case kMonthly: {
        const std::string day = Day >= 1 && Day <= 31 ? DayOfMonthFormat(static_cast<int>(Day)) : "?";
        return "Run Monthly on the " + day + " of the month at " + TimeOfDayText();
    }
    default:
        return "Unknown schedule";
    }
}

// For the repeating kinds this finds the latest scheduled moment up to now and asks whether a run
// has ended since. Daily at 02:00, seen on Tuesday at 09:00: a last end on Monday at 02:10 lies
// before Tuesday 02:00, so the job is due; an end on Tuesday at 02:10 covers it. Several missed
// moments lead to one run, since the latest alone is looked at.
bool VellumcrestBackupJob::GetJobDue(std::int64_t created, const Clock& clock) const
{
    const std::int64_t now = clock.Now();
    std::optional<std::int64_t> moment;
    switch (ScheduleKind) {
    case kRunNow:
        return LastEndTime == 0;
    case kRunOnce:
        moment = RunOnceMoment();
        // The creation time plays no part here: a moment already past when the job was created is
        // due at once.
        return moment && now >= *moment && LastEndTime == 0;
    case kDaily:
        moment = LatestDailyMoment(now);
        break;
    case kWeekly:
        moment = LatestWeeklyMoment(now);
        break;
    case kMonthly:
        moment = LatestMonthlyMoment(now);
        break;
    default:
        // A kind another client stored that we do not know is never run here.
        return false;
    }
    if (!moment)
        return false;
    // An end later than now was taken from a clock that ran ahead: it says
    // nothing about the moments up to now.
    const bool covered = LastEndTime >= *moment && LastEndTime <= now;
    // A job does not make up for moments before it existed: created at 10:00 with a daily time of
    // 02:00, it is first due at 02:00 the next day.
    return !covered && created <= *moment;
}

std::optional<std::int64_t> VellumcrestBackupJob::RunOnceMoment() const
{
    // RunDate gives the date and TimeOfDay the hour and minute; the other part of each value is
    // ignored.
    const std::optional<LocalDate> date = LocalDateOf(RunDate);
    const std::optional<LocalTimeOfDay> time_of_day = LocalTimeOfDayOf(TimeOfDay);
    if (!date || !time_of_day)
        return std::nullopt;
    return LocalMoment(*date, *time_of_day);
}

std::optional<std::int64_t> VellumcrestBackupJob::LatestDailyMoment(std::int64_t now) const
{
    const std::optional<LocalDate> today = LocalDateOf(now);
    const std::optional<LocalTimeOfDay> time_of_day = LocalTimeOfDayOf(TimeOfDay);
    if (!today || !time_of_day)
        return std::nullopt;
    LocalDate date = *today;
    std::optional<std::int64_t> moment = LocalMoment(date, *time_of_day);
    // Today's moment may still lie ahead: at 09:00 with a time of 22:00, yesterday's 22:00 is
    // taken. The moment is tested before it is read, as a date stepped back to may have none.
    while (moment && *moment > now) {
        date = DayBefore(date);
        moment = LocalMoment(date, *time_of_day);
    }
    return moment;
}

std::optional<std::int64_t> VellumcrestBackupJob::LatestWeeklyMoment(std::int64_t now) const
{
    const std::optional<LocalDate> today = LocalDateOf(now);
    const std::optional<LocalTimeOfDay> time_of_day = LocalTimeOfDayOf(TimeOfDay);
    // The day must be checked before the loop below, which would find no matching weekday for a
    // day outside 1 to 7.
    if (Day < 1 || Day > 7 || !today || !time_of_day)
        return std::nullopt;
    LocalDate date = *today;
    // Takes at most six steps, and none when today is the wanted weekday.
    while (vc::backup::WeekdayOf(date) != static_cast<int>(Day))
        date = DayBefore(date);
    std::optional<std::int64_t> moment = LocalMoment(date, *time_of_day);
    // Today is the wanted weekday but its time is still ahead, so the week before counts: on
    // Wednesday at 09:00, a Wednesday 22:00 schedule gives last Wednesday at 22:00.
    if (moment && *moment > now) {
        for (int day = 0; day < 7; ++day)
            date = DayBefore(date);
        moment = LocalMoment(date, *time_of_day);
    }
    return moment;
}

std::optional<std::int64_t> VellumcrestBackupJob::LatestMonthlyMoment(std::int64_t now) const
{
    const std::optional<LocalDate> today = LocalDateOf(now);
    const std::optional<LocalTimeOfDay> time_of_day = LocalTimeOfDayOf(TimeOfDay);
    if (Day < 1 || Day > 31 || !today || !time_of_day)
        return std::nullopt;
    // Back from today until day D of this month has passed, or else day D
    // of an earlier month, or that month's last day when it is shorter.
    const int wanted = static_cast<int>(Day);
    LocalDate date = *today;
    std::optional<std::int64_t> moment = LocalMoment(date, *time_of_day);
    while (moment) {
        const bool earlier_month = vc::backup::MonthIsEarlier(date, *today);
        // With day 31 on 15 March, no day from the 15th down to the 1st matches, and the last day
        // of February is taken because it is not above 31. With day 10 at 22:00 on 10 March at
        // 09:00, the moment is still ahead, so the walk goes on to 10 February. A short month's
        // last day counts once that month is over: for day 31, 30 April is first taken on 1 May.
        const bool keep_going =
            (!earlier_month && date.day != wanted) || (earlier_month && date.day > wanted) || *moment > now;
        if (!keep_going)
            break;
        date = DayBefore(date);
        moment = LocalMoment(date, *time_of_day);
    }
    return moment;
}

std::string VellumcrestBackupJob::TimeOfDayText() const
{
    const std::optional<LocalTimeOfDay> time_of_day = LocalTimeOfDayOf(TimeOfDay);
    if (!time_of_day)
        return kInvalidDateText;
    // The date is fixed, so the text depends on the schedule's hour and minute alone.
    const std::optional<std::int64_t> moment = LocalMoment(LocalDate{1970, 1, 1}, *time_of_day);
    return moment ? TimeFormat(*moment) : kInvalidDateText;
}
