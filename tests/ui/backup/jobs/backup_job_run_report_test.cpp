// A backup run's report: recorded in its order of use with the clock's
// times, shown as status, start, end and one line per file; status codes
// read as their texts (a success whatever its code, a code we do not know
// as "Error: Unknown error"). A report from the office whose file arrays
// differ in length is refused when read, and one without start or end time
// is refused where it is taken for display; our own calls out of order are
// fatal.
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"
#include "support/serializable_test_objects.h"
#include "support/test_vectors.h"
#include "support/ui/front_end_objects.h"
#include "support/ui/manual_clock.h"
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/jobs/backup_job_run_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Seconds, and the base of the times the cases below expect. kStoredStart holds the same value as
// stored bytes, so change the two together.
constexpr std::int64_t kStart = 1'200'000'000;

using Report = VellumcrestBackupJobRunReport;

// Moves the clock by hand between the calls, so each recorded time differs and a time taken from
// the wrong call would show.
TEST(BackupJobRunReport, RecordsARunWithTheClocksTimes)
{
    vc::test::ManualClock clock;
    Report report;
    EXPECT_FALSE(report.IsStarted());
    clock.SetNow(kStart);
    report.ReportJobStart(clock);
    clock.SetNow(kStart + 10);
    report.ReportFileSuccess("/home/alice/a.txt", 0, clock);
    clock.SetNow(kStart + 20);
    report.ReportFileFailure("/home/alice/b.txt", Report::kStatusFileLocked, clock);
    clock.SetNow(kStart + 30);
    report.ReportFileFailure("/home/alice/c.txt", Report::kStatusNoVersionPermission, clock);
    clock.SetNow(kStart + 40);
    report.ReportJobSuccess(clock);

    // Two of the three files failed and the run still counts as succeeded: this flag says that the
    // run reached its end through ReportJobSuccess, while the job status text below is worked out
    // from how the files fared.
    EXPECT_TRUE(report.GetRunSucceeded());
    EXPECT_EQ(report.GetStartTime(), kStart);
    EXPECT_EQ(report.GetEndTime(), kStart + 40);
    const Report::JobReport job = report.GetJobReport();
    EXPECT_EQ(job.status, "Error: Some files failed");
    // The expected text comes from the same formatter and not from a literal, so the check does
    // not depend on the machine's time zone.
    EXPECT_EQ(job.start, DateTimeFormat(kStart));
    EXPECT_EQ(job.end, DateTimeFormat(kStart + 40));
    EXPECT_EQ(report.GetFileReportCount(), 3);
    // Failures are counted among all files, not beside them: a.txt, b.txt and c.txt make 3
    // reports, of which b.txt and c.txt are the 2 failures.
    EXPECT_EQ(report.GetFileFailureReportCount(), 2);
    struct Line
    {
        const char* name;
        const char* status;
        std::int64_t time;
    };
    const Line lines[] = {
        {"/home/alice/a.txt", "Success", kStart + 10},
        {"/home/alice/b.txt", "Error: File locked", kStart + 20},
        {"/home/alice/c.txt", "Error: No permission to add a version", kStart + 30},
    };
    // Files are read back by index in the order they were reported, starting at 0, each with its
    // own time and not that of the run.
    for (int i = 0; i < 3; ++i) {
        const Report::FileReport file = report.GetFileReport(i);
        EXPECT_EQ(file.name, lines[i].name);
        EXPECT_EQ(file.status, lines[i].status);
        EXPECT_EQ(file.time, DateTimeFormat(lines[i].time));
    }
}

// The run list reads a run that left files out as the job's status reads
// after it, never "Success".
TEST(BackupJobRunReport, ARunThatEndedWellReadsAsItsFilesFared)
{
    struct Case
    {
        int stored;
        int failed;
        const char* status;
    };
    // What decides is whether anything was stored. With 1 stored and 1 failed the text is "Some
    // files failed"; with none stored it is "All files failed", even for a run of 0 files, where
    // the failure count alone would suggest success.
    const Case cases[] = {
        {2, 0, "Success"},
        {1, 1, "Error: Some files failed"},
        {0, 2, "Error: All files failed"},
        {0, 0, "Error: All files failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " stored, " + std::to_string(c.failed) + " failed");
        vc::test::ManualClock clock;
        clock.SetNow(kStart);
        Report report;
        report.ReportJobStart(clock);
        for (int i = 0; i < c.stored; ++i)
            report.ReportFileSuccess("/home/alice/stored" + std::to_string(i), 0, clock);
        for (int i = 0; i < c.failed; ++i)
            report.ReportFileFailure("/home/alice/link" + std::to_string(i), Report::kStatusFileAccessFailed,
                                     clock);
        // Each case ends through ReportJobSuccess, so the differing texts can come only from the
        // file reports added above.
        report.ReportJobSuccess(clock);
        EXPECT_EQ(report.GetJobReport().status, c.status);
    }
}

TEST(BackupJobRunReport, AFailedRunWithoutFilesCountsNothingAndShowsItsCode)
{
    vc::test::ManualClock clock;
    clock.SetNow(kStart);
    Report report;
    // A time not yet recorded shows as "None" and not as a formatted zero. After ReportJobStart
    // only the end still does.
    EXPECT_EQ(report.GetJobReport().start, "None");
    EXPECT_EQ(report.GetJobReport().end, "None");
    report.ReportJobStart(clock);
    EXPECT_EQ(report.GetJobReport().end, "None");
    // The same number means something else in a job's last status, where 1 reads "Error: Job not
    // downloaded". A run report shows "Error: File locked" for it.
    report.ReportJobFailure(1, clock); // read through the file status texts
    EXPECT_FALSE(report.GetRunSucceeded());
    EXPECT_EQ(report.GetRunFailureCode(), 1u);
    EXPECT_EQ(report.GetFileReportCount(), 0);
    EXPECT_EQ(report.GetFileFailureReportCount(), 0);
    EXPECT_EQ(report.GetJobReport().status, "Error: File locked");
}

TEST(BackupJobRunReport, FormatStatusByCodeAndOutcome)
{
    // The position in this array is the status code, so the order matters: code 1 is "File
    // locked", code 8 the last one with a text of its own. Code 0 already reads as the unknown
    // error.
    const char* const errors[] = {
        "Error: Unknown error",
        "Error: File locked",
        "Error: File not found",
        "Error: File access failed",
        "Error: Document object not locked",
        "Error: Document content not downloaded",
        "Error: Document object duplicate id",
        "Error: No permission to add a version",
        "Error: Document object access failed",
    };
    for (std::uint32_t code = 0; code < 9; ++code) {
        EXPECT_EQ(Report::FormatStatus(code, false), errors[code]) << code;
        EXPECT_EQ(Report::FormatStatus(code, true), "Success") << code;
    }
    // 9 is the first code past the table and 0xFFFFFFFF the largest the type can hold. Neither may
    // index beyond the texts, and success still wins over the code.
    for (const std::uint32_t code : {9u, 100u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Report::FormatStatus(code, false), "Error: Unknown error") << code;
        EXPECT_EQ(Report::FormatStatus(code, true), "Success") << code;
    }
}

// Times are stored as 8 bytes, lowest byte first: 00 8c 86 47 is 0x47868C00, which is
// 1,200,000,000 or kStart. kStoredEnd differs only in its first byte and so lies one second later.
constexpr const char* kStoredStart = "008c864700000000";
constexpr const char* kStoredEnd = "018c864700000000";
// A stored zero counts as no time at all, which is what makes the report without a start unfit for
// display further down.
constexpr const char* kNoTime = "0000000000000000";

// A stored report that did not succeed, with code 0, the times and the file
// arrays given as hex (each array its count first).
std::vector<std::uint8_t> StoredReport(const std::string& start, const std::string& end,
                                       const std::string& arrays)
{
    // The class tag is written seven bits to a byte, lowest first, with the high bit set while
    // more follow: 8f gives 0x0F, 80 adds nothing, and 04 shifted by 14 bits gives 0x10000,
    // together 0x1000F.
    const std::string head = "8f8004" // class tag 0x1000F
                             "02"     // version 2
                             "00"     // not succeeded
                             "00";    // code 0
    // The fields must follow in this order: the head, start, end, then the arrays of names, flags,
    // codes and times.
    return vc::test::envelope(vc::test::from_hex(head + start + end + arrays));
}

TEST(BackupJobRunReport, StoredFileArraysOfDifferentLengthsAreRefused)
{
    const std::string one_name = "0101022f61";         // ["/a"]
    const std::string one_time = "01008c864700000000"; // [the start]
    struct Case
    {
        const char* what;
        std::string arrays; // names, flags, codes, times
        bool read;
    };
    // In the first case each array starts with the count 01: flag 00 is a failed file and code 02
    // is "File not found". The refused cases change only counts and the entries that go with them,
    // such as 020102 for two codes, 1 and 2, beside a single name.
    const Case cases[] = {
        {"all four with one file", one_name + "0100" + "0102" + one_time, true},
        {"all four empty", "00000000", true},
        {"a name without the rest", one_name + "00" + "00" + "00", false},
        {"a flag too few", one_name + "00" + "0102" + one_time, false},
        {"a code too many", one_name + "0100" + "020102" + one_time, false},
        {"a time too few", one_name + "0100" + "0102" + "00", false},
    };
    for (const Case& c : cases) {
        // Set up before the read, because the refusal is logged while reading.
        vc::test::LogCapture log;
        const auto read =
            vc::test::read_front_end_object<Report>(StoredReport(kStoredStart, kStoredEnd, c.arrays));
        EXPECT_EQ(read != nullptr, c.read) << c.what;
        if (read) {
            // Both readable cases hold no successful file, so the two counts agree: 1 and 1, or 0
            // and 0.
            EXPECT_EQ(read->GetFileFailureReportCount(), read->GetFileReportCount()) << c.what;
            for (int i = 0; i < read->GetFileReportCount(); ++i)
                EXPECT_EQ(read->GetFileReport(i).status, "Error: File not found") << c.what;
        } else {
            EXPECT_TRUE(
                log.contains_prefix("VellumcrestBackupJobRunReport: file arrays of different lengths"))
                << c.what;
        }
    }
}

TEST(BackupJobRunReport, OnlyAStartedAndEndedReportIsTakenForDisplay)
{
    vc::test::ManualClock clock;
    clock.SetNow(kStart);
    auto started = std::make_unique<Report>();
    started->ReportJobStart(clock);
    // Copied before the end is recorded, so the original stays started but not ended and serves as
    // a case of its own.
    auto ended = std::make_unique<Report>(*started);
    ended->ReportJobSuccess(clock);
    auto never_started = std::make_unique<Report>();
    // Stored by another client with an end but no start: it reads, but is
    // not shown.
    auto stored_without_start =
        vc::test::read_front_end_object<Report>(StoredReport(kNoTime, kStoredEnd, "00000000"));
    // Must stop the test here: a null pointer would turn this case into "nothing rebuilt", which
    // is accepted without a refusal.
    ASSERT_TRUE(stored_without_start);
    struct Case
    {
        const char* what;
        // Held by the base type, since what was rebuilt may be an object of another class, as the
        // job in the second case is.
        std::unique_ptr<vellumcrest_serialized_object> rebuilt;
        const char* refusal; // empty: taken
    };
    // Not const, because the loop moves each object out of its case.
    Case cases[] = {
        {"nothing rebuilt", nullptr, ""},
        {"a job instead", std::make_unique<VellumcrestBackupJob>(), "TakeRebuiltRunReport: not a run report"},
        {"never started", std::move(never_started),
         "TakeRebuiltRunReport: run report without start or end time"},
        {"stored without start", std::move(stored_without_start),
         "TakeRebuiltRunReport: run report without start or end time"},
        {"not ended", std::move(started), "TakeRebuiltRunReport: run report without start or end time"},
        {"ended", std::move(ended), ""},
    };
    for (Case& c : cases) {
        vc::test::LogCapture log;
        // Noted before the move, as the case may no longer hold the object afterwards.
        const bool present = c.rebuilt != nullptr;
        const vellumcrest_serialized_object* given = c.rebuilt.get();
        const auto taken = TakeRebuiltRunReport(std::move(c.rebuilt));
        if (*c.refusal) {
            EXPECT_FALSE(taken) << c.what;
            EXPECT_TRUE(log.contains(c.refusal)) << c.what;
        } else {
            EXPECT_EQ(taken.get() != nullptr, present) << c.what;
            // The very object handed in must come back, not a copy of it.
            EXPECT_EQ(taken.get(), given) << c.what;
        }
    }
}

TEST(BackupJobRunReportDeathTest, CallsOutOfOrderAreFatal)
{
    // Each case builds its own clock and report, so the one call out of order is the last and no
    // case depends on another.
    const vc::test::FatalCase cases[] = {
        {"started twice",
         [] {
             vc::test::ManualClock clock;
             clock.SetNow(kStart);
             Report report;
             report.ReportJobStart(clock);
             report.ReportJobStart(clock);
         },
         "VellumcrestBackupJobRunReport::ReportJobStart"},
        {"a file before the start",
         [] {
             vc::test::ManualClock clock;
             clock.SetNow(kStart);
             Report().ReportFileSuccess("/a", 0, clock);
         },
         "VellumcrestBackupJobRunReport::ReportFileSuccess"},
        {"a file after the end",
         [] {
             vc::test::ManualClock clock;
             clock.SetNow(kStart);
             Report report;
             report.ReportJobStart(clock);
             report.ReportJobSuccess(clock);
             // Code 2 is a known file status, which leaves the ended run as the only thing wrong
             // with the call.
             report.ReportFileFailure("/a", 2, clock);
         },
         "VellumcrestBackupJobRunReport::ReportFileFailure"},
        {"an end before the start",
         [] {
             vc::test::ManualClock clock;
             clock.SetNow(kStart);
             Report().ReportJobSuccess(clock);
         },
         "VellumcrestBackupJobRunReport::ReportJobSuccess"},
        {"ended twice",
         [] {
             vc::test::ManualClock clock;
             clock.SetNow(kStart);
             Report report;
             report.ReportJobStart(clock);
             report.ReportJobSuccess(clock);
             // Success and failure share one end: after either of them, the other is refused as
             // well.
             report.ReportJobFailure(0, clock);
         },
         "VellumcrestBackupJobRunReport::ReportJobFailure"},
        {"file index -1", [] { (void)Report().GetFileReport(-1); },
         "VellumcrestBackupJobRunReport::GetFileReport"},
        {"file index at the count",
         [] {
             vc::test::ManualClock clock;
             clock.SetNow(kStart);
             Report report;
             report.ReportJobStart(clock);
             // One file makes 0 the only valid index, so 1 is the first one outside.
             report.ReportFileSuccess("/a", 0, clock);
             (void)report.GetFileReport(1);
         },
         "VellumcrestBackupJobRunReport::GetFileReport"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
