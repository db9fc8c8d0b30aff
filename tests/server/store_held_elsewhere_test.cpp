// The office's store while another process holds its write lock (an
// add-user, an operator's database shell): a request that writes is refused
// with "store busy" before it writes anything, so that nothing of it is kept
// and the client's retry makes no duplicate; and the provisioning commands
// may write beside a serving office without breaking its timestamps.
#include "object_requests_fixture.h"
#include "support/temp_dir.h"

#include <sqlite3.h>

#include <string>

namespace store_held_elsewhere_test {

namespace {

using vc::office::office_store;
using vc::test::IsOk;
using vc::test::kAlicePassphrase;
using Self = vc::test::ObjectRequestsTest;
using session = vc::test::OfficeSessionTest::connection;
namespace permission = vc::share_permission;

// A second connection to the store's database, as another process opens it.
class other_connection
{
public:
    explicit other_connection(const std::filesystem::path& folder)
    {
        EXPECT_EQ(sqlite3_open((folder / office_store::kStoreFileName).c_str(), &db_), SQLITE_OK);
    }
    ~other_connection()
    {
        release();
        sqlite3_close(db_);
    }
    other_connection(const other_connection&) = delete;
    other_connection& operator=(const other_connection&) = delete;

    // Takes the write lock, as a writer's transaction does, until release().
    bool hold() { return sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }
    void release()
    {
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    std::int64_t count(const char* table)
    {
        const std::string sql = std::string("SELECT count(*) FROM ") + table;
        sqlite3_stmt* statement = nullptr;
        std::int64_t rows = -1;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

// The object-request sessions on a store in a folder, where another
// connection can lock it; the users as the in-memory fixture keyed them.
class StoreHeldElsewhere : public vc::test::ObjectRequestsTest
{
public:
    StoreHeldElsewhere()
    {
        std::unique_ptr<office_store> on_disk;
        EXPECT_TRUE(IsOk(office_store::create(folder_, "office", on_disk)));
        for (const char* name : {"alice", "bob", "dave"})
            EXPECT_TRUE(IsOk(on_disk->put_user(*stored(name))));
        store_ = std::move(on_disk);
        // As the server sets it from the office's settings.
        store_->set_busy_timeout(settings_.store_busy_timeout);
    }

    vc::test::TempDir temp_;
    const std::filesystem::path folder_ = temp_ / "office";
};

// A request of each kind that writes objects: its answer, success or the reason.
struct write_case
{
    const char* name;
    std::function<std::pair<bool, std::string>(StoreHeldElsewhere&, session&)> ask;
};

std::pair<bool, std::string> answer(const auto& response)
{
    if (response == nullptr)
        return {false, "no answer"};
    return {response->success, response->error_text};
}

class RefusedWhileHeld : public StoreHeldElsewhere, public ::testing::WithParamInterface<write_case>
{
};

// Before the change, the batch waited five seconds for the lock with every
// connection held up, then stored its writes one by one or not at all while
// the client was told only that the batch did not start.
TEST_P(RefusedWhileHeld, ARequestThatWritesIsRefusedAsStoreBusyAndKeepsNothing)
{
    connection alice = joined("alice", kAlicePassphrase);
    const std::uint64_t existing = stored_document(alice, vc::test::alice_manages_with(permission::kReader));
    ASSERT_NE(existing, 0u);
    other_connection other(folder_);
    const std::int64_t objects = other.count("objects");
    const std::int64_t data = other.count("private_data");
    const std::uint64_t newest = store_->newest_timestamp();

    ASSERT_TRUE(other.hold());
    const auto [refused_success, reason] = GetParam().ask(*this, alice);
    EXPECT_FALSE(refused_success);
    EXPECT_EQ(reason, "store busy");
    other.release();
    EXPECT_EQ(other.count("objects"), objects) << "nothing of a refused request is stored";
    EXPECT_EQ(other.count("private_data"), data);
    EXPECT_EQ(store_->newest_timestamp(), newest) << "no timestamp taken";

    // The client's retry once the lock is gone is served.
    const auto [retried, retry_reason] = GetParam().ask(*this, alice);
    EXPECT_TRUE(retried) << retry_reason;
}

INSTANTIATE_TEST_SUITE_P(
    EachWrite, RefusedWhileHeld,
    ::testing::Values(write_case{"Create",
                                 [](StoreHeldElsewhere& t, session& c) {
                                     std::vector<std::unique_ptr<vellumcrest_object>> objects;
                                     objects.push_back(t.new_document(
                                         "alice", vc::test::alice_manages_with(permission::kReader), "held"));
                                     return answer(t.create(c, std::move(objects)));
                                 }},
                      write_case{
                          "Lock",
                          [](StoreHeldElsewhere& t, session& c) {
                              std::vector<vc::office::object_change> changes;
                              EXPECT_TRUE(IsOk(t.store_->object_changes_after(0, "alice", 0, changes)));
                              const std::uint64_t id = changes.empty() ? 0 : changes.front().object_id;
                              return answer(t.modify_one(
                                  c, t.change_by("alice", id,
                                                 [](Self& s, vellumcrest_object& o, vellumcrest_user& u) {
                                                     o.action_lock(s.keys_.crypto, u);
                                                 })));
                          }}),
    [](const ::testing::TestParamInfo<write_case>& info) { return std::string(info.param.name); });

// add-user writes beside a serving office: the office's next write takes a
// timestamp above the new user's, and it knows the newest one a client may
// have seen, so that "changed after" keeps finding every change once.
TEST_F(StoreHeldElsewhere, TimestampsKeepRisingWhenAnotherProcessWritesTheStore)
{
    std::unique_ptr<office_store> provisioning;
    ASSERT_TRUE(IsOk(office_store::open(folder_, provisioning)));
    auto erin = vc::test::make_office_user(keys_.crypto, "erin");
    ASSERT_TRUE(IsOk(provisioning->add_user(*erin)));
    const auto added = static_cast<std::uint64_t>(erin->get_timestamp());

    EXPECT_GE(store_->newest_timestamp(), added);
    std::uint64_t next = 0;
    ASSERT_TRUE(IsOk(store_->next_timestamp(next)));
    EXPECT_GT(next, added);
    connection alice = joined("alice", kAlicePassphrase);
    const std::uint64_t id = stored_document(alice, vc::test::alice_manages_with(permission::kReader));
    std::unique_ptr<vellumcrest_object> object;
    ASSERT_TRUE(IsOk(store_->find_object(id, object)));
    ASSERT_NE(object, nullptr);
    EXPECT_GT(object->get_timestamp(), next);
}

} // namespace

} // namespace store_held_elsewhere_test
