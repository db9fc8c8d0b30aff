// Creating, opening and closing a database, and everything that makes open
// refuse: each refusal names its reason and leaves the files as they were.
#include "database_test_support.h"

#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "support/log_capture.h"
#include "support/log_to_stderr.h"
#include "support/status_assertions.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using vc::test::DatabaseFolder;
using vc::test::IsOk;
using vc::test::kOffice;
using vc::test::kType;
using vc::test::kUser;

TEST(DatabaseOpen, ANewDatabaseHoldsGlobalValuesOfficeDataAndShareGroupsAsRecords2To4)
{
    vc::test::TempDir temp;
    vellumcrest_database database;
    // With a trailing separator the same folder is used.
    ASSERT_TRUE(IsOk(database.create_database(temp.path().string() + "/", kType, kOffice, kUser)));
    const auto& index = database.index();
    EXPECT_EQ(index.global_values_record(), 2u);
    EXPECT_EQ(index.office_data_record(), 3u);
    EXPECT_EQ(index.share_groups_record(), 4u);
    EXPECT_EQ(database.datastore().get_index()->record_count(), 3u);
    EXPECT_EQ(database.fetch_username(), kUser);
    EXPECT_EQ(database.fetch_officename(), kOffice);
    EXPECT_EQ(database.fetch_magic_number(), 0u);
    database.close();

    const auto folder = temp.path() / kUser / kOffice;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "vellumcrest.dat"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "vellumcrest.dat.dat_index"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "datastreams"));
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(std::filesystem::status(folder / "vellumcrest.dat").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    bool exists = false;
    EXPECT_TRUE(
        IsOk(vellumcrest_database::database_file_exists(temp.path().string(), kOffice, kUser, exists)));
    EXPECT_TRUE(exists);
}

TEST(DatabaseOpen, ReopenAdoptsTheSavedIndexAndKeepsTheMagicNumber)
{
    DatabaseFolder folder;
    std::unique_ptr<vellumcrest_database> database;
    ASSERT_TRUE(IsOk(vellumcrest_database::open(database, folder.base(), kType, kOffice, kUser)));
    EXPECT_TRUE(database->adopted_saved_index());
    EXPECT_EQ(database->index().office_data_record(), 3u);
    database->write_magic_number(0x1122334455667788ull);
    EXPECT_EQ(database->fetch_magic_number(), 0x1122334455667788ull);
    database.reset();
    ASSERT_TRUE(IsOk(vellumcrest_database::open(database, folder.base(), kType, kOffice, kUser)));
    EXPECT_EQ(database->fetch_magic_number(), 0x1122334455667788ull);
    EXPECT_EQ(database->fetch_username(), kUser);
}

TEST(DatabaseOpen, AbortedTransactionLeavesNothingBehind)
{
    DatabaseFolder folder;
    vellumcrest_database database;
    ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
    database.begin_transaction();
    auto user = vc::test::make_user("bob");
    database.write_user(*user);
    database.write_last_known_user_timestamp(77);
    database.abort_transaction();
    EXPECT_EQ(database.fetch_user("bob"), nullptr);
    EXPECT_EQ(database.fetch_last_known_user_timestamp(), 0u);
    vellumcrest_database_index rebuilt;
    ASSERT_TRUE(IsOk(database.build_fresh_index(rebuilt)));
    EXPECT_TRUE(rebuilt.same_entries(database.index()));
}

TEST(DatabaseOpen, DeleteDatabaseFilesEmptiesTheFolderAndKeepsIt)
{
    DatabaseFolder folder;
    vellumcrest_database database;
    ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
    ASSERT_TRUE(IsOk(database.delete_database_files()));
    EXPECT_TRUE(std::filesystem::is_directory(folder.folder()));
    EXPECT_TRUE(std::filesystem::is_empty(folder.folder()));
}

// Names that would reach outside the base folder or are no single name.
TEST(DatabaseOpen, HostileNamesAreRefusedBeforeAnyFileIsTouched)
{
    const std::string kLong(256, 'n');
    const std::vector<std::string> hostile = {"..",   ".",  "a/b", "", kLong, std::string("a\0b", 3),
                                              "a\\b", "x\n"};
    for (const auto& name : hostile) {
        for (const bool as_user : {true, false}) {
            vc::test::TempDir temp;
            const std::string user = as_user ? name : kUser;
            const std::string office = as_user ? kOffice : name;
            vellumcrest_database database;
            const vc::Status created = database.create_database(temp.path().string(), kType, office, user);
            EXPECT_FALSE(created) << "name of " << name.size() << " bytes";
            const vc::Status opened =
                database.open_database(temp.path().string(), kType, office, user, false);
            EXPECT_FALSE(opened);
            EXPECT_NE(opened.reason().find(as_user ? "user name" : "office name"), std::string::npos)
                << opened.reason();
            EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
        }
    }
    vc::test::TempDir temp;
    const std::string fits(255, 'n');
    vellumcrest_database database;
    EXPECT_TRUE(IsOk(database.create_database(temp.path().string(), kType, kOffice, fits)));
}

TEST(DatabaseOpen, CreateNeverFollowsALinkOutOfTheBase)
{
    vc::test::TempDir base;
    vc::test::TempDir outside;
    std::filesystem::create_directories(base.path() / kUser);
    std::filesystem::create_directory_symlink(outside.path(), base.path() / kUser / kOffice);
    {
        std::ofstream(outside.path() / "keep") << "x";
    }
    vellumcrest_database database;
    EXPECT_FALSE(database.create_database(base.path().string(), kType, kOffice, kUser));
    EXPECT_TRUE(std::filesystem::exists(outside.path() / "keep"));
}

// Each way an existing database can be unusable. The case's damage runs on
// a fresh, closed database; open must refuse with the reason and change no file.
struct RefusalCase
{
    const char* name;
    void (*damage)(const DatabaseFolder&);
    const char* reason;
    std::string user = kUser;
    std::string office = kOffice;
    std::uint32_t type = kType;
};

void add_global_values(const DatabaseFolder& folder)
{
    vellumcrest_global_values values;
    values.database_type = kType;
    values.set_username(kUser);
    values.set_officename(kOffice);
    vc::test::append_records(folder.data_file(), {vc::test::serialized(values)});
}

void add_tag_3(const DatabaseFolder& folder)
{
    vellumcrest_user_key_signature signature;
    vc::test::append_records(folder.data_file(), {vc::test::serialized(signature)});
}

void add_office_data(const DatabaseFolder& folder)
{
    vellumcrest_office_data data;
    vc::test::append_records(folder.data_file(), {vc::test::serialized(data)});
}

void add_garbage(const DatabaseFolder& folder)
{
    vc::test::append_records(folder.data_file(), {"not an envelope"});
}

void remove_office_data(const DatabaseFolder& folder)
{
    vellumcrest_datastore store;
    std::unique_ptr<vellumcrest_serialized_object> caller;
    ASSERT_TRUE(store.open(folder.data_file().string(), false, caller));
    store.begin_transaction();
    store.delete_record(3);
    store.commit_transaction(nullptr);
    store.close(nullptr);
}

void damage_data_file(const DatabaseFolder& folder)
{
    std::filesystem::resize_file(folder.data_file(), std::filesystem::file_size(folder.data_file()) - 3);
}

void nothing(const DatabaseFolder&) {}

TEST(DatabaseOpen, OpenRefusesUnusableDatabasesWithAReasonAndDeletesNothing)
{
    const std::vector<RefusalCase> cases = {
        {"second global values", add_global_values, "unexpected global values record"},
        {"record of class tag 3", add_tag_3, "invalid object type"},
        {"second office data", add_office_data, "unexpected office data record"},
        {"record that does not deserialize", add_garbage, "record 5 does not read"},
        {"missing office data", remove_office_data, "missing office data record"},
        {"damaged data file", damage_data_file, "vellumcrest_datastore"},
        {"office name in another case", nothing, "invalid database", kUser, "ACME"},
        {"another database type", nothing, "invalid database", kUser, kOffice, 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        DatabaseFolder folder;
        test.damage(folder);
        if (test.office != kOffice)
            std::filesystem::rename(folder.folder(), folder.folder().parent_path() / test.office);
        std::filesystem::remove(folder.folder().parent_path() / test.office / "vellumcrest.dat.dat_index");
        // The datastore consumes its saved index at every open (a stale one
        // must never be read twice); the records are what must stay.
        const auto before = vc::test::tree_snapshot(folder.base());
        vellumcrest_database database;
        const vc::Status opened =
            database.open_database(folder.base(), test.type, test.office, test.user, false);
        ASSERT_FALSE(opened);
        EXPECT_NE(opened.reason().find(test.reason), std::string::npos) << opened.reason();
        EXPECT_FALSE(database.is_open());
        EXPECT_EQ(vc::test::tree_snapshot(folder.base()).size(), before.size());
        EXPECT_EQ(vc::test::tree_snapshot(folder.base()), before);
    }
}

// A saved index that names a record the data file lacks, or names a record
// twice, is not trusted: the index is rebuilt from the records.
TEST(DatabaseOpen, ASavedIndexThatDisagreesWithTheRecordsIsRebuilt)
{
    for (const std::uint32_t wrong_number : {99u, 3u}) {
        DatabaseFolder folder;
        {
            vellumcrest_datastore store;
            std::unique_ptr<vellumcrest_serialized_object> saved;
            ASSERT_TRUE(store.open(folder.data_file().string(), true, saved));
            ASSERT_TRUE(saved);
            auto& index = dynamic_cast<vellumcrest_database_index&>(*saved);
            index.update_user_index("ghost", 1, wrong_number);
            store.close(&index);
        }
        vellumcrest_database database;
        ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
        EXPECT_FALSE(database.adopted_saved_index()) << wrong_number;
        EXPECT_EQ(database.fetch_user("ghost"), nullptr);
        EXPECT_EQ(database.index().office_data_record(), 3u);
    }
}

TEST(DatabaseOpen, TheCurrentLocalUserIsKeptUntilReplaced)
{
    DatabaseFolder folder;
    vellumcrest_database database;
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            database.fetch_current_local_user();
        },
        ::testing::ExitedWithCode(255), "fetch_current_local_user");
    database.set_current_local_user(vc::test::make_user(kUser));
    ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
    EXPECT_EQ(database.fetch_current_local_user().get_username(), kUser);
}

TEST(DatabaseOpen, OpenRefusesAHeldDatabaseAndAnUnmakeableFolder)
{
    DatabaseFolder folder;
    vellumcrest_database first;
    ASSERT_TRUE(IsOk(first.open_database(folder.base(), kType, kOffice, kUser, false)));
    vellumcrest_database second;
    EXPECT_FALSE(second.open_database(folder.base(), kType, kOffice, kUser, false));
    first.close();
    EXPECT_TRUE(IsOk(second.open_database(folder.base(), kType, kOffice, kUser, false)));

    vc::test::TempDir temp;
    {
        std::ofstream(temp.path() / kUser) << "a file where the user folder goes";
    }
    vellumcrest_database blocked;
    const vc::Status opened = blocked.open_database(temp.path().string(), kType, kOffice, kUser, false);
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.reason().find("failed to create directory"), std::string::npos) << opened.reason();
}

} // namespace

// A record damaged behind a saved index the open adopted reads as absent with
// a log line; the index is then not saved, so the next open rebuilds it and
// refuses with the damaged record as its reason.
TEST(DatabaseOpen, ARecordDamagedBehindTheSavedIndexReadsAsAbsentAndTheNextOpenReportsIt)
{
    DatabaseFolder folder;
    std::uint32_t damaged = vellumcrest_datastore::kNoRecord;
    {
        vellumcrest_datastore store;
        std::unique_ptr<vellumcrest_serialized_object> saved;
        ASSERT_TRUE(store.open(folder.data_file().string(), true, saved));
        ASSERT_TRUE(saved);
        const std::string garbage = "not a user record";
        store.begin_transaction();
        store.write_record(&damaged, static_cast<std::uint32_t>(garbage.size()), garbage.data());
        store.commit_transaction(nullptr);
        dynamic_cast<vellumcrest_database_index&>(*saved).update_user_index("mallory", 1, damaged);
        store.close(saved.get());
    }
    {
        vellumcrest_database database;
        ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
        ASSERT_TRUE(database.adopted_saved_index());
        vc::test::LogCapture log;
        EXPECT_EQ(database.fetch_user("mallory"), nullptr);
        EXPECT_TRUE(log.contains("vellumcrest_database::fetch_user: record " + std::to_string(damaged) +
                                 " does not read"));
        database.close();
    }
    vellumcrest_database database;
    const vc::Status reopened = database.open_database(folder.base(), kType, kOffice, kUser, false);
    ASSERT_FALSE(reopened);
    EXPECT_NE(reopened.reason().find("record " + std::to_string(damaged) + " does not read"),
              std::string::npos)
        << reopened.reason();
}
