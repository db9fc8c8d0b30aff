// A record read back in the transaction that wrote it: a persistent state
// (read from the data file, never cached), an object whose cache slot went
// to 64 others written since, and a server batch that names one object
// twice with 64 others between. Each read answers with what the transaction
// wrote, or refuses; none ends the process.
#include "database_test_support.h"
#include "merge_test_support.h"

#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace vc::test::review_transaction_reads {
namespace {

constexpr int kMoreThanACacheHolds = 65;

void write_object(vellumcrest_database& database, std::uint64_t id, std::uint64_t timestamp)
{
    vellumcrest_object object;
    object.set_object_id(id);
    object.set_timestamp(timestamp);
    object.unique_id().reset();
    database.write_object(object);
}

TEST(ReviewTransactionReadsDeathTest, APersistentStateWrittenInTheTransactionReadsBack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DatabaseFolder folder;
            vellumcrest_database database;
            if (!database.open_database(folder.base(), kType, kOffice, kUser, false))
                std::_Exit(2);
            database.begin_transaction();
            vellumcrest_persistent_state state;
            state.set_state_id(4);
            state.set_stream_size(77);
            database.write_persistent_state(state);
            const auto read = database.fetch_persistent_state(4);
            database.commit_transaction();
            std::_Exit(read == nullptr || read->get_stream_size() == 77 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "")
        << "fetching a persistent state the open transaction wrote ends the process";
}

TEST(ReviewTransactionReadsDeathTest, AnObjectWrittenInTheTransactionReadsBackAfterItsCacheLetItGo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DatabaseFolder folder;
            vellumcrest_database database;
            if (!database.open_database(folder.base(), kType, kOffice, kUser, false))
                std::_Exit(2);
            database.begin_transaction();
            write_object(database, 11, 500);
            for (int other = 0; other < kMoreThanACacheHolds; ++other)
                write_object(database, 100 + static_cast<std::uint64_t>(other), 7);
            const auto read = database.fetch_object(11);
            database.commit_transaction();
            std::_Exit(!read || read->get_timestamp() == 500 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "")
        << "fetching an object the open transaction wrote, once 64 others took the cache, ends the process";
}

// A batch as an office may send it: object 41's creation, 64 other new
// objects, then object 41 again. The merge runs in one transaction.
TEST(ReviewTransactionReadsDeathTest, ABatchNamingAnObjectTwiceAroundSixtyFourOthersMerges)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ActionUsers users;
            MergeDatabase database{users};
            std::int64_t clock = 10000;
            ServedObject twice(users, 41, clock);
            object_list objects;
            objects.push_back(twice.create("twice"));
            for (int other = 0; other < kMoreThanACacheHolds; ++other) {
                ServedObject served(users, 100 + static_cast<std::uint64_t>(other), clock);
                objects.push_back(served.create("other " + std::to_string(other)));
            }
            std::unique_ptr<vellumcrest_object> again = objects.front()->clone();
            again->set_object_id(objects.front()->get_object_id());
            again->set_timestamp(objects.front()->get_timestamp());
            objects.push_back(std::move(again));
            auto request = database.request(objects);
            request.skip_signature_check = true;
            vellumcrest_object_merge_outcome outcome;
            const vc::Status status = database->merge_local_objects(request, outcome);
            std::_Exit(status.is_ok() || !status.reason().empty() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "")
        << "a batch naming one object twice, 64 others between, ends the process";
}

} // namespace
} // namespace vc::test::review_transaction_reads
