#include "platform/vc_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

mode_t permissions_of(const std::filesystem::path& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(FilePermissions, ClearWritePermissionsKeepsTheOtherBitsAndTheOpenFileWritable)
{
    vc::test::TempDir dir;
    auto& file_system = vc::platform::real_file_system();
    for (const mode_t mode : {mode_t{0600}, mode_t{0644}, mode_t{0777}, mode_t{0400}}) {
        const auto path = dir / ("f" + std::to_string(mode));
        vc::platform::OpenOptions options;
        options.access = vc::platform::Access::write_only;
        options.disposition = vc::platform::Disposition::create_new;
        vc::platform::File file;
        ASSERT_EQ(file_system.open(path.string(), options, file), 0);
        ASSERT_EQ(::fchmod(file.fd(), mode), 0);
        EXPECT_EQ(file_system.clear_write_permissions(file), 0);
        EXPECT_EQ(permissions_of(path), mode & ~mode_t{0222}) << std::oct << mode;
        EXPECT_EQ(file_system.write_at(file, 0, "x", 1), 0);
    }
}

TEST(FilePermissions, CreateNewWithoutFollowingRefusesALinkAndLeavesItsTarget)
{
    vc::test::TempDir dir;
    std::filesystem::create_directory(dir / "elsewhere");
    std::filesystem::create_symlink(dir / "elsewhere/victim", dir / "link");
    vc::platform::OpenOptions options;
    options.access = vc::platform::Access::write_only;
    options.disposition = vc::platform::Disposition::create_new;
    options.no_follow = true;
    vc::platform::File file;
    EXPECT_EQ(vc::platform::real_file_system().open((dir / "link").string(), options, file), EEXIST);
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere/victim"));
}

} // namespace
