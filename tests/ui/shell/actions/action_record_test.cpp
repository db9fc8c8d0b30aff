// The Action record: its initial state, what it releases, how it moves, the
// setters' appending, and the names of the request types.
#include "action_pump_bench.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_types.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdio>
#include <fcntl.h>

namespace {

using vc::test::ActionPumpBench;

// Reads the process's own descriptor directory, so it needs Linux. A descriptor opened for the
// listing may be counted as well, so only differences between two calls mean anything.
int OpenDescriptorCount()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Shared by the tests for new, reset and moved-from records, which must all look the same.
void ExpectInitialState(const Action& action)
{
    // All bits set means the record was never sent; a refused request must leave this value in
    // place.
    EXPECT_EQ(action.request_id, 0xFFFFFFFFu);
    EXPECT_EQ(action.object_kind, 0);
    // Zero is a real request type, so an unset type has to be -1.
    EXPECT_EQ(action.type, -1);
    EXPECT_EQ(action.owner_id, 0u);
    EXPECT_EQ(action.version_argument, 1u);
    EXPECT_EQ(action.area_value, -1);
    EXPECT_TRUE(action.start_text.isEmpty());
    EXPECT_TRUE(action.object_ids.empty());
    EXPECT_TRUE(action.follow_ups.empty());
    EXPECT_TRUE(action.open_handles.empty());
    EXPECT_EQ(action.user_options, nullptr);
    EXPECT_EQ(action.source_stream, nullptr);
    EXPECT_FALSE(action.force_busy);
    EXPECT_EQ(action.recovery_passphrase.GetLength(), 0);
    EXPECT_EQ(action.copy_job_id, 0);
}

// A chain of three records, each holding one open descriptor.
std::unique_ptr<Action> ChainWithDescriptors()
{
    auto root = std::make_unique<Action>();
    Action* level = root.get();
    for (int depth = 0; depth < 3; ++depth) {
        // The record takes over the descriptor and closes it when it is destroyed or reset.
        level->open_handles.push_back(::open("/dev/null", O_RDONLY));
        level->type = 35 + depth;
        if (depth < 2) {
            level->follow_ups.push_back(std::make_unique<Action>());
            // The pointer stays good because the new record lives on the heap and is owned by the
            // one above it.
            level = level->follow_ups.back().get();
        }
    }
    root->recovery_passphrase.Set("recovery words");
    return root;
}

TEST(ActionRecord, StartsAndResetsToTheInitialState)
{
    Action action;
    ExpectInitialState(action);

    // Fills several fields at once, so Reset has to clear more than the few set by hand below.
    action.SetDownloadVersions(4, 1, 77, true);
    action.request_id = 12;
    action.recovery_passphrase.Set("secret");
    action.user_options = std::make_unique<COptions>();
    action.Reset();
    ExpectInitialState(action);
}

// Destroying the root must reach all three levels, since each follow-up is owned by the record
// above it. The count rises by 3 and falls back by 3.
TEST(ActionRecord, DestructionReleasesFollowUpsAndDescriptors)
{
    const int before = OpenDescriptorCount();
    auto chain = ChainWithDescriptors();
    EXPECT_EQ(OpenDescriptorCount(), before + 3);
    chain.reset();
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// A move must leave the source without descriptors. If it kept copies, destroying it would close
// numbers the new owner still uses, or that have since been given to another file.
TEST(ActionRecord, MovingLeavesTheSourceEmptyAndClosesEachDescriptorOnce)
{
    const int before = OpenDescriptorCount();
    auto chain = ChainWithDescriptors();
    Action moved(std::move(*chain));
    // The pointer still owns the moved-from record, which stays valid to read and must equal a new
    // one.
    ExpectInitialState(*chain);
    EXPECT_EQ(moved.follow_ups.size(), 1u);
    // The passphrase set on the chain, "recovery words", has 14 characters.
    EXPECT_EQ(moved.recovery_passphrase.GetLength(), 14);
    chain.reset();
    // The empty source is gone and all three descriptors must still be open, now owned by moved.
    EXPECT_EQ(OpenDescriptorCount(), before + 3);

    Action assigned;
    assigned = std::move(moved);
    ExpectInitialState(moved);
    assigned.Reset();
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// The version setter takes one object per call and appends it, keeping ids and stamps at the same
// index: 10 with 100, 11 with 101. The lock setter takes a whole list in one call.
TEST(ActionRecord, SettersAppendSinglesAndCopyArrays)
{
    Action version;
    version.SetCreateVersion(3, 1, 10, 100, 2, 5, nullptr, nullptr, true);
    version.SetCreateVersion(3, 1, 11, 101, 2, 5, nullptr, nullptr, true);
    EXPECT_EQ(version.object_ids, (std::vector<std::int64_t>{10, 11}));
    EXPECT_EQ(version.timestamps, (std::vector<std::uint64_t>{100, 101}));
    EXPECT_EQ(version.type, 16);
    EXPECT_TRUE(version.version_pending);

    Action lock;
    lock.start_text = QStringLiteral("Locking...");
    lock.SetLock(9, 1, {1, 2, 3});
    EXPECT_EQ(lock.object_ids.size(), 3u);
    EXPECT_EQ(lock.owner_id, 9u);
    EXPECT_EQ(lock.start_text, QStringLiteral("Locking...")); // fields the setter does not name stay

    Action recovery;
    recovery.SetRecoveryMaterialForDisclosure(5, QStringLiteral("bob"), 42);
    EXPECT_EQ(recovery.type, 28);
    EXPECT_EQ(recovery.object_kind, 0);
    EXPECT_EQ(recovery.recovery_value, 42);
}

// Ids of 64 bits are kept as two signed 32-bit halves. When they are joined again the low half
// must not be sign-extended, and the counters of one id must not overlap those of another.
TEST(ActionRecord, CounterIdsKeepAllSixtyFourBitsAndStayApart)
{
    // Ids above 32 bits and with the low word's sign bit set must survive
    // the split into two signed counters.
    const std::int64_t file_iterator = (std::int64_t{7} << 32) | 0x80000001;
    const std::int64_t download_iterator = std::int64_t{0x7FFFFFFF} << 32;
    // The low half alone reads as -1 when signed, so a careless join would return -1 instead of
    // 4294967295.
    const std::int64_t backup_job = 0xFFFFFFFF;

    Action action;
    action.SetFileIteratorID(file_iterator);
    action.SetDownloadIteratorID(download_iterator);
    // Set between the ids, so a total that shared a counter with one of them would show up below.
    action.SetDownloadTotal(2000);
    action.SetBackupJobID(backup_job);
    EXPECT_EQ(action.GetFileIteratorID(), file_iterator);
    EXPECT_EQ(action.GetDownloadIteratorID(), download_iterator);
    EXPECT_EQ(action.GetDownloadTotal(), 2000);
    EXPECT_EQ(action.GetBackupJobID(), backup_job);

    Action moved(std::move(action));
    EXPECT_EQ(moved.GetDownloadIteratorID(), download_iterator);
    // The moved-from record must have its counters back at zero, not just its lists emptied.
    EXPECT_EQ(action.GetBackupJobID(), 0);
}

// Types 26, 27 and 28 are different requests that share one name, so a prompt built from the name
// does not tell them apart.
TEST(ActionRecord, RequestNames)
{
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "Modify current user info"},
        {2, "Modify current user options"},
        {4, "Modify current user info and office options"},
        {12, "Modify metadata"},
        {18, "Modify roll back version"},
        {24, "Send chat message/state"},
        {26, "Get user key recovery material"},
        {27, "Get user key recovery material"},
        {28, "Get user key recovery material"},
        {30, "Disclose account recovery split"},
    };
    for (const auto& [type, name] : cases)
        EXPECT_STREQ(vc::shell::ActionTypeToName(type), name) << type;
}

TEST(ActionRecordDeathTest, NamesOutsideTheRequestTypesAreFatal)
{
    const auto to_stderr = [](const char* text) { std::fputs(text, stderr); };
    // One below the first request type, one above the last, and a number the pump knows as a step
    // of its own but that is not a request.
    for (const int type : {-1, 31, 62})
        EXPECT_DEATH_IF_SUPPORTED(
            {
                SetFatalReportHook(to_stderr);
                vc::shell::ActionTypeToName(type);
            },
            "CCentralInterface::ActionTypeToName");
}

// MakeRequest is called directly here, without the queue. On refusal it returns false and leaves
// the record with the caller, its id still the unsent value.
TEST(ActionRecord, NeverSentRecordKeepsItsUnsentRequestId)
{
    ActionPumpBench bench;
    bench.harness.engine.script.refused_requests = {"request_lock_objects"};
    bench.harness.prompter.Answer(PromptAnswer::Ok);
    std::unique_ptr<Action> lock = ActionPumpBench::Record(10, 0, {5});
    EXPECT_FALSE(bench.pump.MakeRequest(lock));
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->request_id, 0xFFFFFFFFu);
}

// Sending an upload passes the stream from the record to the engine. The record stays in the slot
// without it, so the end of the record cannot destroy a stream the engine is still reading.
TEST(ActionRecord, SentUploadLeavesItsStreamToTheEngine)
{
    ActionPumpBench bench;
    // Static, so that the bytes outlive the bench, which is declared first and therefore destroyed
    // after the other locals.
    static const std::uint8_t kBytes[] = {1, 2, 3, 4};
    auto upload = std::make_unique<Action>();
    upload->SetUploadVersion(0, 1, 8, 2, false,
                             std::make_unique<MemoryConstructorInputStream>(16, 0, 0, 0, nullptr, kBytes, 4),
                             QStringLiteral("/tmp/x"), false, true, true, false);
    ASSERT_TRUE(bench.pump.EnqueueAction(std::move(upload), true));
    bench.pump.PumpActionsMessageHandler();

    const Action* in_flight = bench.pump.Queue().CurrentAction();
    ASSERT_NE(in_flight, nullptr);
    EXPECT_EQ(in_flight->source_stream, nullptr);
    // Checked before the lookup below, because the index operator would add an empty entry for a
    // missing id and spoil the final count.
    ASSERT_EQ(bench.harness.engine.uploads().count(static_cast<std::int32_t>(in_flight->request_id)), 1u);
    EXPECT_NE(bench.harness.engine.uploads()[static_cast<std::int32_t>(in_flight->request_id)], nullptr);
    bench.Answer(); // destroying the record leaves the engine's stream alone
    EXPECT_EQ(bench.harness.engine.uploads().size(), 1u);
}

} // namespace
