/*
 * Builds a real directory, a symbolic link to it and a plain file in a temporary folder, then
 * compares what real_folder_probe reports with direct calls to stat, statfs and geteuid. The
 * expected device, file system and owner are read at run time, so the test does not depend on
 * which volume or user it runs under.
 */
#include "platform/vc_folder_probe.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

using vc::platform::FolderFacts;
using vc::platform::real_folder_probe;

TEST(FolderProbe, DescribesOwnerPermissionsAndFileSystemOfWhatThePathResolvesTo)
{
    vc::test::TempDir dir;
    const auto folder = dir / "private";
    ASSERT_EQ(::mkdir(folder.c_str(), 0750), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0750), 0); // whatever the umask
    ASSERT_EQ(::symlink(folder.c_str(), (dir / "link").c_str()), 0);
    std::ofstream(dir / "file") << "x";
    struct statfs volume
    {
    };
    ASSERT_EQ(::statfs(dir.path().c_str(), &volume), 0);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    const dev_t device = info.st_dev;

    // Both paths must give the same facts. A probe that looked at the link itself would not report
    // a directory.
    for (const auto& path : {folder, dir / "link"}) {
        SCOPED_TRACE(path);
        FolderFacts facts;
        ASSERT_EQ(real_folder_probe().describe(path, facts), 0);
        EXPECT_TRUE(facts.is_directory);
        EXPECT_EQ(facts.owner, ::geteuid());
        EXPECT_EQ(facts.permissions, 0750u);
        EXPECT_EQ(facts.file_system, static_cast<std::uint32_t>(volume.f_type));
        EXPECT_EQ(facts.device, device);
    }
    FolderFacts facts;
    ASSERT_EQ(real_folder_probe().describe(dir / "file", facts), 0);
    EXPECT_FALSE(facts.is_directory);
    // Failures come back as the errno value itself, not as -1.
    EXPECT_EQ(real_folder_probe().describe(dir / "missing", facts), ENOENT);
    EXPECT_EQ(real_folder_probe().current_user(), ::geteuid());
    std::string resolved;
    ASSERT_EQ(real_folder_probe().resolve((dir / "link/.").string(), resolved), 0);
    // canonical is applied to the expected side too, since the temporary folder may itself lie
    // behind a link.
    EXPECT_EQ(resolved, std::filesystem::canonical(folder).string());
    EXPECT_EQ(real_folder_probe().resolve(dir / "missing", resolved), ENOENT);
}

} // namespace
