#include "engine/foundation/utilities/vellumcrest_folder_checks.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace magic = vc::platform::file_system_magic;
using vc::platform::FolderFacts;

constexpr uid_t kUser = 1000;

// Tells what the test says about any folder, as a system would.
class DescribedFolder : public vc::platform::FolderProbe
{
public:
    int describe(const std::string& path, FolderFacts& out) override
    {
        described.push_back(path);
        out = facts;
        return error;
    }
    uid_t current_user() override { return kUser; }

    FolderFacts facts{true, kUser, 0700, magic::ext2_3_4};
    int error = 0;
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
        std::vector<std::string> described;
    };
    const Case cases[] = {
        {folder, true, {folder}},
        {folder + "///", true, {folder}},
        {folder + "/missing", false, {}},
        {folder + "/odd?name", false, {}},
        {"", false, {}},
        {folder + "/file", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DescribedFolder probe; // a private ext4 folder, whatever the path: only the path rules decide
        EXPECT_EQ(IsSecureDatabaseLocation(c.path, probe), c.secure);
        EXPECT_EQ(probe.described, c.described);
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
