// The backup state: running jobs added and removed with a store after each,
// minutes counted without one; written and read back with ids, minutes,
// reports and iterator ids (headers are fetched again per session) and a
// bucket table as large as the entries; damaged stored states refused with
// their reason while the program goes on; a job whose object is gone keeps
// its entry and leaves the filter tree.
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"
#include "support/serializable_test_objects.h"
#include "support/shell/fake_engine.h"
#include "support/ui/front_end_objects.h"
#include "support/ui/manual_clock.h"
#include "ui/backup/state/backup_state.h"
#include "ui/backup/state/backup_state_store.h"
#include "ui/shell/filter_tree/filter_tree_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Report = VellumcrestBackupJobRunReport;

constexpr std::uint32_t kBackupFilter = 301;

// Counts the calls and writes nothing, so a test can tell exactly which operations of the state
// ask for a store.
class CountingStore : public BackupStateStore
{
public:
    void StoreState() override { ++stores; }
    int stores = 0;
};

// The clock stands still at one fixed time, so two reports for the same file have the same bytes
// and can be compared or repeated in a stored state.
std::unique_ptr<Report> StartedReport(const char* file)
{
    vc::test::ManualClock clock;
    clock.SetNow(1'200'000'000);
    auto report = std::make_unique<Report>();
    report->ReportJobStart(clock);
    report->ReportFileSuccess(file, 0, clock);
    return report;
}

std::unique_ptr<VellumcrestBackupJob> Header(const char* name)
{
    auto header = std::make_unique<VellumcrestBackupJob>();
    header->Name = name;
    return header;
}

// Writes seven bits at a time, lowest first, with the high bit set on each byte that has another
// after it. 0x10010 becomes 90 80 04: 0x10 with the high bit, 0 with the high bit, then 4. The
// loop tests at its end so that the value 0 still yields one byte.
void AppendVarint(Bytes& bytes, std::uint64_t value)
{
    do {
        std::uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value != 0)
            byte |= 0x80;
        bytes.push_back(byte);
    } while (value != 0);
}

// A stored state's object bytes: tag, version, count, then the entries as given.
Bytes StateBytes(std::uint32_t count, const Bytes& entries)
{
    Bytes bytes;
    AppendVarint(bytes, CBackupState::kClassTag);
    AppendVarint(bytes, CBackupState::kClassVersion);
    // The count is the caller's and is not checked against the entries, which lets a case claim
    // more entries than it supplies.
    AppendVarint(bytes, count);
    bytes.insert(bytes.end(), entries.begin(), entries.end());
    return bytes;
}

// Builds one entry by hand in stored order: job id, minutes, report, iterator id. The report is
// passed as finished object bytes with its own tag and version, so a case can put another class or
// version in its place.
Bytes EntryBytes(std::uint64_t job_id, const Bytes& report_object, std::uint64_t iterator_id = 3)
{
    Bytes bytes;
    AppendVarint(bytes, job_id);
    AppendVarint(bytes, 4);
    bytes.insert(bytes.end(), report_object.begin(), report_object.end());
    AppendVarint(bytes, iterator_id);
    return bytes;
}

// Follows one job from adding to removal and counts the stores: one for the add, none for setting
// the session on an empty state or for counting minutes, one for the removal.
TEST(BackupState, RunsComeAndGoWithAStoreAfterEach)
{
    CountingStore store;
    vc::test::FakeEngine engine;
    vc::test::FilterTreeFixture tree;
    CBackupState state;
    EXPECT_EQ(state.GetBucketCount(), 17u);
    state.SetSessionInfo(&store, engine, tree.view);

    // The state takes over the report and the header; from here on they are reached through its
    // getters.
    state.AddBackupJob(5, StartedReport("/a"), Header("Daily"), 70);
    EXPECT_EQ(store.stores, 1);
    EXPECT_TRUE(state.HasBackupJob(5));
    EXPECT_FALSE(state.HasBackupJob(6));
    EXPECT_EQ(state.GetElapsedMinutes(5), 0);
    state.IncrementElapsedMinutes(5);
    state.IncrementElapsedMinutes(5);
    EXPECT_EQ(state.GetElapsedMinutes(5), 2);
    // Minutes change too often to be worth a store each, so the count must not have moved since
    // the add.
    EXPECT_EQ(store.stores, 1);
    EXPECT_EQ(state.GetBackupIteratorID(5), 70);
    EXPECT_EQ(state.GetBackupReport(5)->GetFileReportCount(), 1);
    EXPECT_EQ(state.GetJobHeader(5)->Name, "Daily");

    state.RemoveBackupJob(5);
    EXPECT_EQ(store.stores, 2);
    EXPECT_FALSE(state.HasBackupJob(5));
    EXPECT_EQ(state.GetJobCount(), 0);
}

// Checks what survives a write and a read. Headers are not part of the stored form, and the table
// that is read starts with one bucket per entry instead of the 17 of a new state.
TEST(BackupState, ReadBackKeepsTheRunsWithoutHeadersInAsManyBucketsAsEntries)
{
    CBackupState state;
    state.AddBackupJob(5, StartedReport("/a"), Header("Daily"), 70);
    state.AddBackupJob(1'000'000'007, StartedReport("/b"), Header("Weekly"), 71);
    // Only the second job gets minutes, so entries swapped while reading would show up as 0
    // against 3.
    for (int i = 0; i < 3; ++i)
        state.IncrementElapsedMinutes(1'000'000'007);

    const Bytes stored = vc::test::write_front_end_object(state);
    const auto read = vc::test::read_front_end_object<CBackupState>(stored);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetJobCount(), 2);
    EXPECT_EQ(read->GetBucketCount(), 2u);
    for (const std::int64_t job : {std::int64_t{5}, std::int64_t{1'000'000'007}}) {
        ASSERT_TRUE(read->HasBackupJob(job));
        EXPECT_EQ(read->GetElapsedMinutes(job), state.GetElapsedMinutes(job));
        EXPECT_EQ(read->GetBackupIteratorID(job), state.GetBackupIteratorID(job));
        EXPECT_EQ(vc::test::object_bytes(*read->GetBackupReport(job)),
                  vc::test::object_bytes(*state.GetBackupReport(job)));
        // A null header is normal after a read; SetSessionInfo fetches it later.
        EXPECT_EQ(read->GetJobHeader(job), nullptr);
    }
    // The loop only compares the two states with each other, so this pins the actual value once.
    EXPECT_EQ(read->GetElapsedMinutes(1'000'000'007), 3);
    // Written again in the map's order, which a read may reverse within a bucket.
    EXPECT_EQ(vc::test::write_front_end_object(*read).size(), stored.size());

    // The table grows by the map's rule once the entries exceed four per bucket.
    for (std::int64_t job = 100; job < 106; ++job)
        read->AddBackupJob(job, StartedReport("/c"), nullptr, 0);
    EXPECT_EQ(read->GetBucketCount(), 2u);
    read->AddBackupJob(106, StartedReport("/c"), nullptr, 0);
    EXPECT_EQ(read->GetJobCount(), 9);
    EXPECT_EQ(read->GetBucketCount(), 19u);
}

TEST(BackupState, AnEmptyStateIsTheByteZeroAfterTagAndVersion)
{
    CBackupState state;
    EXPECT_EQ(vc::test::object_bytes(state), StateBytes(0, {}));
    // Spelling out the bytes also checks the helper: three bytes of tag, version 2, count 0.
    // Without it, a mistake shared by helper and class could go unnoticed.
    EXPECT_EQ(StateBytes(0, {}), (Bytes{0x90, 0x80, 0x04, 0x02, 0x00}));
    const auto read = vc::test::read_front_end_object<CBackupState>(vc::test::write_front_end_object(state));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetJobCount(), 0);
}

// Each case damages one thing in an otherwise valid state. The read must return null and log the
// reason, and it must not end the program as misuse of the live state does further down.
TEST(BackupState, ADamagedStoredStateIsRefusedWithItsReason)
{
    const Bytes report = vc::test::object_bytes(*StartedReport("/a"));
    Bytes old_report = report;
    old_report[3] = 1; // the version after the three bytes of the tag
    // A valid object of the wrong class, so it is the class check that refuses it and not broken
    // bytes.
    const Bytes job_header = vc::test::object_bytes(*Header("Daily"));
    struct Case
    {
        const char* what;
        Bytes stored;
        const char* reason;
    };
    const Case cases[] = {
        {"an entry of job id 0", StateBytes(1, EntryBytes(0, report)),
         "CBackupState::bufferize: an entry of job id 0"},
        {"a job twice",
         StateBytes(2,
                    [&] {
                        // Both entries are valid and the count of 2 is right; only the repeated id
                        // 9 is wrong.
                        Bytes both = EntryBytes(9, report);
                        const Bytes again = EntryBytes(9, report);
                        both.insert(both.end(), again.begin(), again.end());
                        return both;
                    }()),
         "CBackupState::bufferize: a job with two entries"},
        {"a report of another class", StateBytes(1, EntryBytes(9, job_header)),
         "vellumcrest_serializer::bufferize: invalid object"},
        {"a report of another version", StateBytes(1, EntryBytes(9, old_report)),
         "vellumcrest_serializer::bufferize: invalid class version"},
        {"more entries than bytes", StateBytes(0x0FFFFFFF, EntryBytes(9, report)),
         "CBackupState::bufferize: more entries than stored bytes"},
    };
    // The log capture is made anew for each case, so a reason logged by an earlier case cannot
    // satisfy a later one.
    for (const Case& c : cases) {
        vc::test::LogCapture log;
        EXPECT_EQ(vc::test::read_front_end_object<CBackupState>(vc::test::envelope(c.stored)), nullptr)
            << c.what;
        EXPECT_TRUE(log.contains(c.reason)) << c.what;
    }
    // The well-formed entry reads.
    EXPECT_NE(vc::test::read_front_end_object<CBackupState>(
                  vc::test::envelope(StateBytes(1, EntryBytes(9, report)))),
              nullptr);
}

// Covers three outcomes of fetching headers after a read: job 5 has one, job 9 is known without a
// readable header, job 11 is unknown. Entries stay in all three cases, but only job 5 stays in the
// filter tree.
TEST(BackupState, AJobWhoseObjectIsGoneKeepsItsEntryAndLeavesEveryFilter)
{
    vc::test::FakeEngine engine;
    ASSERT_TRUE(engine.open(0, "", 0, "", "", "", 0, 30, "/nowhere/", false, "alice", "office",
                            ObfuscatedString("alice pass phrase")));
    ASSERT_TRUE(engine.start_offline());
    engine.script.known_objects = {5, 9};
    // The explicit return type is the base class pointer, since the lambda would otherwise return
    // the derived one that Header makes.
    engine.script.header_objects[5] = [] {
        return std::unique_ptr<vellumcrest_serialized_object>(Header("Daily"));
    };
    // 9 is known but its header did not read; 11 is gone.
    vc::test::FilterTreeFixture tree;
    // All three ids start out in the filter, so an absence after SetSessionInfo means that it took
    // them out.
    for (const std::int64_t job : {5, 9, 11})
        tree.view.AddObjIDtoFilter(kBackupFilter, job);

    CBackupState written;
    for (const std::int64_t job : {5, 9, 11})
        written.AddBackupJob(job, StartedReport("/a"), nullptr, job * 10);
    // The state goes through its stored form to stand as it would at the start of a session, with
    // runs but no headers.
    const auto state =
        vc::test::read_front_end_object<CBackupState>(vc::test::write_front_end_object(written));
    ASSERT_NE(state, nullptr);
    CountingStore store;
    // Has to exist before SetSessionInfo, which logs the failed fetch.
    vc::test::LogCapture log;
    state->SetSessionInfo(&store, engine, tree.view);

    for (const std::int64_t job : {5, 9, 11})
        EXPECT_TRUE(state->HasBackupJob(job)) << job;
    ASSERT_NE(state->GetJobHeader(5), nullptr);
    EXPECT_EQ(state->GetJobHeader(5)->Name, "Daily");
    EXPECT_EQ(state->GetJobHeader(9), nullptr);
    EXPECT_EQ(state->GetJobHeader(11), nullptr);
    EXPECT_TRUE(tree.view.IsObjIDInFilter(5, kBackupFilter));
    EXPECT_FALSE(tree.view.IsObjIDInFilter(9, kBackupFilter));
    EXPECT_FALSE(tree.view.IsObjIDInFilter(11, kBackupFilter));
    EXPECT_TRUE(tree.view.FiltersOfObject(11).empty());
    EXPECT_TRUE(log.contains("CBackupState::SetSessionInfo: the header of job 11 cannot be fetched"));
    // Fetching headers and pruning the tree do not touch what is stored, so no store is asked for.
    EXPECT_EQ(store.stores, 0);
    // An entry without a header can still be removed like any other, and the removal is stored.
    state->RemoveBackupJob(11);
    EXPECT_EQ(store.stores, 1);
}

// Apart from HasBackupJob, which answers false, the calls tried here for a job that does not run
// end the program. Callers must therefore ask first or know that the job runs.
TEST(BackupState, MisuseIsFatal)
{
    static const vc::test::FatalCase cases[] = {
        {"a job added twice",
         [] {
             CBackupState state;
             // The first add is valid even though no session is set, as the read-back test shows,
             // so it is the second one with the same id that is fatal.
             state.AddBackupJob(5, StartedReport("/a"), nullptr, 1);
             state.AddBackupJob(5, StartedReport("/a"), nullptr, 1);
         },
         "CBackupState::AddBackupJob"},
        {"job id 0", [] { CBackupState().AddBackupJob(0, StartedReport("/a"), nullptr, 1); },
         "CBackupState::AddBackupJob"},
        {"removing a job that does not run", [] { CBackupState().RemoveBackupJob(5); },
         "CBackupState::RemoveBackupJob"},
        {"minutes of a job that does not run", [] { (void)CBackupState().GetElapsedMinutes(5); },
         "CBackupState::GetElapsedMinutes"},
        {"counting a job that does not run", [] { CBackupState().IncrementElapsedMinutes(5); },
         "CBackupState::IncrementElapsedMinutes"},
        {"the iterator of a job that does not run", [] { (void)CBackupState().GetBackupIteratorID(5); },
         "CBackupState::GetBackupIteratorID"},
        {"the report of a job that does not run", [] { (void)CBackupState().GetBackupReport(5); },
         "CBackupState::GetBackupReport"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
