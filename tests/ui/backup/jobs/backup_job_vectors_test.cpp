// The stored forms of the four backup classes against known bytes
// (tests/data/vectors/backup_jobs.vec): each case reads through the
// front-end object builder by its class tag and writes back to the very same
// bytes. The new job and the two-entry report are also spelled out field by
// field below, so that the order, the raw little-endian times and the
// five-byte -1 are checked against the layout itself, not only against the
// bytes the code once wrote. Only class version 2 is read.
//
// With VC_WRITE_VECTORS=1 the file is made again from the objects below.
#include "support/serializable_test_objects.h"
#include "support/test_vectors.h"
#include "support/ui/front_end_objects.h"
#include "support/ui/manual_clock.h"
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/jobs/backup_job_metadata.h"
#include "ui/backup/jobs/backup_job_run_metadata.h"
#include "ui/backup/jobs/backup_job_run_report.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr const char* kVectorFile = "backup_jobs.vec";

// 2008-01-10 21:20:00 UTC and the seconds after it.
constexpr std::int64_t kReportStart = 1'200'000'000;

VellumcrestBackupJob WeeklyJobAfterAFailedRun()
{
    VellumcrestBackupJob job;
    job.Name = "Projects";
    job.ScheduleKind = VellumcrestBackupJob::kWeekly;
    job.RunDate = 0x0102030405060708;
    job.TimeOfDay = 64800; // 18:00 UTC
    job.Day = 1;
    job.AbortEnabled = false;
    job.AbortHours = 300;
    job.SetLastStatusFailure(VellumcrestBackupJob::kFailureSomeFiles);
    job.LastStartTime = kReportStart;
    job.LastEndTime = kReportStart + 90;
    return job;
}

VellumcrestBackupJobMetadata FoldersAndFiles()
{
    VellumcrestBackupJobMetadata metadata;
    metadata.Folders = {"/home/alice/Projects", "/home/alice/Mail"};
    metadata.Files = {"/etc/hosts"};
    return metadata;
}

// Started, one file stored, one not found, ended as a failure with code 2.
VellumcrestBackupJobRunReport ReportWithTwoEntries()
{
    vc::test::ManualClock clock;
    VellumcrestBackupJobRunReport report;
    clock.SetNow(kReportStart);
    report.ReportJobStart(clock);
    clock.SetNow(kReportStart + 1);
    report.ReportFileSuccess("/a", 0, clock);
    clock.SetNow(kReportStart + 2);
    report.ReportFileFailure("/b", VellumcrestBackupJobRunReport::kStatusFileNotFound, clock);
    clock.SetNow(kReportStart + 3);
    report.ReportJobFailure(2, clock);
    return report;
}

// Each case: the object to write, and the same object read back from bytes.
struct NamedObject
{
    std::uint32_t tag;
    std::function<std::unique_ptr<vellumcrest_serialized_object>()> make;
};

std::map<std::string, NamedObject> NamedObjects()
{
    return {
        {"new job",
         {VellumcrestBackupJob::kClassTag, [] { return std::make_unique<VellumcrestBackupJob>(); }}},
        {"weekly job after a failed run",
         {VellumcrestBackupJob::kClassTag,
          [] { return std::make_unique<VellumcrestBackupJob>(WeeklyJobAfterAFailedRun()); }}},
        {"new metadata",
         {VellumcrestBackupJobMetadata::kClassTag,
          [] { return std::make_unique<VellumcrestBackupJobMetadata>(); }}},
        {"metadata with folders and files",
         {VellumcrestBackupJobMetadata::kClassTag,
          [] { return std::make_unique<VellumcrestBackupJobMetadata>(FoldersAndFiles()); }}},
        {"run metadata",
         {VellumcrestBackupJobRunMetadata::kClassTag,
          [] { return std::make_unique<VellumcrestBackupJobRunMetadata>(); }}},
        {"report with two entries",
         {VellumcrestBackupJobRunReport::kClassTag,
          [] { return std::make_unique<VellumcrestBackupJobRunReport>(ReportWithTwoEntries()); }}},
    };
}

void WriteVectors()
{
    vc::test::VectorWriter writer(
        "The backup job classes as stored: `stored` is one envelope holding the object named by `name`, "
        "of class tag `tag`.\nMade by backup_job_vectors_test.cpp (VC_WRITE_VECTORS=1).");
    for (const auto& [name, named] : NamedObjects()) {
        const auto object = named.make();
        writer.begin_case(name)
            .number("tag", named.tag)
            .bytes("stored", vc::test::write_front_end_object(*object));
    }
    writer.save(vc::test::vector_file(kVectorFile));
}

std::unique_ptr<vellumcrest_serialized_object> ReadByTag(const std::vector<std::uint8_t>& stored,
                                                         std::uint32_t tag)
{
    std::unique_ptr<vellumcrest_serialized_object> read;
    if (!try_serialize_object_from_array(static_cast<std::uint32_t>(stored.size()), stored.data(),
                                         &VellumcrestFrontEndObjectBuilder, tag, read))
        return nullptr;
    return read;
}

TEST(BackupJobVectors, EachCaseReadsByItsTagAndWritesTheSameBytes)
{
    if (vc::test::writing_vectors())
        WriteVectors();
    const auto named = NamedObjects();
    int cases = 0;
    for (const vc::test::VectorCase& c :
         vc::test::read_vector_cases(kVectorFile, {"name", "tag", "stored"})) {
        const auto expected = named.find(c.text("name"));
        ASSERT_NE(expected, named.end()) << c.label();
        ASSERT_EQ(c.number("tag"), expected->second.tag) << c.label();
        const std::vector<std::uint8_t> stored = c.bytes("stored");
        const auto read = ReadByTag(stored, expected->second.tag);
        ASSERT_TRUE(read) << c.label();
        EXPECT_EQ(read->get_class_tag(), expected->second.tag) << c.label();
        EXPECT_EQ(read->version, 2u) << c.label();
        EXPECT_EQ(vc::test::to_hex(vc::test::write_front_end_object(*read)), vc::test::to_hex(stored))
            << c.label();
        const auto made = expected->second.make();
        EXPECT_EQ(vc::test::to_hex(vc::test::write_front_end_object(*made)), vc::test::to_hex(stored))
            << c.label();
        ++cases;
    }
    EXPECT_EQ(cases, static_cast<int>(named.size()));
}

TEST(BackupJobVectors, ANewJobIsStoredFieldByField)
{
    const char* const fields[] = {
        "8c8004",           // class tag 0x1000C
        "02",               // class version 2
        "0100",             // empty name
        "00",               // Run Now
        "0000000000000000", // no run date
        "0000000000000000", // no time of day
        "01",               // day 1
        "01",               // abort enabled
        "01",               // after 1 hour
        "00",               // last run not succeeded
        "ffffffff0f",       // last failure code -1
        "0000000000000000", // never started
        "0000000000000000", // never ended
    };
    std::string expected;
    for (const char* field : fields)
        expected += field;
    VellumcrestBackupJob job;
    EXPECT_EQ(vc::test::to_hex(vc::test::object_bytes(job)), expected);
}

TEST(BackupJobVectors, AReportIsStoredFieldByField)
{
    const char* const fields[] = {
        "8f8004",           // class tag 0x1000F
        "02",               // class version 2
        "00",               // not succeeded
        "02",               // failure code 2
        "008c864700000000", // start 1200000000, little-endian
        "038c864700000000", // end, 3 seconds later
        "02",               // two names:
        "01022f61",         //   "/a"
        "01022f62",         //   "/b"
        "020100",           // stored, not stored
        "020002",           // codes 0 and 2
        "02",               // two file times:
        "018c864700000000", //   1 second after the start
        "028c864700000000", //   2 seconds after the start
    };
    std::string expected;
    for (const char* field : fields)
        expected += field;
    VellumcrestBackupJobRunReport report = ReportWithTwoEntries();
    EXPECT_EQ(vc::test::to_hex(vc::test::object_bytes(report)), expected);
}

TEST(BackupJobVectors, OnlyClassVersionTwoIsRead)
{
    const auto named = NamedObjects();
    for (const char* name : {"new job", "new metadata", "run metadata", "report with two entries"}) {
        const NamedObject& object = named.at(name);
        const auto made = object.make();
        std::vector<std::uint8_t> body = vc::test::object_bytes(*made);
        ASSERT_EQ(body[3], 0x02) << name; // every tag here is three varint bytes
        for (const std::uint8_t version : {1, 3}) {
            body[3] = version;
            EXPECT_FALSE(ReadByTag(vc::test::envelope(body), object.tag))
                << name << " version " << int(version);
        }
        body[3] = 2;
        EXPECT_TRUE(ReadByTag(vc::test::envelope(body), object.tag)) << name;
    }
}

TEST(BackupJobVectors, TheFactoryBuildsEachClassByItsTag)
{
    for (const std::uint32_t tag :
         {VellumcrestBackupJob::kClassTag, VellumcrestBackupJobMetadata::kClassTag,
          VellumcrestBackupJobRunMetadata::kClassTag, VellumcrestBackupJobRunReport::kClassTag}) {
        EXPECT_TRUE(IsFrontEndClassRegistered(tag)) << std::hex << tag;
        const auto object = VellumcrestFrontEndObjectBuilder(tag);
        ASSERT_TRUE(object) << std::hex << tag;
        EXPECT_EQ(object->get_class_tag(), tag);
        EXPECT_EQ(object->get_minimum_class_version(), 2u);
        EXPECT_EQ(object->get_class_version(), 2u);
    }
}

} // namespace
