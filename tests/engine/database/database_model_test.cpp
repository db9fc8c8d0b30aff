// Random writes, removes, commits, aborts, compactions, clean and unclean
// reopens, checked after every step against a map of what was committed.
// After each clean reopen the saved index must be adopted and hold the same
// entries as one rebuilt from the records.
#include "database_test_support.h"

#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "support/fault_file_system.h"
#include "support/status_assertions.h"
#include "support/test_crypto_session.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using vc::test::IsOk;
using vc::test::kOffice;
using vc::test::kType;
using vc::test::kUser;

// Holds what the test can tell from outside. The timestamps are step numbers, so an entry shows
// not just that a record exists but which step's write it came from.
struct Model
{
    std::map<std::uint64_t, std::uint64_t> objects; // id -> timestamp
    std::map<std::string, std::int64_t> users;      // name -> timestamp
    bool operator==(const Model&) const = default;
};

// Goes from the index to the records, so an index entry whose object cannot be fetched fails here,
// and again in the comparison with the model, where the object is then absent.
Model read_back(vellumcrest_database& database)
{
    Model found;
    for (const auto& [id, entry] : database.index().objects()) {
        const auto object = database.fetch_object(id);
        EXPECT_TRUE(object) << "object " << id << " in the index does not read";
        if (object)
            found.objects[id] = object->get_timestamp();
    }
    for (const auto& [name, number] : database.index().users())
        found.users[name] = database.fetch_user(name)->get_timestamp();
    return found;
}

// Builds a second index from the stored records and leaves the database's own untouched. The
// ASSERT ends just this helper, not the test that called it.
void expect_index_matches_records(vellumcrest_database& database, const std::string& context)
{
    vellumcrest_database_index rebuilt;
    ASSERT_TRUE(IsOk(database.build_fresh_index(rebuilt))) << context;
    EXPECT_TRUE(rebuilt.same_entries(database.index())) << context;
}

TEST(DatabaseModel, RandomTransactionsAndReopensKeepWhatWasCommitted)
{
    vc::test::CryptoSession session;
    // Object id n may be given unique_ids[n - 1] and no other, so a match found later points to
    // one possible object.
    std::vector<vellumcrest_object_unique_id> unique_ids(4);
    for (std::size_t i = 0; i < unique_ids.size(); ++i)
        unique_ids[i].calculate(0, session.crypto(), {"model", std::to_string(i)});

    vc::test::DatabaseFolder folder;
    // Flushes would make the run slow and prove nothing here (the crash
    // sweep covers durability).
    vc::test::UnflushedFileSystem fs;
    auto database = std::make_unique<vellumcrest_database>(fs);
    ASSERT_TRUE(IsOk(database->open_database(folder.base(), kType, kOffice, kUser, false)));
    // The fixed seed repeats the same steps on each run with one standard library, so a failure
    // named by its step can be run again.
    std::mt19937 random(20261212);
    // The draw is 0 to 99, so chance(8) holds for 0 to 7, which is 8 in 100. pick(n) gives 0 to n
    // - 1.
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const std::vector<std::string> names = {"ann", "Ann", "bo", "cy", "dee"};
    Model committed;
    int reopened = 0;
    int compactions = 0;

    for (int step = 0; step < 300; ++step) {
        const std::string context = "step " + std::to_string(step);
        // Reopening comes between transactions, when nothing is pending, so both ways of leaving
        // must bring back exactly the committed state.
        if (chance(8)) {
            // Clean: the saved index comes back. Unclean: it is rebuilt.
            const bool clean = chance(70);
            if (clean)
                database->close();
            else
                database->abandon();
            // make_unique builds the new database before the assignment destroys the old one, so
            // the old one must have been closed or abandoned by now.
            database = std::make_unique<vellumcrest_database>(fs);
            ASSERT_TRUE(IsOk(database->open_database(folder.base(), kType, kOffice, kUser, false)))
                << context;
            EXPECT_EQ(database->adopted_saved_index(), clean) << context;
            expect_index_matches_records(*database, context);
            ++reopened;
        }
        // Some commits compact: a little free space is enough.
        const bool compact = chance(15);
        // The defaults are put back in the other case, as low thresholds would otherwise stay in
        // force for the steps that follow.
        database->datastore().set_compaction_thresholds(
            compact ? vellumcrest_datastore::compaction_thresholds{1, 1}
                    : vellumcrest_datastore::compaction_thresholds{});
        // Changes go into a copy that replaces the committed model at a commit and is dropped at
        // an abort.
        Model pending = committed;
        database->begin_transaction();
        for (int change = 1 + pick(4); change > 0; --change) {
            // With just 30 ids over 300 steps, writes often hit an existing object and removes
            // often find one.
            const std::uint64_t id = 1 + static_cast<std::uint64_t>(pick(30));
            if (chance(60)) {
                vellumcrest_object object;
                object.set_object_id(id);
                object.set_timestamp(static_cast<std::uint64_t>(step));
                object.set_object_type(static_cast<std::uint32_t>(pick(3)));
                // The ids 1 to 4 get their unique id about half the time; otherwise it is null. A
                // rewrite can therefore take away an approximation that an earlier write had
                // indexed.
                if (id <= unique_ids.size() && chance(50))
                    object.unique_id().assign(unique_ids[id - 1]);
                else
                    object.unique_id().reset();
                database->write_object(object);
                pending.objects[id] = static_cast<std::uint64_t>(step);
            } else if (chance(60)) {
                // The id may not exist. Removing it is then allowed and changes nothing, just like
                // the erase on the model.
                database->remove_object(id);
                pending.objects.erase(id);
            } else {
                auto user = vc::test::make_user(names[static_cast<std::size_t>(pick(5))]);
                user->set_timestamp(step);
                database->write_user(*user);
                pending.users[user->get_username()] = step;
            }
        }
        if (chance(25)) {
            database->abort_transaction();
        } else {
            // Read before the commit, because a changed number of the global values record is the
            // sign that the commit compacted the store and gave its records new numbers.
            const std::uint32_t before = database->index().global_values_record();
            database->write_last_known_object_timestamp(static_cast<std::uint64_t>(step));
            database->commit_transaction();
            committed = pending;
            if (compact && before != database->index().global_values_record())
                ++compactions;
        }
        ASSERT_EQ(read_back(*database), committed) << context;
        for (std::size_t i = 0; i < unique_ids.size(); ++i) {
            const auto found = committed.objects.find(i + 1);
            const std::uint64_t match = database->fetch_matching_object_unique_id(unique_ids[i]);
            // No match is accepted even when the object exists, since its last write may have left
            // the unique id null. A match must be the owner of that unique id and must be
            // committed, so one left over from an abort or a remove fails.
            EXPECT_TRUE(match == 0 || (match == i + 1 && found != committed.objects.end())) << context;
        }
    }
    database->close();
    database = std::make_unique<vellumcrest_database>(fs);
    ASSERT_TRUE(IsOk(database->open_database(folder.base(), kType, kOffice, kUser, false)));
    EXPECT_EQ(read_back(*database), committed);
    expect_index_matches_records(*database, "end");
    // Guards against a run that proves little: at 8 in 100 about 24 reopens are expected, and at
    // least one commit must have compacted.
    EXPECT_GT(reopened, 10);
    EXPECT_GT(compactions, 0);
}

} // namespace
