// Opening and creating store folders: 0700, a clear refusal for what is not
// an office store, and what survives a reopen or a killed writer.
#include "office_store_fixtures.h"
#include "support/temp_dir.h"

#include <sqlite3.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>

namespace {

using vc::office::office_store;
using vc::test::IsOk;
using vc::test::IsRefused;

// The mask drops the file type but keeps the setuid, setgid and sticky bits beside the
// permissions, so a comparison with 0700 also fails when one of those is set. If stat fails, info
// is still all zeros and the result is 0.
unsigned folder_mode(const std::filesystem::path& folder)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(folder.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// True only for a failed status whose reason contains the given part. A part is enough because the
// rest of a reason can hold text that differs from run to run, such as a temporary path.
bool refused_with(const vc::Status& status, const std::string& part)
{
    return !status && status.reason().find(part) != std::string::npos;
}

TEST(StoreOpenTest, CreateMakesAPrivateFolderAndReopenKeepsTheOffice)
{
    vc::test::TempDir temp;
    // Neither "nested" nor "store" exists yet, so create has to make the parent folder as well.
    const auto folder = temp / "nested" / "store";
    std::uint64_t magic = 0;
    {
        // The store lives in an inner scope so that it is closed before the same folder is opened
        // again below.
        std::unique_ptr<office_store> store;
        ASSERT_TRUE(IsOk(office_store::create(folder, "Head Office", store)));
        EXPECT_EQ(store->office_name(), "head office");
        magic = store->magic_number();
        // Takes timestamp 1, which the reopened store must still report as its newest.
        std::uint64_t stamp = 0;
        ASSERT_TRUE(IsOk(store->next_timestamp(stamp)));
        vc::office::office_settings settings;
        settings.keep_alive_seconds = 12;
        settings.latest_client_comment = "try the new one";
        ASSERT_TRUE(IsOk(store->set_settings(settings)));
        // Each bad copy differs from the accepted settings in one value, so the refusal can only
        // come from that value. The reopened store shows keep-alive 12 and level 2, so a refused
        // call leaves the stored settings as they were.
        vc::office::office_settings bad = settings;
        bad.transport_security_level = 3;
        EXPECT_TRUE(IsRefused(store->set_settings(bad),
                              "office_store::set_settings: transport level 3 is not 0, 1 or 2"));
        bad = settings;
        bad.keep_alive_seconds = 0;
        EXPECT_TRUE(IsRefused(store->set_settings(bad)));
    }
    EXPECT_EQ(folder_mode(folder), 0700u);
    std::unique_ptr<office_store> store;
    ASSERT_TRUE(IsOk(office_store::open(folder, store)));
    EXPECT_EQ(store->office_name(), "head office");
    EXPECT_EQ(store->magic_number(), magic);
    EXPECT_EQ(store->newest_timestamp(), 1u);
    EXPECT_EQ(store->settings().keep_alive_seconds, 12);
    EXPECT_EQ(store->settings().latest_client_comment, "try the new one");
    // The test never assigns this value or the two after it. They are the defaults of
    // office_settings and must come through the save and reopen unchanged.
    EXPECT_EQ(store->settings().transport_security_level, 2);
    EXPECT_EQ(store->settings().minimum_client_version, 0x0300013Eu);
    EXPECT_EQ(store->settings().protocol_version, 15);

    std::unique_ptr<office_store> other;
    // The office name is the same as that of the first store, so a magic number derived from the
    // name alone would fail the check below.
    ASSERT_TRUE(IsOk(office_store::create(temp / "other", "head office", other)));
    EXPECT_NE(other->magic_number(), magic);
}

TEST(StoreOpenTest, WhatIsNotAnOfficeStoreIsRefusedClearly)
{
    vc::test::TempDir temp;
    // The mode is set explicitly because create_directory leaves it to the umask. A wider folder
    // could be refused for its mode before the reason under test is reached.
    const auto made = [&](const char* name) {
        const auto folder = temp / name;
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0700);
        return folder;
    };
    // The stream is a temporary and closes at the end of the statement, so the text is in the file
    // before the store is opened.
    const auto write_file = [](const std::filesystem::path& file, const char* text) {
        std::ofstream(file) << text;
    };
    // This makes a sound SQLite database with a table of its own. It can be read, so the refusal
    // has to come from what it holds.
    const auto other_sqlite = [](const std::filesystem::path& file) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };

    struct refusal
    {
        const char* name;
        // Run inside the loop, just before the open, so each case builds its folder only when its
        // turn comes.
        std::function<std::filesystem::path()> prepare;
        const char* reason_part;
    };
    const refusal cases[] = {
        {"missing folder", [&] { return temp / "absent"; }, "no office store at"},
        {"empty folder", [&] { return made("empty"); }, "no office store in"},
        {"text file",
         [&] {
             auto folder = made("text");
             write_file(folder / office_store::kStoreFileName, "not a database at all, just some words here");
             return folder;
         },
         "is not an office store"},
        {"another program's database",
         [&] {
             auto folder = made("sqlite");
             other_sqlite(folder / office_store::kStoreFileName);
             return folder;
         },
         "is not an office store"},
        {"folder open to others",
         [&] {
             // A real store is created first and its folder widened afterwards, so the mode is the
             // only thing wrong with it. The store object is closed when the lambda returns.
             std::unique_ptr<office_store> store;
             EXPECT_TRUE(IsOk(office_store::create(temp / "open", "o", store)));
             ::chmod((temp / "open").c_str(), 0755);
             return temp / "open";
         },
         "is open to other users (mode 0755)"},
        {"a file, not a folder",
         [&] {
             write_file(temp / "plain", "x");
             return temp / "plain";
         },
         "is not a folder"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<office_store> store;
        const vc::Status status = office_store::open(c.prepare(), store);
        EXPECT_TRUE(refused_with(status, c.reason_part)) << status.reason();
        // A refused open must leave the caller's pointer empty and not hand out a half-opened
        // store.
        EXPECT_FALSE(store);
    }

    std::unique_ptr<office_store> store;
    ASSERT_TRUE(IsOk(office_store::create(temp / "taken", "o", store)));
    // Closes the store first, so the refusal below is due to the store on disk and not to one
    // still open in this process.
    store.reset();
    EXPECT_TRUE(
        refused_with(office_store::create(temp / "taken", "o", store), "already holds an office store"));
    EXPECT_TRUE(refused_with(office_store::create(temp / "unnamed", "", store), "the office name is empty"));
    // The refused create must have left the existing store intact, so it still opens.
    EXPECT_TRUE(IsOk(office_store::open(temp / "taken", store)));
}

// A child process commits some writes, then is killed (or leaves) in the
// middle of a batch; the parent then finds exactly what had been committed.
TEST(StoreOpenTest, AStoreKilledDuringAWriteKeepsWhatWasCommitted)
{
    // Counts the users added outside the batch. Each takes one timestamp, so the same number is
    // also the newest timestamp expected after the reopen.
    constexpr int kCommitted = 5;
    struct ending
    {
        const char* name;
        bool killed; // SIGKILL from the parent, else the child's own _exit
    };
    // Neither ending runs destructors in the child, so the batch object gets no chance to roll
    // back. Undoing the batch is left to the next open of the store.
    const ending endings[] = {{"_exit mid-batch", false}, {"SIGKILL mid-batch", true}};
    for (const ending& e : endings) {
        SCOPED_TRACE(e.name);
        vc::test::TempDir temp;
        const auto folder = temp / "store";
        {
            // The parent closes its store before the fork, because an open SQLite connection must
            // not be carried into a child process.
            std::unique_ptr<office_store> store;
            ASSERT_TRUE(IsOk(office_store::create(folder, "office", store)));
        }
        // The pipe lets the parent wait until the child is in the middle of its batch, with no
        // need for a sleep.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            vc::test::KeySession session;
            std::unique_ptr<office_store> store;
            // Each step that can fail has its own exit code, 2 to 5, since a failed GoogleTest
            // check in the child would not reach the parent. The child leaves through _exit so
            // that it does not run the parent's exit handlers or continue with the tests.
            if (!office_store::open(folder, store))
                ::_exit(2);
            for (int i = 0; i < kCommitted; ++i) {
                auto user = vc::test::make_office_user(session.crypto, "user" + std::to_string(i));
                if (!store->add_user(*user))
                    ::_exit(3);
            }
            // The five users above were each committed on their own. From here on the writes
            // belong to a batch that is never committed.
            office_store::batch batch(*store);
            for (const char* name : {"uncommitted1", "uncommitted2"}) {
                auto user = vc::test::make_office_user(session.crypto, name);
                if (!store->add_user(*user))
                    ::_exit(4);
            }
            // Sent only after both batch writes have succeeded, so the byte tells the parent that
            // there is uncommitted work to lose.
            const char written = 1;
            if (::write(ready[1], &written, 1) != 1)
                ::_exit(5);
            // pause returns after a handled signal, so it sits in a loop. The child stays inside
            // its batch until SIGKILL ends it.
            if (e.killed)
                for (;;)
                    ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        // The parent has closed its own write end first. Otherwise a child that died early would
        // leave the read below waiting for ever; as it is, the read returns 0.
        char byte = 0;
        const ssize_t got = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        // If the child has already exited, the signal does no harm: its process id stays reserved
        // until waitpid collects it.
        if (e.killed)
            ::kill(child, SIGKILL);
        int wait_status = 0;
        // The child is collected before got is checked, so a failure leaves no process behind. It
        // also makes sure that the child and its file locks are gone before the store is opened.
        ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
        ASSERT_EQ(got, 1) << "the child failed before its batch, exit status " << wait_status;

        std::unique_ptr<office_store> store;
        ASSERT_TRUE(IsOk(office_store::open(folder, store)));
        std::vector<vc::office::user_summary> users;
        ASSERT_TRUE(IsOk(store->list_users(users)));
        // Seven users were written and five committed, so five must be found.
        ASSERT_EQ(users.size(), static_cast<std::size_t>(kCommitted));
        for (const auto& user : users)
            EXPECT_EQ(user.user_name.find("uncommitted"), std::string::npos);
        EXPECT_EQ(store->newest_timestamp(), static_cast<std::uint64_t>(kCommitted))
            << "timestamps of the lost batch are not kept";
        std::uint64_t stamp = 0;
        // The two lost writes had taken timestamps 6 and 7. The counter went back with them, so
        // the next timestamp is 6 again.
        ASSERT_TRUE(IsOk(store->next_timestamp(stamp)));
        EXPECT_EQ(stamp, static_cast<std::uint64_t>(kCommitted + 1));
    }
}

// Another process holds the store's write lock past the busy wait (an
// add-user whose report waits on its output): the serving office's batch
// cannot begin. Its writes must then not land one by one while its commit
// refuses, or the office tells a client "refused" for data it kept.
TEST(StoreOpenTest, ABatchThatCouldNotBeginKeepsNoneOfItsWritesWhenItsCommitRefuses)
{
    vc::test::TempDir temp;
    const auto folder = temp / "store";
    vc::test::KeySession session;
    std::unique_ptr<office_store> store;
    ASSERT_TRUE(IsOk(office_store::create(folder, "office", store)));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((folder / office_store::kStoreFileName).c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without any write, and holds it until the
    // rollback below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    vc::Status committed = vc::Status::ok();
    {
        // The constructor cannot report failure by a return value, so started tells whether the
        // batch began.
        office_store::batch all(*store);
        EXPECT_FALSE(all.started()) << "the other writer held the lock";
        // The lock is released before the write is tried. add_user could now succeed on its own,
        // so its refusal must come from the batch that did not begin and not from the lock.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        auto user = vc::test::make_office_user(session.crypto, "late");
        EXPECT_FALSE(IsOk(store->add_user(*user))) << "a write of a batch that did not begin";
        // Kept outside the scope so that the checks run after the batch object is gone, when the
        // store is back to plain calls.
        committed = all.commit();
    }
    sqlite3_close(other);
    EXPECT_FALSE(IsOk(committed));
    std::vector<vc::office::user_summary> users;
    ASSERT_TRUE(IsOk(store->list_users(users)));
    EXPECT_TRUE(users.empty()) << "the batch refused (" << committed.reason() << "), yet its user is stored";
}

} // namespace
