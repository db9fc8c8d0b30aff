// When a backup job is due, in local time, asked with a fixed clock in UTC
// and in a zone with summer time: Run Now and Run Once until a run has
// ended; a periodic job once for the latest scheduled moment that no
// finished run covers, not for a moment before its object was created. On
// the days summer time starts and ends, a daily job's moment stays at its
// local hour and minute. Values stored by another client that no schedule
// has are never due.
#include "support/ui/manual_clock.h"
#include "support/ui/scoped_time_zone.h"
#include "ui/backup/jobs/backup_job.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using vc::test::LocalTime;

VellumcrestBackupJob Job(std::uint32_t kind, int hour = 0, int minute = 0, std::uint32_t day = 1)
{
    VellumcrestBackupJob job;
    job.ScheduleKind = kind;
    job.TimeOfDay = LocalTime(2001, 2, 3, hour, minute, 17); // only its hour and minute count
    job.Day = day;
    return job;
}

bool DueAt(const VellumcrestBackupJob& job, std::int64_t created, std::int64_t now)
{
    vc::test::ManualClock clock;
    clock.SetNow(now);
    return job.GetJobDue(created, clock);
}

VellumcrestBackupJob Ended(VellumcrestBackupJob job, std::int64_t end)
{
    job.LastEndTime = end;
    return job;
}

class BackupJobDue : public ::testing::TestWithParam<const char*>
{
protected:
    vc::test::ScopedTimeZone zone_{GetParam()};
};

TEST_P(BackupJobDue, ByKindCreationAndLastRun)
{
    struct Case
    {
        const char* what;
        VellumcrestBackupJob job;
        std::int64_t created;
        std::int64_t now;
        bool due;
    };
    const std::int64_t long_ago = LocalTime(2020, 1, 1, 0, 0);
    VellumcrestBackupJob once = Job(VellumcrestBackupJob::kRunOnce, 14, 0);
    once.RunDate = LocalTime(2024, 6, 10, 3, 17);
    const VellumcrestBackupJob daily = Job(VellumcrestBackupJob::kDaily, 9, 0);
    const std::int64_t created_at_ten = LocalTime(2024, 6, 10, 10, 0);
    const Case cases[] = {
        {"a new job", VellumcrestBackupJob(), long_ago, long_ago, true},
        {"Run Now after its run", Ended(VellumcrestBackupJob(), long_ago + 60), long_ago, long_ago + 120,
         false},
        {"Run Once before its moment", once, long_ago, LocalTime(2024, 6, 10, 13, 59), false},
        {"Run Once at its moment", once, long_ago, LocalTime(2024, 6, 10, 14, 0), true},
        {"Run Once days later", once, long_ago, LocalTime(2024, 6, 20, 8, 0), true},
        {"Run Once after its run", Ended(once, LocalTime(2024, 6, 10, 14, 5)), long_ago,
         LocalTime(2024, 6, 20, 8, 0), false},
        {"daily created at 10:00, that evening", daily, created_at_ten, LocalTime(2024, 6, 10, 23, 59),
         false},
        {"daily created at 10:00, next day 08:59", daily, created_at_ten, LocalTime(2024, 6, 11, 8, 59),
         false},
        {"daily created at 10:00, next day 09:00", daily, created_at_ten, LocalTime(2024, 6, 11, 9, 0), true},
        {"daily after a run that ended 09:05", Ended(daily, LocalTime(2024, 6, 11, 9, 5)), created_at_ten,
         LocalTime(2024, 6, 12, 8, 59), false},
        {"daily the day after that run", Ended(daily, LocalTime(2024, 6, 11, 9, 5)), created_at_ten,
         LocalTime(2024, 6, 12, 9, 0), true},
        {"daily three days off", Ended(daily, LocalTime(2024, 6, 8, 9, 5)), long_ago,
         LocalTime(2024, 6, 11, 12, 0), true},
        {"daily three days off, after the one run", Ended(daily, LocalTime(2024, 6, 11, 12, 1)), long_ago,
         LocalTime(2024, 6, 11, 12, 2), false},
        {"daily created exactly at its moment", daily, LocalTime(2024, 6, 11, 9, 0),
         LocalTime(2024, 6, 11, 9, 1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DueAt(c.job, c.created, c.now), c.due) << c.what;
}

// The moment a periodic job takes when asked at `now`: a run that ended just
// before it leaves the job due, one that ended at it does not.
TEST_P(BackupJobDue, PeriodicJobsTakeTheLatestMomentThatHasPassed)
{
    struct Case
    {
        const char* what;
        VellumcrestBackupJob job;
        std::int64_t now;
        std::int64_t moment;
    };
    const VellumcrestBackupJob sunday = Job(VellumcrestBackupJob::kWeekly, 18, 0, 1);
    const VellumcrestBackupJob fifteenth = Job(VellumcrestBackupJob::kMonthly, 9, 30, 15);
    const VellumcrestBackupJob thirty_first = Job(VellumcrestBackupJob::kMonthly, 9, 30, 31);
    const Case cases[] = {
        {"daily before its time", Job(VellumcrestBackupJob::kDaily, 9, 0), LocalTime(2024, 6, 11, 8, 0),
         LocalTime(2024, 6, 10, 9, 0)},
        {"daily after its time", Job(VellumcrestBackupJob::kDaily, 9, 0), LocalTime(2024, 6, 11, 10, 0),
         LocalTime(2024, 6, 11, 9, 0)},
        {"daily over a new year", Job(VellumcrestBackupJob::kDaily, 23, 45), LocalTime(2024, 1, 1, 0, 10),
         LocalTime(2023, 12, 31, 23, 45)},
        {"Sunday 18:00 asked on a Sunday at 17:00", sunday, LocalTime(2024, 6, 9, 17, 0),
         LocalTime(2024, 6, 2, 18, 0)},
        {"Sunday 18:00 asked on a Sunday at 18:00", sunday, LocalTime(2024, 6, 9, 18, 0),
         LocalTime(2024, 6, 9, 18, 0)},
        {"Sunday 18:00 asked on a Wednesday", sunday, LocalTime(2024, 6, 12, 7, 0),
         LocalTime(2024, 6, 9, 18, 0)},
        {"Saturday asked on a Sunday", Job(VellumcrestBackupJob::kWeekly, 8, 0, 7),
         LocalTime(2024, 6, 9, 7, 0), LocalTime(2024, 6, 8, 8, 0)},
        {"the 15th asked on 10 January", fifteenth, LocalTime(2024, 1, 10, 12, 0),
         LocalTime(2023, 12, 15, 9, 30)},
        {"the 15th asked on the 15th before its time", fifteenth, LocalTime(2024, 3, 15, 9, 0),
         LocalTime(2024, 2, 15, 9, 30)},
        {"the 15th asked on the 15th after its time", fifteenth, LocalTime(2024, 3, 15, 9, 30),
         LocalTime(2024, 3, 15, 9, 30)},
        {"the 31st asked on 30 June", thirty_first, LocalTime(2024, 6, 30, 12, 0),
         LocalTime(2024, 5, 31, 9, 30)},
        {"the 31st asked on 1 July after midnight", thirty_first, LocalTime(2024, 7, 1, 0, 5),
         LocalTime(2024, 6, 30, 9, 30)},
        {"the 31st asked in March of a leap year", thirty_first, LocalTime(2024, 3, 10, 12, 0),
         LocalTime(2024, 2, 29, 9, 30)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(DueAt(Ended(c.job, c.moment - 1), 0, c.now)) << c.what;
        EXPECT_FALSE(DueAt(Ended(c.job, c.moment), 0, c.now)) << c.what;
        EXPECT_FALSE(DueAt(c.job, c.moment + 1, c.now)) << c.what << ": created after the moment";
    }
}

// A clock once set ahead leaves an end time later than now: it covers no
// moment, so a periodic job is due again at once instead of waiting until
// that date. Run Now and Run Once have ended a run all the same.
TEST_P(BackupJobDue, AnEndLaterThanNowCoversNoMoment)
{
    struct Case
    {
        const char* what;
        VellumcrestBackupJob job;
        std::int64_t end;
        bool due;
    };
    const std::int64_t now = LocalTime(2024, 6, 11, 12, 0);
    VellumcrestBackupJob once = Job(VellumcrestBackupJob::kRunOnce, 9, 0);
    once.RunDate = LocalTime(2024, 6, 10, 0, 0);
    const Case cases[] = {
        {"daily, ended a minute ahead", Job(VellumcrestBackupJob::kDaily, 9, 0), now + 60, true},
        {"daily, ended a year ahead", Job(VellumcrestBackupJob::kDaily, 9, 0), LocalTime(2025, 6, 11, 12, 0),
         true},
        {"weekly, ended a week ahead", Job(VellumcrestBackupJob::kWeekly, 9, 0, 3), now + 7 * 86400, true},
        {"monthly, ended a month ahead", Job(VellumcrestBackupJob::kMonthly, 9, 0, 1),
         LocalTime(2024, 7, 11, 12, 0), true},
        {"daily, ended just now", Job(VellumcrestBackupJob::kDaily, 9, 0), now, false},
        {"Run Now, ended ahead", VellumcrestBackupJob(), now + 86400, false},
        {"Run Once, ended ahead", once, now + 86400, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DueAt(Ended(c.job, c.end), 0, now), c.due) << c.what;
}

// Kinds, days and times that no schedule of ours has: never due, however
// long it has been.
TEST_P(BackupJobDue, ValuesNoScheduleHasAreNeverDue)
{
    struct Case
    {
        const char* what;
        std::uint32_t kind;
        std::uint32_t day;
        std::int64_t time_of_day;
    };
    const std::int64_t far = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {"kind 5", 5, 1, 0},
        {"kind 9", 9, 1, 0},
        {"kind 0xFFFFFFFF", 0xFFFFFFFF, 1, 0},
        {"Weekly day 0", VellumcrestBackupJob::kWeekly, 0, 0},
        {"Weekly day 8", VellumcrestBackupJob::kWeekly, 8, 0},
        {"Monthly day 0", VellumcrestBackupJob::kMonthly, 0, 0},
        {"Monthly day 32", VellumcrestBackupJob::kMonthly, 32, 0},
        {"Daily at a time without a date", VellumcrestBackupJob::kDaily, 1, far},
        {"Run Once at a time without a date", VellumcrestBackupJob::kRunOnce, 1, far},
    };
    for (const Case& c : cases) {
        VellumcrestBackupJob job;
        job.ScheduleKind = c.kind;
        job.Day = c.day;
        job.TimeOfDay = c.time_of_day;
        job.RunDate = c.time_of_day;
        EXPECT_FALSE(DueAt(job, 0, LocalTime(2024, 6, 11, 12, 0))) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, BackupJobDue,
                         ::testing::Values(vc::test::kUtcZone, vc::test::kSummerTimeZone),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "Utc" : "SummerTime");
                         });

// In 2024 summer time begins on 31 March (02:00 becomes 03:00) and ends on
// 27 October (03:00 becomes 02:00). Asked before 09:00 on those days and the
// days after, the daily moment is the day before at 09:00 local time, not
// 24 hours before today's 09:00 (which is 08:00 or 10:00 on the clock).
TEST(BackupJobDueSummerTime, DailyMomentsKeepTheirLocalTime)
{
    vc::test::ScopedTimeZone zone(vc::test::kSummerTimeZone);
    struct Case
    {
        const char* what;
        std::int64_t now;
        std::int64_t moment;
    };
    const Case cases[] = {
        {"on the day summer time starts", LocalTime(2024, 3, 31, 8, 30), LocalTime(2024, 3, 30, 9, 0)},
        {"the day after it starts", LocalTime(2024, 4, 1, 8, 30), LocalTime(2024, 3, 31, 9, 0)},
        {"at 09:00 on the day it starts", LocalTime(2024, 3, 31, 9, 0), LocalTime(2024, 3, 31, 9, 0)},
        {"on the day summer time ends", LocalTime(2024, 10, 27, 8, 30), LocalTime(2024, 10, 26, 9, 0)},
        {"the day after it ends", LocalTime(2024, 10, 28, 8, 30), LocalTime(2024, 10, 27, 9, 0)},
        {"at 09:00 on the day it ends", LocalTime(2024, 10, 27, 9, 0), LocalTime(2024, 10, 27, 9, 0)},
    };
    // The zone must really shift on those days, or the cases prove nothing.
    ASSERT_EQ(LocalTime(2024, 3, 31, 9, 0) - LocalTime(2024, 3, 30, 9, 0), 23 * 3600);
    ASSERT_EQ(LocalTime(2024, 10, 27, 9, 0) - LocalTime(2024, 10, 26, 9, 0), 25 * 3600);
    const VellumcrestBackupJob daily = Job(VellumcrestBackupJob::kDaily, 9, 0);
    for (const Case& c : cases) {
        EXPECT_TRUE(DueAt(Ended(daily, c.moment - 1), 0, c.now)) << c.what;
        EXPECT_FALSE(DueAt(Ended(daily, c.moment), 0, c.now)) << c.what;
    }
    // Just after midnight on the Monday, 24 hours back is Saturday evening: a
    // Sunday job must still find the short Sunday.
    const VellumcrestBackupJob sunday = Job(VellumcrestBackupJob::kWeekly, 9, 0, 1);
    const std::int64_t monday = LocalTime(2024, 4, 1, 0, 30);
    EXPECT_TRUE(DueAt(Ended(sunday, LocalTime(2024, 3, 31, 8, 59)), 0, monday));
    EXPECT_FALSE(DueAt(Ended(sunday, LocalTime(2024, 3, 31, 9, 0)), 0, monday));
}

} // namespace
