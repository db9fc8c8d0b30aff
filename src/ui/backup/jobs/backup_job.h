#pragma once
// The header object of a backup job (class tag 0x1000C): its name, its
// schedule, its abort limit and the outcome of its last run. A job is an
// object of the office like a document; the computer that created it holds
// its lock and is the only one that runs it.
//
// Stored fields, in order (class version 2 only, written and read):
//   name                string
//   schedule kind       u32 varint   0 Run Now, 1 Run Once, 2 Daily, 3 Weekly, 4 Monthly
//   run date            raw time     Run Once: its local date is the day of the run
//   time of day         raw time     kinds 1 to 4: its local hour and minute
//   day                 u32 varint   Weekly: 1 = Sunday to 7; Monthly: 1 to 31
//   abort enabled       bool
//   abort hours         u32 varint
//   last run succeeded  bool
//   last failure code   u32 varint of the signed value (-1 takes five bytes)
//   last start time     raw time
//   last end time       raw time     0 until a run has finished
// Times are signed seconds since 1970-01-01 UTC, 0 for none; raw times are
// the 8 bytes little-endian.
//
// A header comes back from the office, written by whichever client ran the
// job, so its values are outside input: a schedule kind outside 0 to 4 reads
// "Unknown schedule" and is never due; a Weekly day outside 1 to 7 or a
// Monthly day outside 1 to 31 shows as "?" and is never due; a failure code
// outside -1 to 3 reads "Error: Unknown error"; a time without a local
// calendar date is never due and shows as the invalid-date text. Fatal, for
// our own callers: SetLastStatusFailure with a code outside 0 to 3.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <optional>
#include <string>

class Clock;

class VellumcrestBackupJob : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x1000C;
    static constexpr std::uint32_t kMinimumClassVersion = 2;
    static constexpr std::uint32_t kClassVersion = 2;

    // Schedule kinds.
    static constexpr std::uint32_t kRunNow = 0;
    static constexpr std::uint32_t kRunOnce = 1;
    static constexpr std::uint32_t kDaily = 2;
    static constexpr std::uint32_t kWeekly = 3;
    static constexpr std::uint32_t kMonthly = 4;

    // Last failure codes; kNoFailure with LastRunSucceeded false means that
    // no run has finished yet.
    static constexpr std::int32_t kNoFailure = -1;
    static constexpr std::int32_t kFailureUnknown = 0;
    static constexpr std::int32_t kFailureNotDownloaded = 1;
    static constexpr std::int32_t kFailureSomeFiles = 2;
    static constexpr std::int32_t kFailureAllFiles = 3;

    VellumcrestBackupJob() = default;
    VellumcrestBackupJob(const VellumcrestBackupJob&) = default;
    VellumcrestBackupJob& operator=(const VellumcrestBackupJob&) = default;
    ~VellumcrestBackupJob() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // "Run Now", "Run Once at <date and time>", "Run Daily at <time>",
    // "Run Weekly on <weekday> at <time>", "Run Monthly on the <nth> of the
    // month at <time>"; "Expired: " in front of the first two once a run has
    // ended.
    std::string GetJobScheduleDescription() const;

    // Whether a run is due at the clock's "now", for a job whose object was
    // created at `created`. A periodic job is due once for the latest
    // scheduled moment that no finished run covers, however many moments
    // passed unseen; a job created after that moment waits for the next one.
    // A run that ended later than now (the clock was set back since) covers
    // no moment. Run Now is due until a run has ended, Run Once from its
    // moment until a run has ended.
    bool GetJobDue(std::int64_t created, const Clock& clock) const;

    // "Success", "Never Run", or the error of the last failure code.
    std::string GetLastStatus() const;
    // Records a failed run: code 0 to 3. Success is recorded by setting
    // LastRunSucceeded true and LastFailureCode kNoFailure.
    void SetLastStatusFailure(std::int32_t code);

    // Plain values; the job wizard and the backup controller write them.
    std::string Name;
    std::uint32_t ScheduleKind = kRunNow;
    std::int64_t RunDate = 0;
    std::int64_t TimeOfDay = 0;
    std::uint32_t Day = 1;
    bool AbortEnabled = true;
    std::uint32_t AbortHours = 1;
    bool LastRunSucceeded = false;
    std::int32_t LastFailureCode = kNoFailure;
    std::int64_t LastStartTime = 0;
    std::int64_t LastEndTime = 0;

private:
    // The latest scheduled moment of a periodic job not after `now`; none for
    // a day out of range or a time without a local date.
    std::optional<std::int64_t> LatestDailyMoment(std::int64_t now) const;
    std::optional<std::int64_t> LatestWeeklyMoment(std::int64_t now) const;
    std::optional<std::int64_t> LatestMonthlyMoment(std::int64_t now) const;
    std::optional<std::int64_t> RunOnceMoment() const;
    // The schedule's time of day as text (the invalid-date text without one).
    std::string TimeOfDayText() const;
};
