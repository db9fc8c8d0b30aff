// Listing folders without following links, shortcuts as symbolic links, and
// the compression check before wiping.
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/components/shell/folder_files.h"
#include "ui/components/shell/secure_delete_check.h"
#include "ui/components/shell/shortcut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using vc::test::LogCapture;
using vc::test::TempDir;

// Runs the folder listing, the shortcut maker and the check before wiping against real files,
// folders and links in temporary folders. Touch makes the files, and Sorted brings lists into one
// order before they are compared. The wiping tests also capture the log, because a failed
// attribute read shows there and not in the result.
void Touch(const fs::path& path, const std::string& content = "x")
{
    std::ofstream(path) << content;
}

// A folder is read in no fixed order, so both the listing and the expected paths pass through
// here. The list is taken by value, which leaves the caller's own untouched.
std::vector<std::string> Sorted(std::vector<std::string> paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(GetFolderFiles, ListsFilesOnlyAndNeverFollowsLinks)
{
    // The secret lies outside the listed folder, so following either link would add an entry and
    // fail the comparison.
    TempDir outside;
    Touch(outside / "secret.txt");
    TempDir dir;
    const std::string root = dir.path().string();
    Touch(dir / "a.txt");
    fs::create_directory(dir / "sub");
    Touch(dir / "sub" / "b.txt");
    fs::create_directory_symlink(outside.path(), dir / "link-to-outside");
    fs::create_symlink(outside / "secret.txt", dir / "link-to-file");

    // The entry already in the list must survive: the listing appends and does not clear.
    std::vector<std::string> flat{"kept"};
    GetFolderFiles(root, false, flat);
    EXPECT_EQ(Sorted(flat), Sorted({"kept", root + "/a.txt"}));

    std::vector<std::string> deep;
    // The slash at the end of the root must not be doubled in the paths that come back.
    GetFolderFiles(root + "/", true, deep);
    EXPECT_EQ(Sorted(deep), Sorted({root + "/a.txt", root + "/sub/b.txt"}));

    std::vector<std::string> missing;
    GetFolderFiles(root + "/no-such-folder", true, missing);
    EXPECT_TRUE(missing.empty());
}

TEST(CreateShortcut, LinksToTheTargetReplacingAFileButNeverAFolder)
{
    TempDir dir;
    const fs::path target = dir / "target.txt";
    Touch(target, "target");
    struct Case
    {
        const char* what;
        void (*prepare)(const fs::path& shortcut);
        // 0 for success, else a negated errno value.
        int result;
    };
    const Case cases[] = {
        {"new", [](const fs::path&) {}, 0},
        {"over a file", [](const fs::path& at) { Touch(at, "old"); }, 0},
        {"over a link", [](const fs::path& at) { fs::create_symlink("/nowhere", at); }, 0},
        {"over a folder", [](const fs::path& at) { fs::create_directory(at); }, -EISDIR},
    };
    // Gives each case its own path, shortcut0 to shortcut3. Together with target.txt they make the
    // five entries counted at the end.
    int n = 0;
    for (const Case& c : cases) {
        const fs::path shortcut = dir / ("shortcut" + std::to_string(n++));
        c.prepare(shortcut);
        EXPECT_EQ(CreateShortcut(target.string(), shortcut.string(), "a description", "", 0), c.result)
            << c.what;
        if (c.result == 0) {
            ASSERT_TRUE(fs::is_symlink(shortcut)) << c.what;
            EXPECT_EQ(fs::read_symlink(shortcut), target) << c.what;
        } else {
            // symlink_status does not follow links, so this holds only if the folder itself is
            // still there.
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(shortcut))) << c.what;
        }
    }
    // No temporary links are left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 5);
}

TEST(CanSecureDeleteIfCompressed, UnreadableAttributesAreLoggedAndDoNotForbidWiping)
{
    TempDir dir;
    LogCapture log;
    EXPECT_TRUE(CanSecureDeleteIfCompressed((dir / "missing" / "file.txt").string()));
    EXPECT_TRUE(
        log.contains("CanSecureDeleteIfCompressed: GetFileAttributes failed : No such file or directory"));
}

TEST(CanSecureDeleteIfCompressed, AnUncompressedFileMayBeWiped)
{
    TempDir dir;
    Touch(dir / "plain.txt");
    LogCapture log;
    EXPECT_TRUE(CanSecureDeleteIfCompressed((dir / "plain.txt").string()));
    EXPECT_TRUE(log.messages().empty());
}

} // namespace
