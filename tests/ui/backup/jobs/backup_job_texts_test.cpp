// What a backup job says about itself: its schedule in words (local time,
// "Expired: " in front of a one-off job once it has run) and its last
// status. Values another client may have stored outside the ranges of ours
// show as "Unknown schedule", "?" and "Error: Unknown error". Recording a
// failure outside codes 0 to 3 is our own mistake and fatal.
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "support/fatal_cases.h"
#include "support/ui/scoped_time_zone.h"
#include "ui/backup/jobs/backup_job.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using vc::test::LocalTime;

class BackupJobDescription : public ::testing::TestWithParam<const char*>
{
protected:
    vc::test::ScopedTimeZone zone_{GetParam()};
};

TEST_P(BackupJobDescription, NamesEachKindInLocalTime)
{
    // The run date is read for its local day only, the time of day for its
    // hour and minute only: 01:30 local on the 11th is still the 10th in UTC
    // where the zone is ahead of it.
    const std::int64_t run_date = LocalTime(2024, 6, 11, 1, 30);
    const std::int64_t time_of_day = LocalTime(1999, 12, 31, 14, 5, 45);
    const std::string at = " at " + TimeFormat(LocalTime(1970, 1, 1, 14, 5));
    const std::string once = "Run Once at " + DateTimeFormat(LocalTime(2024, 6, 11, 14, 5));
    struct Case
    {
        std::uint32_t kind;
        std::uint32_t day;
        bool has_run;
        std::string text;
    };
    const Case cases[] = {
        {VellumcrestBackupJob::kRunNow, 1, false, "Run Now"},
        {VellumcrestBackupJob::kRunNow, 1, true, "Expired: Run Now"},
        {VellumcrestBackupJob::kRunOnce, 1, false, once},
        {VellumcrestBackupJob::kRunOnce, 1, true, "Expired: " + once},
        {VellumcrestBackupJob::kDaily, 1, true, "Run Daily" + at},
        {VellumcrestBackupJob::kWeekly, 1, true, "Run Weekly on " + DayOfWeekFormat(1) + at},
        {VellumcrestBackupJob::kWeekly, 7, false, "Run Weekly on " + DayOfWeekFormat(7) + at},
        {VellumcrestBackupJob::kMonthly, 1, false, "Run Monthly on the 1st of the month" + at},
        {VellumcrestBackupJob::kMonthly, 22, false, "Run Monthly on the 22nd of the month" + at},
        {VellumcrestBackupJob::kMonthly, 31, true, "Run Monthly on the 31st of the month" + at},
        // Stored by another client: never stops the program.
        {VellumcrestBackupJob::kWeekly, 0, false, "Run Weekly on ?" + at},
        {VellumcrestBackupJob::kWeekly, 8, false, "Run Weekly on ?" + at},
        {VellumcrestBackupJob::kMonthly, 0, false, "Run Monthly on the ? of the month" + at},
        {VellumcrestBackupJob::kMonthly, 32, false, "Run Monthly on the ? of the month" + at},
        {9, 1, false, "Unknown schedule"},
        {0xFFFFFFFF, 1, true, "Unknown schedule"},
    };
    for (const Case& c : cases) {
        VellumcrestBackupJob job;
        job.ScheduleKind = c.kind;
        job.Day = c.day;
        job.RunDate = run_date;
        job.TimeOfDay = time_of_day;
        job.LastEndTime = c.has_run ? LocalTime(2024, 6, 12, 0, 0) : 0;
        EXPECT_EQ(job.GetJobScheduleDescription(), c.text) << c.kind << " day " << c.day;
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, BackupJobDescription,
                         ::testing::Values(vc::test::kUtcZone, vc::test::kSummerTimeZone),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "Utc" : "SummerTime");
                         });

TEST(BackupJobDescriptionUtc, ANewJobRunsNowAndTimesWithoutADateShowAsInvalid)
{
    vc::test::ScopedTimeZone zone(vc::test::kUtcZone);
    EXPECT_EQ(VellumcrestBackupJob().GetJobScheduleDescription(), "Run Now");
    VellumcrestBackupJob job;
    job.ScheduleKind = VellumcrestBackupJob::kDaily;
    job.TimeOfDay = 9 * 3600;
    EXPECT_EQ(job.GetJobScheduleDescription(), "Run Daily at " + TimeFormat(9 * 3600));
    job.TimeOfDay = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(job.GetJobScheduleDescription(), std::string("Run Daily at ") + kInvalidDateText);
    job.ScheduleKind = VellumcrestBackupJob::kRunOnce;
    job.TimeOfDay = 0;
    job.RunDate = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(job.GetJobScheduleDescription(), std::string("Run Once at ") + kInvalidDateText);
}

TEST(BackupJobLastStatus, ByOutcomeAndFailureCode)
{
    struct Case
    {
        bool succeeded;
        std::int32_t code;
        const char* text;
    };
    const Case cases[] = {
        {false, -1, "Never Run"},
        {true, -1, "Success"},
        {true, 3, "Success"},
        {false, 0, "Error: Unknown error"},
        {false, 1, "Error: Job not downloaded"},
        {false, 2, "Error: Some files failed"},
        {false, 3, "Error: All files failed"},
        // Stored by another client.
        {false, 4, "Error: Unknown error"},
        {false, 7, "Error: Unknown error"},
        {false, -2, "Error: Unknown error"},
        {false, std::numeric_limits<std::int32_t>::min(), "Error: Unknown error"},
    };
    for (const Case& c : cases) {
        VellumcrestBackupJob job;
        job.LastRunSucceeded = c.succeeded;
        job.LastFailureCode = c.code;
        EXPECT_EQ(job.GetLastStatus(), c.text) << c.succeeded << " " << c.code;
    }
}

TEST(BackupJobLastStatus, AFailureReplacesASuccess)
{
    VellumcrestBackupJob job;
    EXPECT_EQ(job.GetLastStatus(), "Never Run");
    job.LastRunSucceeded = true;
    job.SetLastStatusFailure(VellumcrestBackupJob::kFailureAllFiles);
    EXPECT_FALSE(job.LastRunSucceeded);
    EXPECT_EQ(job.LastFailureCode, 3);
    EXPECT_EQ(job.GetLastStatus(), "Error: All files failed");
}

TEST(BackupJobLastStatusDeathTest, RecordingACodeOutsideZeroToThreeIsFatal)
{
    const vc::test::FatalCase cases[] = {
        {"code -1", [] { VellumcrestBackupJob().SetLastStatusFailure(-1); },
         "VellumcrestBackupJob::SetLastStatusFailure"},
        {"code 4", [] { VellumcrestBackupJob().SetLastStatusFailure(4); },
         "VellumcrestBackupJob::SetLastStatusFailure"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
