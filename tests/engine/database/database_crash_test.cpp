// Crash safety of the database: every file operation of a create, and of a
// transaction that compacts and closes, is made to stop the process or to
// lose power, one at a time. The database must open again afterwards with
// the state before or after the transaction; a create that never finished
// leaves a folder that opens, or one that a new create takes over.
#include "database_test_support.h"

#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "support/fault_file_system.h"
#include "support/status_assertions.h"
#include "support/temp_dir.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

namespace {

using vc::test::FaultAction;
using vc::test::IsOk;
using vc::test::kOffice;
using vc::test::kType;
using vc::test::kUser;
using Files = std::map<std::string, std::string>;

// Object ids with their timestamps and the user names: what a database holds.
struct Contents
{
    // Keyed and sorted by id, so two databases compare equal whatever order their indexes list the
    // objects in.
    std::map<std::uint64_t, std::uint64_t> objects;
    // Compared as a vector, so the order in which the names are fetched counts too.
    std::vector<std::string> users;
    bool operator==(const Contents&) const = default;
};

// Goes through the index for the ids but takes each timestamp from the fetched object, so the
// comparison covers the stored objects and not just the index.
Contents contents_of(vellumcrest_database& database)
{
    Contents found;
    for (const auto& [id, entry] : database.index().objects())
        found.objects[id] = database.fetch_object(id)->get_timestamp();
    database.fetch_usernames(found.users);
    return found;
}

// The streams do not create folders, so the datastreams folder has to exist before the files are
// written. The names are relative to the folder.
void restore(const std::filesystem::path& folder, const Files& files)
{
    std::filesystem::create_directories(folder / vellumcrest_database::kDatastreamsFolder);
    for (const auto& [name, bytes] : files)
        std::ofstream(folder / name, std::ios::binary) << bytes;
}

class DatabaseCrashSweep : public ::testing::TestWithParam<FaultAction>
{
protected:
    // Runs the step on a database over a file system that fails at n; a
    // stop or power loss ends the database as a stopped process would.
    template <typename Step> static void run_failing(vc::test::FaultFileSystem& fs, Step step)
    {
        // Only the two simulated endings are caught. Another exception, such as the runtime_error
        // a step throws when a call reports failure, leaves this method and fails the test.
        auto database = std::make_unique<vellumcrest_database>(fs);
        try {
            step(*database);
            // Closing inside the try puts its file operations into the sweep as well.
            database->close();
        } catch (const vc::test::SimulatedStop&) {
            database->abandon();
        } catch (const vc::test::SimulatedCrash&) {
            database->abandon();
        }
    }
};

TEST_P(DatabaseCrashSweep, ACreateThatStopsLeavesAFolderThatOpensOrIsCreatedAgain)
{
    int opened = 0;
    int refused = 0;
    // Each pass starts from a new folder and moves the fault one operation further. The sweep ends
    // with the first pass whose fault is never reached: if a create took 40 operations, passes 1
    // to 40 would be cut and pass 41 would run to its end and break.
    for (std::uint64_t n = 1;; ++n) {
        const std::string context = "fault at " + std::to_string(n);
        vc::test::TempDir base;
        const auto folder = base.path() / kUser / kOffice;
        std::filesystem::create_directories(folder);
        vc::test::FaultFileSystem fs(folder);
        fs.fail_at(n, vc::test::kOpAll, GetParam());
        run_failing(fs, [&](vellumcrest_database& database) {
            if (vc::Status created = database.create_database(base.path().string(), kType, kOffice, kUser);
                !created)
                throw std::runtime_error(created.reason());
        });
        // This second database is built without the faulty file system, so it meets what the cut
        // create left behind with no further fault.
        vellumcrest_database database;
        const vc::Status status = database.open_database(base.path().string(), kType, kOffice, kUser, false);
        if (status) {
            ++opened;
            EXPECT_EQ(database.index().global_values_record(), 2u) << context;
            EXPECT_EQ(database.fetch_username(), kUser) << context;
        } else {
            // A refusal is acceptable only with a reason, and only if a new create in the same
            // folder succeeds.
            ++refused;
            EXPECT_FALSE(status.reason().empty()) << context;
            EXPECT_TRUE(IsOk(database.create_database(base.path().string(), kType, kOffice, kUser)))
                << context;
        }
        // Without a cut the create ran to its end, so here a refusal to open is an error.
        if (!fs.triggered()) {
            EXPECT_TRUE(status) << context;
            break;
        }
        ASSERT_LT(n, 300u) << "create never ends";
    }
    // The last, uncut pass adds one to opened, so more than 1 means that at least one cut create
    // also left a folder that opens.
    EXPECT_GT(opened, 1);
    EXPECT_GT(refused, 1);
}

TEST_P(DatabaseCrashSweep, ATransactionThatStopsLeavesTheStateBeforeOrAfter)
{
    vc::test::DatabaseFolder source;
    Contents before;
    Contents after;
    {
        // The inner scope destroys this database before the snapshot is taken, so the files are
        // read with no database open on them.
        vellumcrest_database database;
        ASSERT_TRUE(IsOk(database.open_database(source.base(), kType, kOffice, kUser, false)));
        database.begin_transaction();
        for (std::uint64_t id = 1; id <= 6; ++id) {
            vellumcrest_object object;
            object.set_object_id(id);
            object.set_timestamp(id);
            object.unique_id().reset();
            database.write_object(object);
        }
        auto user = vc::test::make_user("bob");
        database.write_user(*user);
        database.commit_transaction();
        before = contents_of(database);
    }
    Files files;
    for (const auto& [name, bytes] : vc::test::tree_snapshot(source.folder()))
        files[name] = bytes;
    auto transaction = [](vellumcrest_database& database) {
        // Thresholds this low let a transaction that removes only two objects reach compaction.
        // They are set before the transaction begins.
        database.datastore().set_compaction_thresholds({1, 1});
        database.begin_transaction();
        for (std::uint64_t id : {2u, 4u})
            database.remove_object(id);
        vellumcrest_object object;
        object.set_object_id(9);
        object.set_timestamp(9);
        object.unique_id().reset();
        database.write_object(object);
        // Object 1 already exists, so this write replaces it, while the write of object 9 adds a
        // new one.
        object.set_object_id(1);
        object.set_timestamp(10);
        database.write_object(object);
        auto user = vc::test::make_user("carol");
        database.write_user(*user);
        database.write_last_known_object_timestamp(10);
        database.commit_transaction();
    };
    // The expected result is worked out by hand, not read from a database. Objects 1 to 6 lose 2
    // and 4, gain 9, and 1 moves to timestamp 10, which leaves 1:10, 3:3, 5:5, 6:6 and 9:9.
    after = before;
    after.objects.erase(2);
    after.objects.erase(4);
    after.objects[9] = 9;
    after.objects[1] = 10;
    after.users = {"bob", "carol"};

    int befores = 0;
    int afters = 0;
    for (std::uint64_t n = 1;; ++n) {
        const std::string context = "fault at " + std::to_string(n);
        vc::test::TempDir base;
        const auto folder = base.path() / kUser / kOffice;
        // Every pass needs the same untouched starting files, since the previous one changed its
        // own copy.
        restore(folder, files);
        vc::test::FaultFileSystem fs(folder);
        fs.fail_at(n, vc::test::kOpAll, GetParam());
        // The fault is armed before the open, so the first values of n cut the opening itself and
        // must leave the earlier state.
        run_failing(fs, [&](vellumcrest_database& database) {
            if (vc::Status opened =
                    database.open_database(base.path().string(), kType, kOffice, kUser, false);
                !opened)
                throw std::runtime_error(opened.reason());
            transaction(database);
        });
        vellumcrest_database database;
        // Unlike after a cut create, the folder must open at every fault point.
        ASSERT_TRUE(IsOk(database.open_database(base.path().string(), kType, kOffice, kUser, false)))
            << context;
        const Contents found = contents_of(database);
        EXPECT_TRUE(found == before || found == after) << context;
        (found == before ? befores : afters)++;
        if (!fs.triggered()) {
            EXPECT_EQ(found, after) << context;
            break;
        }
        ASSERT_LT(n, 500u) << "the transaction never ends";
    }
    // Both counts must pass 3, which shows that the sweep cut on either side of the point where
    // the transaction takes effect.
    EXPECT_GT(befores, 3);
    EXPECT_GT(afters, 3);
}

// A database made in folders that do not exist yet, up to the base folder:
// once the create is reported, a power loss at any later point keeps it with
// every commit that returned.
TEST(DatabaseCreatePowerLoss, ACreatedDatabaseSurvivesAPowerLossAtAnyLaterPoint)
{
    constexpr std::uint64_t kCommits = 3;
    for (const FaultAction action : {FaultAction::crash, FaultAction::crash_after_writeback}) {
        int cuts = 0;
        // n = 0 loses power right after the create; n > 0 at the n-th file
        // operation of the commits that follow.
        for (std::uint64_t n = 0;; ++n) {
            const std::string context =
                std::string(action == FaultAction::crash ? "crash" : "crash after write-back") +
                ", fault at " + std::to_string(n);
            vc::test::TempDir root;
            const std::string base = (root.path() / "profile" / "data").string();
            // Rooted above the base folder, so the new parent folders are inside the part that can
            // lose power.
            vc::test::FaultFileSystem fs(root.path());
            std::uint64_t acknowledged = 0;
            {
                auto database = std::make_unique<vellumcrest_database>(fs);
                ASSERT_TRUE(IsOk(database->create_database(base, kType, kOffice, kUser))) << context;
                if (n > 0)
                    fs.fail_at(n, vc::test::kOpAll, action);
                try {
                    for (std::uint64_t id = 1; n > 0 && id <= kCommits; ++id) {
                        vellumcrest_object object;
                        object.set_object_id(id);
                        object.set_timestamp(id);
                        object.unique_id().reset();
                        database->begin_transaction();
                        database->write_object(object);
                        database->commit_transaction();
                        // Raised only after the commit has returned. A cut during commit 3 leaves
                        // 2 here, so objects 1 and 2 must be found, while object 3 may be there or
                        // not.
                        acknowledged = id;
                    }
                    // Abandoned and not closed, so that no orderly shutdown helps the commits to
                    // survive.
                    database->abandon();
                } catch (const vc::test::SimulatedCrash&) {
                    database->abandon();
                }
            }
            const bool triggered = fs.triggered();
            // With n = 0, or with n past the last operation, no fault fired, so the power loss is
            // made by hand, after a write-back if the action calls for one.
            if (!triggered) {
                if (action == FaultAction::crash_after_writeback)
                    fs.write_back_file_data();
                fs.power_loss();
            }
            ++cuts;
            vellumcrest_database database;
            ASSERT_TRUE(IsOk(database.open_database(base, kType, kOffice, kUser, false))) << context;
            const Contents found = contents_of(database);
            for (std::uint64_t id = 1; id <= acknowledged; ++id)
                EXPECT_EQ(found.objects.count(id), 1u) << context << ", commit " << id;
            // The pass with n = 0 never triggers a fault either, so it must not be taken for the
            // end of the sweep.
            if (n > 0 && !triggered) {
                EXPECT_EQ(acknowledged, kCommits) << context;
                break;
            }
            ASSERT_LT(n, 500u) << "the commits never end";
        }
        EXPECT_GT(cuts, 10);
    }
}

// Each of the two sweeps runs once per action, which makes six tests.
INSTANTIATE_TEST_SUITE_P(StopOrPowerLoss, DatabaseCrashSweep,
                         ::testing::Values(FaultAction::stop, FaultAction::crash,
                                           FaultAction::crash_after_writeback));

} // namespace
