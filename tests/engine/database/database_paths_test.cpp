#include "engine/database/files/vellumcrest_database_paths.h"

#include "support/fault_file_system.h"
#include "support/status_assertions.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace database_paths_test {

namespace {

namespace fs = std::filesystem;
using vc::test::IsOk;
using vc::test::IsRefused;

mode_t permissions_of(const fs::path& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

struct HostileName
{
    const char* label;
    std::string name;
};

const HostileName kHostileNames[] = {
    {"parent", ".."},
    {"self", "."},
    {"separator", "a/b"},
    {"leading separator", "/etc"},
    {"backslash", "a\\b"},
    {"empty", ""},
    {"256 bytes", std::string(256, 'n')},
    {"NUL", std::string("a\0b", 3)},
    {"control character", "a\nb"},
};

TEST(CheckPathName, AcceptsOrdinaryNamesUpTo255Bytes)
{
    EXPECT_TRUE(IsOk(vc::CheckPathName("user name", "Alice Smith")));
    EXPECT_TRUE(IsOk(vc::CheckPathName("user name", "..alice")));
    EXPECT_TRUE(IsOk(vc::CheckPathName("office name", "B\xC3\xBCro")));
    EXPECT_TRUE(IsOk(vc::CheckPathName("office name", std::string(255, 'n'))));
    EXPECT_TRUE(IsRefused(vc::CheckPathName("office name", std::string(256, 'n')),
                          "CheckPathName: office name is longer than 255 bytes"));
    EXPECT_TRUE(IsRefused(vc::CheckPathName("user name", ""), "CheckPathName: user name is empty"));
    EXPECT_TRUE(
        IsRefused(vc::CheckPathName("user name", ".."), "CheckPathName: user name cannot be a folder name"));
}

TEST(DatabaseFolderPath, JoinsBaseUserAndOffice)
{
    std::string folder;
    ASSERT_TRUE(IsOk(vc::DatabaseFolderPath("/data/base/", "alice", "office", folder)));
    EXPECT_EQ(folder, "/data/base/alice/office");
    ASSERT_TRUE(IsOk(vc::DatabaseFolderPath("relative", "alice", "office", folder)));
    EXPECT_EQ(folder, "relative/alice/office");
    EXPECT_TRUE(IsRefused(vc::DatabaseFolderPath("", "alice", "office", folder)));
    EXPECT_TRUE(folder.empty());
}

// Each hostile name, as the user's or the office's, is refused before the
// file system sees a single call, and nothing appears below the base.
TEST(CreateDatabaseFolder, RefusesHostileNamesBeforeTouchingAFile)
{
    vc::test::TempDir dir;
    const std::string base = (dir / "base").string();
    for (const auto& hostile : kHostileNames) {
        for (const bool as_user : {true, false}) {
            vc::test::FaultFileSystem file_system(dir.path());
            std::string folder = "stale";
            const std::string user = as_user ? hostile.name : "alice";
            const std::string office = as_user ? "office" : hostile.name;
            EXPECT_TRUE(IsRefused(vc::CreateDatabaseFolder(base, user, office, folder, file_system)))
                << hostile.label << (as_user ? " as user" : " as office");
            EXPECT_EQ(file_system.count(vc::test::kOpAll), 0u) << hostile.label;
            EXPECT_TRUE(folder.empty()) << hostile.label;
            EXPECT_TRUE(IsRefused(vc::DatabaseFolderPath(base, user, office, folder))) << hostile.label;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "base"));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(CreateDatabaseFolder, MakesPrivateFoldersAndTakesExistingOnes)
{
    vc::test::TempDir dir;
    const fs::path base = dir / "profile" / "data";
    std::string folder;
    ASSERT_TRUE(IsOk(vc::CreateDatabaseFolder(base.string() + "/", "alice", "office", folder)));
    EXPECT_EQ(folder, (base / "alice" / "office").string());
    for (const fs::path& created : {dir / "profile", base, base / "alice", base / "alice" / "office"}) {
        EXPECT_TRUE(fs::is_directory(created)) << created;
        EXPECT_EQ(permissions_of(created), 0700u) << created;
    }
    std::ofstream(base / "alice" / "office" / "vellumcrest.dat") << "x";
    ASSERT_TRUE(IsOk(vc::CreateDatabaseFolder(base.string(), "alice", "office", folder)));
    EXPECT_TRUE(fs::exists(base / "alice" / "office" / "vellumcrest.dat"));
}

TEST(CreateDatabaseFolder, RefusesALinkOrFileWhereAFolderBelongs)
{
    vc::test::TempDir dir;
    const fs::path base = dir / "base";
    const fs::path outside = dir / "outside";
    fs::create_directories(base);
    fs::create_directories(outside / "office");
    fs::create_directory_symlink(outside, base / "mallory");
    fs::create_directories(base / "bob");
    fs::create_directory_symlink(outside / "office", base / "bob" / "office");
    std::ofstream(base / "carol") << "a file";

    std::string folder;
    EXPECT_TRUE(IsRefused(vc::CreateDatabaseFolder(base.string(), "mallory", "office", folder)));
    EXPECT_TRUE(IsRefused(vc::CreateDatabaseFolder(base.string(), "bob", "office", folder)));
    EXPECT_TRUE(IsRefused(vc::CreateDatabaseFolder(base.string(), "carol", "office", folder)));
    EXPECT_TRUE(folder.empty());
    EXPECT_TRUE(fs::is_empty(outside / "office"));
}

} // namespace

} // namespace database_paths_test
