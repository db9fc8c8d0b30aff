#include "platform/vc_folder_probe.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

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

    for (const auto& path : {folder, dir / "link"}) {
        SCOPED_TRACE(path);
        FolderFacts facts;
        ASSERT_EQ(real_folder_probe().describe(path, facts), 0);
        EXPECT_TRUE(facts.is_directory);
        EXPECT_EQ(facts.owner, ::geteuid());
        EXPECT_EQ(facts.permissions, 0750u);
        EXPECT_EQ(facts.file_system, static_cast<std::uint32_t>(volume.f_type));
    }
    FolderFacts facts;
    ASSERT_EQ(real_folder_probe().describe(dir / "file", facts), 0);
    EXPECT_FALSE(facts.is_directory);
    EXPECT_EQ(real_folder_probe().describe(dir / "missing", facts), ENOENT);
    EXPECT_EQ(real_folder_probe().current_user(), ::geteuid());
}

} // namespace
