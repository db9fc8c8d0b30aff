// One office serves a store at a time: a second is refused, naming the
// process that serves it, and the first goes on serving; the lock file is
// never followed through a link. While another process holds the store's
// write lock, the serving office answers "store busy" and keeps greeting and
// logging in new connections.
#include "office_store_fixtures.h"
#include "server/net/office_server.h"
#include "server/store/office_serving_lock.h"
#include "support/office_test_client.h"
#include "support/temp_dir.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace office_serving_lock_test {

namespace {

using vc::office::office_server;
using vc::office::office_store;
using vc::test::IsOk;
using vc::test::office_test_client;

constexpr const char* kAlice = "alice pass phrase";

class OfficeServingLock : public ::testing::Test
{
protected:
    OfficeServingLock()
    {
        std::unique_ptr<office_store> store;
        EXPECT_TRUE(IsOk(office_store::create(folder_, "office", store)));
        auto alice = vc::test::make_office_user(keys_.crypto, "alice", kAlice);
        EXPECT_TRUE(IsOk(store->add_user(*alice)));
    }

    vc::test::KeySession keys_;
    vc::test::TempDir temp_;
    const std::filesystem::path folder_ = temp_ / "office";
};

TEST_F(OfficeServingLock, ASecondOfficeOnTheStoreIsRefusedNamingTheFirstWhichKeepsServing)
{
    std::unique_ptr<office_server> first;
    ASSERT_TRUE(IsOk(office_server::start_on_folder(folder_, {}, first)));
    std::unique_ptr<office_server> second;
    const vc::Status refused = office_server::start_on_folder(folder_, {}, second);
    EXPECT_FALSE(refused) << "two offices serve one store";
    EXPECT_NE(refused.reason().find("served by process " + std::to_string(::getpid())), std::string::npos)
        << refused.reason();
    EXPECT_EQ(second, nullptr);
    std::unique_ptr<office_server> third;
    EXPECT_NE(office_server::start_on_folder(folder_, {}, third).reason().find(std::to_string(::getpid())),
              std::string::npos)
        << "a refused office leaves the holder named";

    office_test_client alice(first->port());
    EXPECT_TRUE(alice.handshake_and_login("office", "alice", kAlice)) << "the first office serves on";

    // A stopped office lets the next one serve.
    first->stop();
    EXPECT_TRUE(IsOk(office_server::start_on_folder(folder_, {}, second)));
}

// Only the store's owner can put anything there, yet a lock file that is
// not a plain file of its own is refused rather than written through.
TEST_F(OfficeServingLock, ALockFileThatIsNoPlainFileOfItsOwnIsRefusedAndLeftAlone)
{
    using maker = void (*)(const std::filesystem::path& target, const std::filesystem::path& lock_file);
    const std::pair<const char*, maker> cases[] = {
        {"symbolic link",
         [](const auto& target, const auto& lock) { std::filesystem::create_symlink(target, lock); }},
        {"hard link",
         [](const auto& target, const auto& lock) { std::filesystem::create_hard_link(target, lock); }},
        {"pipe", [](const auto&, const auto& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
        {"folder", [](const auto&, const auto& lock) { std::filesystem::create_directory(lock); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        const std::filesystem::path target = temp_ / "someone's file";
        const std::filesystem::path lock_file = folder_ / vc::office::office_serving_lock::kFileName;
        std::ofstream(target) << "kept";
        make(target, lock_file);
        std::unique_ptr<office_server> server;
        EXPECT_TRUE(vc::test::IsRefused(office_server::start_on_folder(folder_, {}, server)));
        std::ifstream in(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
        std::filesystem::remove(lock_file);
        std::filesystem::remove(target);
    }
}

// Before the change a write waited five seconds for the lock, holding up
// every connection, and was then refused as "database is locked".
TEST_F(OfficeServingLock, WhileAnotherProcessHoldsTheStoreAWriteIsRefusedAsBusyAndLoginsGoOn)
{
    std::unique_ptr<office_server> server;
    ASSERT_TRUE(IsOk(office_server::start_on_folder(folder_, {}, server)));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((folder_ / office_store::kStoreFileName).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    std::uint64_t timestamp = 0;
    const vc::Status write = server->store().next_timestamp(timestamp);
    office_test_client alice(server->port());
    const bool logged_in = alice.handshake_and_login("office", "alice", kAlice);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_FALSE(write) << "a write while another process held the store";
    EXPECT_NE(write.reason().find("store busy"), std::string::npos) << write.reason();
    EXPECT_TRUE(logged_in) << "greeted and logged in while the store was held";
    EXPECT_TRUE(IsOk(server->store().next_timestamp(timestamp))) << "served once the lock is gone";
}

// A serve that finds no finished store leaves nothing behind, and a lock file
// nobody holds (from a serve before this rule) does not make init find the
// folder "not empty".
TEST(OfficeServingLockLeftovers, ARefusedServeLeavesNothingThatBlocksTheNextInit)
{
    struct serve_case
    {
        const char* label;
        const char* stop_after; // null: an empty private folder
        bool start_again;
        bool unheld_lock_file;
    };
    const serve_case cases[] = {
        {"an empty private folder", nullptr, false, false},
        {"init killed after the folder", "the folder", false, false},
        {"init killed after the new store", "the new store", true, false},
        {"an unheld lock file in an empty folder", nullptr, false, true},
    };
    for (const serve_case& test : cases) {
        SCOPED_TRACE(test.label);
        vc::test::TempDir temp;
        const std::filesystem::path folder = temp / "store";
        std::unique_ptr<office_store> store;
        if (test.stop_after == nullptr) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        } else {
            office_store::create_options stop;
            stop.continue_after = [&](std::string_view step) { return step != test.stop_after; };
            ASSERT_FALSE(IsOk(office_store::create(folder, "office", store, stop)));
        }
        if (test.unheld_lock_file)
            std::ofstream(folder / vc::office::office_serving_lock::kFileName) << "4242\n";
        std::unique_ptr<office_server> server;
        EXPECT_FALSE(IsOk(office_server::start_on_folder(folder, {}, server)))
            << "no finished store to serve";
        office_store::create_options again;
        again.start_again = test.start_again;
        const vc::Status made = office_store::create(folder, "office", store, again);
        EXPECT_TRUE(IsOk(made)) << made.reason();
    }
}

} // namespace

} // namespace office_serving_lock_test
