#include "engine/foundation/utilities/vellumcrest_folder_checks.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <sys/sysmacros.h>
#include <vector>

namespace {

namespace magic = vc::platform::file_system_magic;
using vc::platform::FolderFacts;

constexpr uid_t kUser = 1000;

// Tells what the test says about any folder, as a system would: the facts
// given for its path, else the common ones.
class DescribedFolder : public vc::platform::FolderProbe
{
public:
    int describe(const std::string& path, FolderFacts& out) override
    {
        described.push_back(path);
        const auto own = facts_of.find(path);
        out = own != facts_of.end() ? own->second : facts;
        return error;
    }
    uid_t current_user() override { return kUser; }
    int resolve(const std::string& path, std::string& out) override
    {
        const auto link = resolved.find(path);
        out = link != resolved.end() ? link->second : path;
        return 0;
    }

    FolderFacts facts{true, kUser, 0700, magic::ext2_3_4};
    int error = 0;
    std::map<std::string, FolderFacts> facts_of;
    std::map<std::string, std::string> resolved;
    std::vector<std::string> described;
};

TEST(SecureDatabaseLocation, OnlyAPrivateFolderOnALocalPosixFileSystem)
{
    struct Case
    {
        const char* what;
        FolderFacts facts;
        int error;
        bool secure;
    };
    const Case cases[] = {
        {"ext4, 0700, ours", {true, kUser, 0700, magic::ext2_3_4}, 0, true},
        {"readable by others", {true, kUser, 0755, magic::ext2_3_4}, 0, true},
        {"xfs", {true, kUser, 0700, magic::xfs}, 0, true},
        {"btrfs", {true, kUser, 0700, magic::btrfs}, 0, true},
        {"tmpfs", {true, kUser, 0700, magic::tmpfs}, 0, true},
        {"overlay", {true, kUser, 0700, magic::overlayfs}, 0, true},
        {"writable by all", {true, kUser, 0777, magic::ext2_3_4}, 0, false},
        {"writable by the group", {true, kUser, 0770, magic::ext2_3_4}, 0, false},
        {"writable by others only", {true, kUser, 0702, magic::ext2_3_4}, 0, false},
        {"sticky but writable by all", {true, kUser, 01777, magic::ext2_3_4}, 0, false},
        {"another owner", {true, kUser + 1, 0700, magic::ext2_3_4}, 0, false},
        {"root's", {true, 0, 0700, magic::ext2_3_4}, 0, false},
        {"nfs", {true, kUser, 0700, magic::nfs}, 0, false},
        {"cifs", {true, kUser, 0700, magic::cifs}, 0, false},
        {"smb2", {true, kUser, 0700, magic::smb2}, 0, false},
        {"old smb", {true, kUser, 0700, magic::smb}, 0, false},
        {"fuse", {true, kUser, 0700, magic::fuse}, 0, false},
        {"9p", {true, kUser, 0700, magic::v9fs}, 0, false},
        {"vfat", {true, kUser, 0700, magic::vfat}, 0, false},
        {"exfat", {true, kUser, 0700, magic::exfat}, 0, false},
        {"ntfs", {true, kUser, 0700, magic::ntfs}, 0, false},
        {"ceph", {true, kUser, 0700, magic::ceph}, 0, false},
        {"an unknown file system", {true, kUser, 0700, 0x12345678}, 0, false},
        {"not a folder", {false, kUser, 0700, magic::ext2_3_4}, 0, false},
        {"the system cannot tell", {true, kUser, 0700, magic::ext2_3_4}, EACCES, false},
    };
    vc::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DescribedFolder probe;
        probe.facts = c.facts;
        probe.error = c.error;
        EXPECT_EQ(IsSecureDatabaseLocation(dir.path().string(), probe), c.secure);
    }
}

TEST(SecureDatabaseLocation, PathMustNameAnExistingValidFolder)
{
    vc::test::TempDir dir;
    std::ofstream(dir / "file") << "x";
    std::filesystem::create_directory(dir / "odd?name");
    const std::string folder = dir.path().string();
    struct Case
    {
        std::string path;
        bool secure;
        bool described;
    };
    const Case cases[] = {
        {folder, true, true},
        {folder + "///", true, true},
        {folder + "/missing", false, false},
        {folder + "/odd?name", false, false},
        {"", false, false},
        {folder + "/file", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DescribedFolder probe; // a private ext4 folder, whatever the path: only the path rules decide
        EXPECT_EQ(IsSecureDatabaseLocation(c.path, probe), c.secure);
        if (c.described) {
            ASSERT_FALSE(probe.described.empty());
            EXPECT_EQ(probe.described.front(), folder);
        } else {
            EXPECT_TRUE(probe.described.empty());
        }
    }
}

TEST(SecureDatabaseLocation, EveryFolderAboveIsTheUsersOrRootsAndOnlyTheyMayRenameInIt)
{
    vc::test::TempDir dir;
    std::filesystem::create_directories(dir / "db");
    std::filesystem::create_directories(dir / "link");
    const std::string parent = dir.path().string();
    const std::string folder = parent + "/db";
    const std::string link = parent + "/link";
    const std::string target = "/elsewhere/real/db";
    struct Case
    {
        const char* what;
        std::string path;
        std::string described_path;
        FolderFacts facts;
        bool secure;
    };
    const Case cases[] = {
        {"the parent is root's", folder, parent, {true, 0, 0755, magic::ext2_3_4}, true},
        {"the parent is another user's", folder, parent, {true, kUser + 1, 0755, magic::ext2_3_4}, false},
        {"the parent is writable by its group", folder, parent, {true, kUser, 0770, magic::ext2_3_4}, false},
        {"the parent is writable by all", folder, parent, {true, 0, 0777, magic::ext2_3_4}, false},
        {"the parent is sticky, writable by all", folder, parent, {true, 0, 01777, magic::ext2_3_4}, true},
        {"the parent is sticky, another user's", folder, parent, {true, kUser + 1, 01777}, false},
        {"the parent is not a folder", folder, parent, {false, kUser, 0700, magic::ext2_3_4}, false},
        {"the root is writable by others", folder, "/", {true, 0, 0757, magic::ext2_3_4}, false},
        {"above the link's target, another user's", link, "/elsewhere", {true, kUser + 1, 0755}, false},
        {"the link's folder, another user's", link, parent, {true, kUser + 1, 0755, magic::ext2_3_4}, false},
        {"a link, its folders and its target's folders private", link, "", {}, true},
    };
    vc::test::TempDir no_sysfs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DescribedFolder probe;
        probe.facts_of[c.described_path] = c.facts;
        probe.resolved[link] = target;
        EXPECT_EQ(IsSecureDatabaseLocation(c.path, probe, no_sysfs.path().string()), c.secure);
    }
}

TEST(SecureDatabaseLocation, NotOnADiskThatSysfsMarksRemovable)
{
    // sda with its partition sda1; the flag file as each case says.
    vc::test::TempDir sysfs;
    std::filesystem::create_directories(sysfs / "block/sda/sda1");
    std::filesystem::create_directories(sysfs / "block/loop0");
    std::ofstream(sysfs / "block/sda/dev") << "8:0\n";
    std::ofstream(sysfs / "block/sda/sda1/dev") << "8:1\n";
    std::ofstream(sysfs / "block/sda/sda1/partition") << "1\n";
    std::ofstream(sysfs / "block/loop0/dev") << "7:0\n";
    std::ofstream(sysfs / "block/loop0/removable") << "0\n";
    struct Case
    {
        const char* what;
        const char* flag; // null: no removable file
        dev_t device;
        bool secure;
    };
    const Case cases[] = {
        {"a partition of a removable disk", "1\n", makedev(8, 1), false},
        {"a removable disk itself", "1\n", makedev(8, 0), false},
        {"a partition of a fixed disk", "0\n", makedev(8, 1), true},
        {"a disk without the flag", nullptr, makedev(8, 1), true},
        {"another disk than the removable one", "1\n", makedev(7, 0), true},
        {"a device sysfs does not list", "1\n", makedev(0, 42), true},
    };
    vc::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(sysfs / "block/sda/removable");
        if (c.flag != nullptr)
            std::ofstream(sysfs / "block/sda/removable") << c.flag;
        DescribedFolder probe;
        probe.facts.device = c.device;
        EXPECT_EQ(IsSecureDatabaseLocation(dir.path().string(), probe, sysfs.path().string()), c.secure);
    }
}

TEST(UseEncryptedFileSystem, HasNothingToAskForOnThisPlatform)
{
    vc::test::LogCapture log;
    EXPECT_TRUE(UseEncryptedFileSystem("/home/someone/vellumcrest"));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("\"/home/someone/vellumcrest\""), std::string::npos);
}

} // namespace
