/*
 * Tests the helpers that create folder chains, empty a database folder, and move single files or
 * whole trees. Each test builds a small tree in a temporary folder, calls a helper and then
 * inspects the disk directly, without going through the file system object the helper was given.
 * Where the way a result is reached matters, the helper gets a file system that counts operations,
 * fails a chosen one or refuses every rename. Refusals are checked together with what must remain:
 * originals, existing targets, and files outside the tree that links lead to.
 */
#include "engine/database/files/vellumcrest_database_folders.h"

#include "support/fault_file_system.h"
#include "support/log_capture.h"
#include "support/pass_through_file_system.h"
#include "support/status_assertions.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vc::test::FaultAction;
using vc::test::FaultFileSystem;
using vc::test::IsOk;
using vc::test::IsRefused;

// Replaces a file that is already there. The folder must exist, because a stream that cannot open
// writes nothing and raises no error.
void write_text(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string. The tests compare with text that is not
// empty, so a missing file still fails them.
std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Uses lstat, so a link would report its own mode and not that of its target. The mask keeps the
// set-id and sticky bits, so a comparison with 0700 also fails on those.
mode_t permissions_of(const fs::path& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The real file system, except that every rename meets another file system
// (EXDEV), so that each move has to copy. Everything else goes to `inner`.
class CrossDeviceFileSystem final : public vc::test::PassThroughFileSystem
{
public:
    explicit CrossDeviceFileSystem(vc::platform::FileSystem& inner) : PassThroughFileSystem(inner) {}

    // Returns the error number itself and moves nothing, so the caller sees both names unchanged
    // and has to take the copying path.
    int rename(const std::string&, const std::string&, bool) override { return EXDEV; }
};

// A data folder with a database folder in it and a folder outside of both
// that must never be touched.
struct FolderFixture
{
    // Must stay the first member: members are initialised in the order of declaration, and the two
    // paths below are built from it.
    vc::test::TempDir dir;
    fs::path base = dir / "base";
    fs::path outside = dir / "outside";

    FolderFixture()
    {
        fs::create_directories(base / "user" / "office");
        fs::create_directories(outside);
        write_text(outside / "precious", "keep me");
    }
};

// Only the last separator goes, so a doubled one leaves a path that still ends in a separator, and
// an empty string stays empty.
TEST(RemoveTrailingBackslash, RemovesOneSeparatorOnly)
{
    EXPECT_EQ(RemoveTrailingBackslash("/data/base//"), "/data/base/");
    EXPECT_EQ(RemoveTrailingBackslash("/data/base/"), "/data/base");
    EXPECT_EQ(RemoveTrailingBackslash("/data/base"), "/data/base");
    EXPECT_EQ(RemoveTrailingBackslash(""), "");
}

TEST(CreateAllDirectories, CreatesEveryMissingFolderPrivately)
{
    vc::test::TempDir dir;
    const fs::path deep = dir / "one" / "two" / "three";
    ASSERT_TRUE(IsOk(CreateAllDirectories(deep.string())));
    // Every level is checked, not just the last, since a parent made with wider permissions would
    // go unnoticed otherwise.
    for (const fs::path& folder : {dir / "one", dir / "one" / "two", deep}) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_EQ(permissions_of(folder), 0700u) << folder;
    }
    // Repeating the call on an existing folder succeeds, also with a trailing separator.
    EXPECT_TRUE(IsOk(CreateAllDirectories(deep.string() + "/")));

    write_text(dir / "file", "x");
    // A plain file is refused both as the folder itself and as a parent on the way to it.
    EXPECT_TRUE(IsRefused(CreateAllDirectories((dir / "file").string())));
    EXPECT_TRUE(IsRefused(CreateAllDirectories((dir / "file" / "below").string())));
    EXPECT_TRUE(IsRefused(CreateAllDirectories("")));
}

TEST(CreateAllDirectories, EveryFolderMadeSurvivesAPowerLossWithOneFlushEach)
{
    const struct
    {
        const char* label;
        std::vector<std::string> existing;
        std::string path;
        std::uint64_t flushes;
    } cases[] = {
        {"three new levels", {}, "one/two/three", 3},
        {"trailing separators", {}, "one/two//", 2},
        {"below an existing folder", {"one"}, "one/two/three", 2},
        {"a name ending in a space", {}, "one/two ", 2},
        {"all there already", {"one/two"}, "one/two", 0},
    };
    // The expected flushes equal the number of folders that had to be made: "one/two/three" costs
    // 3 from nothing but 2 when "one" exists, extra separators add none, and a path that is
    // already complete costs 0.
    for (const auto& c : cases) {
        vc::test::TempDir dir;
        for (const auto& folder : c.existing)
            fs::create_directories(dir / folder);
        FaultFileSystem file_system(dir.path());
        ASSERT_TRUE(IsOk(CreateAllDirectories((dir.path() / c.path).string(), file_system))) << c.label;
        EXPECT_EQ(file_system.count(vc::test::kOpSyncDirectory), c.flushes) << c.label;

        // The flush count alone would not show that the right folders were flushed; losing power
        // afterwards does.
        file_system.power_loss();
        EXPECT_TRUE(fs::is_directory(dir.path() / c.path)) << c.label;
    }
}

TEST(CreateAllDirectories, AFailedFlushIsRefused)
{
    vc::test::TempDir dir;
    FaultFileSystem file_system(dir.path());
    // Two new levels need two flushes, so this fails the last one, when both folders have already
    // been made. The call must still report it.
    file_system.fail_at(2, vc::test::kOpSyncDirectory, FaultAction::error, EIO);
    EXPECT_TRUE(IsRefused(CreateAllDirectories((dir / "one" / "two").string(), file_system)));
    EXPECT_TRUE(file_system.triggered());
}

TEST(DeleteAllFiles, EmptiesTheTreeAndKeepsTheFolder)
{
    FolderFixture f;
    const fs::path db = f.base / "user" / "office";
    fs::create_directories(db / "datastreams" / "deeper");
    write_text(db / "vellumcrest.dat", "data");
    write_text(db / "datastreams" / "stream", "s");
    write_text(db / "datastreams" / "deeper" / "stream", "s");
    // The empty last argument names no file to keep, so everything below the folder goes while the
    // folder itself stays.
    EXPECT_TRUE(IsOk(DeleteAllFiles(f.base.string(), db.string(), "")));
    EXPECT_TRUE(fs::is_directory(db));
    EXPECT_TRUE(fs::is_empty(db));
}

TEST(DeleteAllFiles, KeptFileInASubfolderMakesItFail)
{
    FolderFixture f;
    const fs::path db = f.base / "user" / "office";
    fs::create_directories(db / "sub");
    write_text(db / "keep.me", "top");
    write_text(db / "other", "o");
    write_text(db / "sub" / "keep.me", "below");
    write_text(db / "sub" / "gone", "g");

    vc::test::LogCapture log;
    const vc::Status status = DeleteAllFiles(f.base.string(), db.string(), "keep.me");
    // The kept file prevents the removal of its subfolder, and the refusal names that subfolder,
    // not the file.
    EXPECT_TRUE(IsRefused(status, "DeleteAllFiles: cannot delete " + (db / "sub").string()));
    EXPECT_TRUE(log.contains("DeleteAllFiles: cannot delete " + (db / "sub").string()));
    EXPECT_EQ(read_text(db / "sub" / "keep.me"), "below");
    // The other file in the subfolder is deleted even though the call as a whole fails, so a
    // refusal does not mean that nothing changed.
    EXPECT_FALSE(fs::exists(db / "sub" / "gone"));
    // The comparison is exact: a name differing in case is deleted.
    write_text(db / "sub" / "KEEP.ME", "x");
    EXPECT_FALSE(DeleteAllFiles(f.base.string(), db.string(), "keep.me"));
    EXPECT_FALSE(fs::exists(db / "sub" / "KEEP.ME"));
}

// The missing part may be the last folder, its parent or the base itself. There is nothing to
// delete in any of these cases, so all three succeed.
TEST(DeleteAllFiles, MissingFolderSucceeds)
{
    FolderFixture f;
    EXPECT_TRUE(IsOk(DeleteAllFiles(f.base.string(), (f.base / "user" / "absent").string(), "")));
    EXPECT_TRUE(IsOk(DeleteAllFiles(f.base.string(), (f.base / "nobody" / "office").string(), "")));
    EXPECT_TRUE(IsOk(DeleteAllFiles((f.dir / "no-base").string(), (f.dir / "no-base" / "u").string(), "")));
}

TEST(DeleteAllFiles, DeletesLinksAsLinksAndKeepsTheirTargets)
{
    FolderFixture f;
    const fs::path db = f.base / "user" / "office";
    fs::create_directory_symlink(f.outside, db / "to-outside-folder");
    fs::create_symlink(f.outside / "precious", db / "to-outside-file");
    fs::create_symlink(f.dir / "dangling", db / "dangling");
    EXPECT_TRUE(IsOk(DeleteAllFiles(f.base.string(), db.string(), "")));
    // Counts the entries themselves, so a leftover dangling link would be noticed here, while an
    // exists check would follow it and report nothing.
    EXPECT_TRUE(fs::is_empty(db));
    EXPECT_EQ(read_text(f.outside / "precious"), "keep me");
}

TEST(DeleteAllFiles, RefusesAFolderReachedThroughALink)
{
    FolderFixture f;
    fs::create_directories(f.outside / "office");
    write_text(f.outside / "office" / "victim", "v");
    fs::create_directory_symlink(f.outside, f.base / "linked-user");
    fs::create_directory_symlink(f.outside / "office", f.base / "user" / "linked-office");

    // The link stands in the middle of the path, at its end, and directly below the base. Each
    // position must be refused, since following the link would delete files outside the base.
    for (const fs::path& path :
         {f.base / "linked-user" / "office", f.base / "user" / "linked-office", f.base / "linked-user"}) {
        EXPECT_TRUE(IsRefused(DeleteAllFiles(f.base.string(), path.string(), ""))) << path;
    }
    EXPECT_EQ(read_text(f.outside / "office" / "victim"), "v");
    EXPECT_EQ(read_text(f.outside / "precious"), "keep me");
}

TEST(DeleteAllFiles, RefusesPathsNotStrictlyBelowTheBaseBeforeTouchingAFile)
{
    FolderFixture f;
    const std::string base = f.base.string();
    // A plain prefix comparison would let "-other" and the climbing paths through. The path with a
    // single dot never leaves the base, yet it is refused as well.
    const struct
    {
        const char* label;
        std::string path;
    } cases[] = {
        {"empty", ""},
        {"root", "/"},
        {"roots", "///"},
        {"the base itself", base},
        {"the base with a slash", base + "/"},
        {"the base's parent", f.dir.path().string()},
        {"a sibling", f.outside.string()},
        {"a name sharing the base's prefix", base + "-other/user"},
        {"climbing out", base + "/user/../../outside"},
        {"climbing to the base", base + "/.."},
        {"a dot", base + "/./user"},
        {"relative", "base/user/office"},
    };
    for (const auto& c : cases) {
        // No fault is set, so this file system only counts. A count of 0 proves that the refusal
        // rests on the path text alone, before any file operation.
        FaultFileSystem file_system(f.dir.path());
        EXPECT_TRUE(IsRefused(DeleteAllFiles(base, c.path, "", file_system))) << c.label;
        EXPECT_EQ(file_system.count(vc::test::kOpAll), 0u) << c.label;
    }
    EXPECT_TRUE(IsRefused(DeleteAllFiles("", "/tmp/x", "")));
    EXPECT_EQ(read_text(f.outside / "precious"), "keep me");
    EXPECT_TRUE(fs::is_directory(f.base / "user" / "office"));
}

TEST(DeleteAllFiles, StopsAtTheFirstFailedDeletion)
{
    FolderFixture f;
    const fs::path db = f.base / "user" / "office";
    write_text(db / "a", "a");
    write_text(db / "b", "b");
    FaultFileSystem file_system(f.dir.path());
    // Which of the two files comes first is not assumed: the first removal fails whichever it is,
    // so both must still exist and no second removal may be tried.
    file_system.fail_at(1, vc::test::kOpRemove, FaultAction::error, EACCES);
    EXPECT_TRUE(IsRefused(DeleteAllFiles(f.base.string(), db.string(), "", file_system)));
    EXPECT_EQ(file_system.count(vc::test::kOpRemove), 1u);
    EXPECT_TRUE(fs::exists(db / "a") && fs::exists(db / "b"));
}

TEST(MoveFileWithCopyAllowed, RenamesWithinOneFileSystem)
{
    vc::test::TempDir dir;
    write_text(dir / "from", "content");
    EXPECT_TRUE(IsOk(MoveFileWithCopyAllowed((dir / "from").string(), (dir / "to").string())));
    EXPECT_FALSE(fs::exists(dir / "from"));
    EXPECT_EQ(read_text(dir / "to"), "content");
    EXPECT_TRUE(IsRefused(MoveFileWithCopyAllowed("", (dir / "to").string())));
    EXPECT_TRUE(IsRefused(MoveFileWithCopyAllowed((dir / "to").string(), "")));
}

// Both ways of moving must refuse an existing target and leave both files.
TEST(MoveFileWithCopyAllowed, NeverReplacesAnExistingName)
{
    vc::test::TempDir dir;
    CrossDeviceFileSystem cross(vc::platform::real_file_system());
    // The same checks run once with a working rename and once with the copy that replaces it.
    vc::platform::FileSystem* systems[] = {&vc::platform::real_file_system(), &cross};
    for (vc::platform::FileSystem* file_system : systems) {
        // Both files are written again in each pass, so the second does not depend on what the
        // first left.
        write_text(dir / "from", "new");
        write_text(dir / "to", "old");
        EXPECT_TRUE(
            IsRefused(MoveFileWithCopyAllowed((dir / "from").string(), (dir / "to").string(), *file_system)));
        EXPECT_EQ(read_text(dir / "from"), "new");
        EXPECT_EQ(read_text(dir / "to"), "old");
    }
}

TEST(MoveFileWithCopyAllowed, CopiesAcrossFileSystemsIntoAPrivateFlushedFile)
{
    vc::test::TempDir dir;
    // At 200 KiB the content is larger than a small copy buffer. The pattern starts 3, 10, 17 and
    // takes on every byte value, zero included, so a copy that stopped at a zero byte would be
    // caught.
    std::string content(200 * 1024, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + 3);
    write_text(dir / "from", content);
    ::chmod((dir / "from").c_str(), 0644);

    FaultFileSystem file_system(dir.path());
    // Only the first rename fails, with the error for a move between file systems, which sends the
    // call to the copying path.
    file_system.fail_at(1, vc::test::kOpRename, FaultAction::error, EXDEV);
    EXPECT_TRUE(IsOk(MoveFileWithCopyAllowed((dir / "from").string(), (dir / "to").string(), file_system)));
    EXPECT_TRUE(file_system.triggered());
    EXPECT_FALSE(fs::exists(dir / "from"));
    EXPECT_EQ(read_text(dir / "to"), content);
    // The source was set to 0644, so its mode is not carried over: the copy is readable and
    // writable by the owner only.
    EXPECT_EQ(permissions_of(dir / "to"), 0600u);
    // One flush for the file's data and one for the folder that holds its new name; without the
    // second, a power loss could take the name away.
    EXPECT_EQ(file_system.count(vc::test::kOpSync), 1u);
    EXPECT_EQ(file_system.count(vc::test::kOpSyncDirectory), 1u);
}

TEST(MoveFileWithCopyAllowed, AFailedCopyKeepsTheOriginalAndLeavesNoPartialFile)
{
    vc::test::TempDir dir;
    write_text(dir / "from", std::string(100 * 1024, 'x'));
    // The faults fall at different stages of the copy. Failing the second write leaves a partial
    // target to clean up. Failing the folder flush comes when the data is complete, and even then
    // the target must go and the original stay.
    const struct
    {
        unsigned kind;
        std::uint64_t n;
    } faults[] = {{vc::test::kOpWrite, 2},
                  {vc::test::kOpSync, 1},
                  {vc::test::kOpSyncDirectory, 1},
                  {vc::test::kOpRead, 1}};
    for (const auto& fault : faults) {
        FaultFileSystem inner(dir.path());
        // The refusing layer sits on the outside, so renames never reach the inner file system,
        // while reads, writes and flushes do and can be made to fail there.
        CrossDeviceFileSystem cross(inner);
        inner.fail_at(fault.n, fault.kind, FaultAction::error, EIO);
        EXPECT_TRUE(IsRefused(MoveFileWithCopyAllowed((dir / "from").string(), (dir / "to").string(), cross)))
            << fault.kind;
        EXPECT_TRUE(inner.triggered()) << fault.kind;
        // The original survives each fault, which is why it is written once, before the loop.
        EXPECT_EQ(fs::file_size(dir / "from"), 100u * 1024) << fault.kind;
        EXPECT_FALSE(fs::exists(dir / "to")) << fault.kind;
    }
}

TEST(MoveFileWithCopyAllowed, MovesALinkAsALinkAcrossFileSystems)
{
    vc::test::TempDir dir;
    write_text(dir / "target", "t");
    fs::create_symlink("target", dir / "link");
    CrossDeviceFileSystem cross(vc::platform::real_file_system());
    EXPECT_TRUE(IsOk(MoveFileWithCopyAllowed((dir / "link").string(), (dir / "moved").string(), cross)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
    ASSERT_TRUE(fs::is_symlink(dir / "moved"));
    // The link text is carried over as it was, still relative and not resolved to a full path.
    EXPECT_EQ(fs::read_symlink(dir / "moved"), fs::path("target"));
    EXPECT_EQ(read_text(dir / "target"), "t");
}

// The same tree moved by rename and by copy ends up the same.
TEST(MoveAllFiles, MovesTheTreeKeepingLinksAndEmptiedFolders)
{
    CrossDeviceFileSystem cross(vc::platform::real_file_system());
    vc::platform::FileSystem* systems[] = {&vc::platform::real_file_system(), &cross};
    for (vc::platform::FileSystem* file_system : systems) {
        FolderFixture f;
        const fs::path source = f.dir / "source";
        const fs::path target = f.dir / "target";
        fs::create_directories(source / "sub" / "deeper");
        // This subfolder exists on both sides, so its content has to be merged into it, while
        // "deeper" has to be made in the target.
        fs::create_directories(target / "sub");
        write_text(source / "a", "A");
        write_text(source / "sub" / "b", "B");
        write_text(source / "sub" / "deeper" / "c", "C");
        fs::create_directory_symlink(f.outside, source / "sub" / "link");

        // The trailing separator on the source must not change where the entries end up.
        EXPECT_TRUE(IsOk(MoveAllFiles(source.string() + "/", target.string(), *file_system)));
        EXPECT_EQ(read_text(target / "a"), "A");
        EXPECT_EQ(read_text(target / "sub" / "b"), "B");
        EXPECT_EQ(read_text(target / "sub" / "deeper" / "c"), "C");
        ASSERT_TRUE(fs::is_symlink(target / "sub" / "link"));
        EXPECT_EQ(fs::read_symlink(target / "sub" / "link"), f.outside);
        EXPECT_EQ(permissions_of(target / "sub" / "deeper"), 0700u);
        // Only files and links leave the source. Its folders stay behind, emptied.
        EXPECT_TRUE(fs::is_directory(source / "sub" / "deeper"));
        EXPECT_TRUE(fs::is_empty(source / "sub" / "deeper"));
        // The single entry left is "deeper"; the file "b" and the link have gone.
        EXPECT_EQ(std::distance(fs::directory_iterator(source / "sub"), fs::directory_iterator()), 1);
        EXPECT_EQ(read_text(f.outside / "precious"), "keep me");
        EXPECT_FALSE(fs::exists(f.outside / "b"));
    }
}

TEST(MoveAllFiles, StopsAtAnExistingNameOrAFolderThatIsNot)
{
    FolderFixture f;
    const fs::path source = f.dir / "source";
    const fs::path target = f.dir / "target";
    fs::create_directories(source / "sub");
    fs::create_directories(target);
    write_text(source / "a", "new");
    write_text(target / "a", "old");
    vc::test::LogCapture log;
    // The name "a" is taken in the target, so the move is refused and both files keep their
    // content.
    EXPECT_TRUE(IsRefused(MoveAllFiles(source.string(), target.string()), "MoveAllFiles: move file failed"));
    EXPECT_EQ(read_text(source / "a"), "new");
    EXPECT_EQ(read_text(target / "a"), "old");

    // A link in the target where a folder belongs is not entered.
    fs::remove_all(source);
    fs::create_directories(source / "nested");
    write_text(source / "nested" / "b", "B");
    fs::create_directory_symlink(f.outside, target / "nested");
    // Entering the link would put "b" into the outside folder, so the move is refused and the file
    // stays in the source.
    EXPECT_TRUE(IsRefused(MoveAllFiles(source.string(), target.string())));
    EXPECT_FALSE(fs::exists(f.outside / "b"));
    EXPECT_EQ(read_text(source / "nested" / "b"), "B");
}

TEST(MoveAllFiles, RefusesEmptyPathsAndTheRoot)
{
    vc::test::TempDir dir;
    const std::string folder = dir.path().string();
    FaultFileSystem file_system(dir.path());
    EXPECT_TRUE(IsRefused(MoveAllFiles("", folder, file_system), "MoveAllFiles: empty path"));
    EXPECT_TRUE(IsRefused(MoveAllFiles(folder, "", file_system), "MoveAllFiles: empty path"));
    EXPECT_TRUE(IsRefused(MoveAllFiles("/", folder, file_system), "MoveAllFiles: path is drive root"));
    EXPECT_TRUE(IsRefused(MoveAllFiles(folder, "//", file_system), "MoveAllFiles: path is drive root"));
    // Checked before the last call, because that one may use the file system. The four refusals
    // above must not have touched it.
    EXPECT_EQ(file_system.count(vc::test::kOpAll), 0u);
    // A missing source has nothing to move, so it counts as success, unlike an empty path.
    EXPECT_TRUE(IsOk(MoveAllFiles((dir / "missing").string(), folder, file_system)));
}

} // namespace
