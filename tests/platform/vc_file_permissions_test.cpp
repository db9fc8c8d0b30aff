/*
 * Checks the permission bits that files get and lose, and that creating a file does not follow a
 * link to somewhere else. The tests work on real temporary folders and look at the outcome with
 * lstat and std::filesystem, not through the layer under test. The table for open_beneath runs
 * against two implementations, the real one and the path walk of the base class, and both have to
 * give the same error numbers.
 */
#include "platform/vc_file.h"

#include "support/pass_through_file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// Looks at the entry itself, so a link would show its own bits and not those of its target. The
// mask drops the file type and keeps the permission, set-id and sticky bits. If lstat fails, the
// test is marked as failed and the result is 0.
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
        // The mode goes into the name in decimal, 0600 as "f384", so create_new finds a free name
        // in each round.
        const auto path = dir / ("f" + std::to_string(mode));
        vc::platform::OpenOptions options;
        options.access = vc::platform::Access::write_only;
        options.disposition = vc::platform::Disposition::create_new;
        vc::platform::File file;
        ASSERT_EQ(file_system.open(path.string(), options, file), 0);
        // Set on the open file because the umask, which would change the mode given at creation,
        // does not apply to fchmod.
        ASSERT_EQ(::fchmod(file.fd(), mode), 0);
        EXPECT_EQ(file_system.clear_write_permissions(file), 0);
        // The three write bits go and the rest stays: 0777 becomes 0555, 0644 becomes 0444, and
        // 0400 is unchanged.
        EXPECT_EQ(permissions_of(path), mode & ~mode_t{0222}) << std::oct << mode;
        // Access is checked when a file is opened, so the descriptor from before can still write
        // to what is now a read-only file.
        EXPECT_EQ(file_system.write_at(file, 0, "x", 1), 0);
    }
}

TEST(FilePermissions, CreateNewWithoutFollowingRefusesALinkAndLeavesItsTarget)
{
    vc::test::TempDir dir;
    std::filesystem::create_directory(dir / "elsewhere");
    // The target does not exist, so an open that followed the link would create it, and the last
    // check would find it.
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

namespace {

// The real file system with the path-walking open_beneath of the base class,
// as a double that does not override it gets.
class PathWalkingFileSystem final : public vc::test::PassThroughFileSystem
{
};

TEST(FilePermissions, OpenBeneathMakesFoldersOneLevelAtATimeAndNeverFollowsALink)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> components;
        int error;
    };
    // Folders on the way are made when missing, but a link or a file in their place gives ENOTDIR.
    // A last component whose name is taken, even by a dangling link, gives EEXIST. Names that are
    // empty, dots or contain a slash, and an empty list, give EINVAL.
    const Case cases[] = {
        {"nested new file", {"a", "b", "c.txt"}, 0},
        {"file in the root", {"top.txt"}, 0},
        {"link to a folder outside", {"out", "x"}, ENOTDIR},
        {"link as the file", {"out"}, EEXIST},
        {"dangling link as the file", {"dangling"}, EEXIST},
        {"file in the way of a folder", {"plain", "x"}, ENOTDIR},
        {"existing file", {"plain"}, EEXIST},
        {"parent component", {"..", "x"}, EINVAL},
        {"dot component", {".", "x"}, EINVAL},
        {"empty component", {"a", "", "x"}, EINVAL},
        {"slash inside", {"a/../../x"}, EINVAL},
        {"no components", {}, EINVAL},
    };
    vc::platform::FileSystem& real = vc::platform::real_file_system();
    PathWalkingFileSystem walking;
    for (vc::platform::FileSystem* file_system : {&real, static_cast<vc::platform::FileSystem*>(&walking)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (file_system == &real ? " (real)" : " (path walk)"));
            // A fresh tree for each case, since a successful one leaves folders and files behind.
            vc::test::TempDir dir;
            const auto root = dir / "root";
            std::filesystem::create_directories(root);
            std::filesystem::create_directories(dir / "outside");
            std::filesystem::create_directory_symlink(dir / "outside", root / "out");
            std::filesystem::create_symlink(dir / "outside/victim", root / "dangling");
            std::ofstream(root / "plain") << "keep";
            vc::platform::OpenOptions options;
            options.access = vc::platform::Access::write_only;
            options.disposition = vc::platform::Disposition::create_new;
            vc::platform::File file;
            EXPECT_EQ(file_system->open_beneath(root.string(), c.components, options, file), c.error);
            EXPECT_EQ(file.is_open(), c.error == 0);
            // Holds for the refused cases too: following "out" or "dangling" would have left a
            // file here.
            EXPECT_TRUE(std::filesystem::is_empty(dir / "outside"));
            if (c.error == 0) {
                std::filesystem::path path = root;
                for (const auto& component : c.components)
                    path /= component;
                // symlink_status does not follow a link, so a link to a regular file would fail
                // this check.
                EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
                // The options name no permissions, so this is what a new file gets when the caller
                // asks for nothing.
                EXPECT_EQ(permissions_of(path), 0600u);
            }
        }
    }
}

} // namespace
