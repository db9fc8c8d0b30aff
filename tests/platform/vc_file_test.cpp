/*
 * Runs the file system layer on real temporary folders and checks error numbers, file contents and
 * whether the File handle is open afterwards. The transfer loop is tested apart from any file,
 * with scripted results, because short transfers and interrupts cannot be produced at will on a
 * real one. The last tests use FaultFileSystem, a double that fails, stops or crashes at a chosen
 * operation, and pin down what is left on disk then. The helpers read and write through standard
 * streams, so set-up and checks do not depend on the code under test.
 */
#include "platform/vc_file.h"

#include "support/fault_file_system.h"
#include "support/fifo_unblocker.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vc::platform::Access;
using vc::platform::Disposition;
using vc::platform::File;
using vc::platform::OpenOptions;

// A file that cannot be opened gives an empty string, so a comparison with expected text fails
// without an exception. The stream buffer iterators keep white space as it is.
std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The temporary stream is closed at the end of the statement, so the
// text is in the file before the next call.
void write_text(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Fields not named here keep their defaults; tests that need no_follow or regular_file_only set
// them on the result.
OpenOptions options(Access access, Disposition disposition, bool lock = false)
{
    OpenOptions result;
    result.access = access;
    result.disposition = disposition;
    result.exclusive_lock = lock;
    return result;
}

// A scripted transfer: each step moves that many bytes, or fails with -errno.
struct LoopCase
{
    const char* name;
    bool is_write;
    std::size_t count;
    std::vector<long> steps;
    int expected_error;
    // Bytes moved before the end or the error, so a failed transfer still reports its progress.
    std::size_t expected_done;
};

TEST(TransferLoop, RetriesShortTransfersAndInterruptsAndStopsOnErrors)
{
    // A step of 0 means the end of the file for a read, which succeeds with fewer bytes, but EIO
    // for a write, which would otherwise repeat forever. In "interrupted then done" the calls
    // should see the offsets 0, 0, 4 and 4: an interrupt moves nothing and the same piece is tried
    // again.
    const LoopCase cases[] = {
        {"whole at once", false, 10, {10}, 0, 10},
        {"short pieces", true, 10, {3, 3, 4}, 0, 10},
        {"interrupted then done", true, 10, {-EINTR, 4, -EINTR, 6}, 0, 10},
        {"read stops at end of file", false, 100, {40, 0}, 0, 40},
        {"write moving nothing fails", true, 10, {4, 0}, EIO, 4},
        {"error after progress", false, 10, {5, -ENOSPC}, ENOSPC, 5},
        {"nothing to do", true, 0, {}, 0, 0},
    };
    for (const auto& c : cases) {
        std::deque<long> steps(c.steps.begin(), c.steps.end());
        std::vector<std::size_t> offsets;
        // A value that no case expects, so the loop has to set the count itself, even when there
        // is nothing to do.
        std::size_t done = 99;
        const int error = vc::platform::detail::transfer_loop(
            [&](std::size_t offset, std::size_t left) -> ssize_t {
                offsets.push_back(offset);
                EXPECT_FALSE(steps.empty()) << c.name;
                // A call beyond the script is already marked as a failure; returning 0 lets the
                // loop end and avoids taking the front of an empty queue.
                if (steps.empty())
                    return 0;
                const long step = steps.front();
                steps.pop_front();
                if (step < 0) {
                    // Mimics a system call, which returns -1 and leaves the reason in errno.
                    errno = static_cast<int>(-step);
                    return -1;
                }
                EXPECT_LE(static_cast<std::size_t>(step), left) << c.name;
                return step;
            },
            c.count, c.is_write, done);
        EXPECT_EQ(error, c.expected_error) << c.name;
        EXPECT_EQ(done, c.expected_done) << c.name;
        // Steps left over would mean that the loop gave up too early.
        EXPECT_TRUE(steps.empty()) << c.name;
        // Each retry continues where the previous piece ended.
        for (std::size_t i = 1; i < offsets.size(); ++i)
            EXPECT_GE(offsets[i], offsets[i - 1]) << c.name;
    }
}

TEST(RealFileSystem, PositionedReadsStopAtEndAndWritesExtend)
{
    vc::test::TempDir dir;
    auto& fs = vc::platform::real_file_system();
    File file;
    ASSERT_EQ(fs.open((dir / "f").string(), options(Access::read_write, Disposition::create_new), file), 0);
    const std::string text(40, 'x');
    ASSERT_EQ(fs.write_at(file, 0, text.data(), text.size()), 0);
    char buffer[100];
    std::size_t got = 0;
    // Asking for 100 bytes of a 40-byte file is no error: the call returns 0 and the count tells
    // how much there was.
    EXPECT_EQ(fs.read_at(file, 0, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(got, 40u);
    // A write beyond the end leaves a hole that reads as zeros.
    ASSERT_EQ(fs.write_at(file, 1'000, "y", 1), 0);
    std::uint64_t size = 0;
    // One byte at offset 1000 makes the file 1001 bytes long, though just 41 were written.
    ASSERT_EQ(fs.size(file, size), 0);
    EXPECT_EQ(size, 1'001u);
    ASSERT_EQ(fs.read_at(file, 500, buffer, 1, got), 0);
    EXPECT_EQ(buffer[0], 0);
    ASSERT_EQ(fs.truncate(file, 10), 0);
    ASSERT_EQ(fs.size(file, size), 0);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(fs.sync(file), 0);
}

TEST(RealFileSystem, OpenDispositionsAndSymlinkRefusal)
{
    vc::test::TempDir dir;
    auto& fs = vc::platform::real_file_system();
    const std::string path = (dir / "f").string();
    File file;
    EXPECT_EQ(fs.open(path, options(Access::read_only, Disposition::open_existing), file), ENOENT);
    ASSERT_EQ(fs.open(path, options(Access::read_write, Disposition::create_new), file), 0);
    // The handle still holds the file created on the line before. The failed open has to leave it
    // closed, not with the earlier file in it.
    EXPECT_EQ(fs.open(path, options(Access::read_write, Disposition::create_new), file), EEXIST);
    EXPECT_FALSE(file.is_open());

    ASSERT_EQ(::symlink(path.c_str(), (dir / "link").c_str()), 0);
    OpenOptions no_follow = options(Access::read_only, Disposition::open_existing);
    no_follow.no_follow = true;
    // The refusal applies to the link itself. The same open succeeds below with no_follow off, so
    // the link was the one reason for it.
    EXPECT_EQ(fs.open((dir / "link").string(), no_follow, file), ELOOP);
    no_follow.no_follow = false;
    EXPECT_EQ(fs.open((dir / "link").string(), no_follow, file), 0);
}

TEST(RealFileSystem, RegularFileOnlyRefusesAFifoOrAFolderWithoutWaitingInEveryOpen)
{
    vc::test::TempDir dir;
    auto& fs = vc::platform::real_file_system();
    write_text(dir / "file", "12345");
    std::filesystem::create_directory(dir / "folder");
    // A plain open of a fifo for reading waits until a writer appears, so the refusal must come
    // from an open that does not block.
    const vc::test::FifoUnblocker fifo((dir / "fifo").string());
    ASSERT_TRUE(fifo.made());
    File folder;
    ASSERT_EQ(fs.open_folder(dir.path().string(), folder), 0);
    struct Case
    {
        const char* name;
        Access access;
        Disposition disposition;
        int error;
    };
    const Case cases[] = {
        {"file", Access::read_only, Disposition::open_existing, 0},
        {"file", Access::read_write, Disposition::open_always, 0},
        {"fifo", Access::read_only, Disposition::open_existing, EINVAL},
        {"fifo", Access::read_write, Disposition::open_always, EINVAL},
        {"folder", Access::read_only, Disposition::open_existing, EINVAL},
    };
    for (const Case& c : cases) {
        OpenOptions regular = options(c.access, c.disposition);
        regular.no_follow = true;
        regular.regular_file_only = true;
        const std::string trace = std::string(c.name) + (c.access == Access::read_only ? " read" : " write");
        // The same request goes through three ways of opening, by path, relative to an open folder
        // and beneath a root, which have to agree in their errors.
        File by_path;
        File in_folder;
        File beneath;
        EXPECT_EQ(fs.open((dir / c.name).string(), regular, by_path), c.error) << trace;
        EXPECT_EQ(fs.open_in(folder, c.name, regular, in_folder), c.error) << trace;
        EXPECT_EQ(fs.open_beneath(dir.path().string(), {c.name}, regular, beneath), c.error) << trace;
        for (const File* opened : {&by_path, &in_folder, &beneath}) {
            EXPECT_EQ(opened->is_open(), c.error == 0) << trace;
            // What reads and writes the file expects: a descriptor that blocks.
            if (opened->is_open())
                EXPECT_EQ(::fcntl(opened->fd(), F_GETFL) & O_NONBLOCK, 0) << trace;
        }
    }
    struct stat after
    {
    };
    // The fifo must still be there as a fifo: the refused open_always may not have replaced it
    // with a regular file.
    ASSERT_EQ(::lstat((dir / "fifo").c_str(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
}

TEST(RealFileSystem, ExclusiveLockRefusesASecondOpenUntilTheFirstCloses)
{
    vc::test::TempDir dir;
    auto& fs = vc::platform::real_file_system();
    const std::string path = (dir / "db").string();
    File first;
    ASSERT_EQ(fs.open(path, options(Access::read_write, Disposition::create_new, true), first), 0);
    File second;
    // Both opens are made by this one process, yet the second is refused. The lock therefore has
    // to belong to the open file, not to the process; a classic fcntl record lock would let the
    // second open through.
    EXPECT_EQ(fs.open(path, options(Access::read_write, Disposition::open_existing, true), second),
              vc::platform::kHeldByAnotherProcess);
    EXPECT_FALSE(second.is_open());
    // An open without the lock is not refused (the lock is advisory).
    EXPECT_EQ(fs.open(path, options(Access::read_only, Disposition::open_existing), second), 0);
    // Closing the file is what gives the lock up; there is no separate unlock.
    first.close();
    EXPECT_EQ(fs.open(path, options(Access::read_write, Disposition::open_existing, true), second), 0);
}

TEST(RealFileSystem, OpenInAFolderStaysInsideItAndLocksAsOpenDoes)
{
    vc::test::TempDir dir;
    auto& fs = vc::platform::real_file_system();
    std::filesystem::create_directories(dir / "held/AA/BB");
    write_text(dir / "held/AA/BB/name.dat", "inside");
    write_text(dir / "outside.dat", "outside");
    File folder;
    ASSERT_EQ(fs.open_folder((dir / "held").string(), folder), 0);
    // A regular file is no folder to open names in. The folder is opened once more afterwards, so
    // the test does not depend on what a failed call leaves in the handle.
    EXPECT_EQ(fs.open_folder((dir / "outside.dat").string(), folder), ENOTDIR);
    ASSERT_EQ(fs.open_folder((dir / "held").string(), folder), 0);

    File file;
    const OpenOptions locked = options(Access::read_only, Disposition::open_existing, true);
    ASSERT_EQ(fs.open_in(folder, "AA/BB/name.dat", locked, file), 0);
    char text[6] = {};
    std::size_t got = 0;
    ASSERT_EQ(fs.read_at(file, 0, text, sizeof text, got), 0);
    EXPECT_EQ(std::string(text, got), "inside");
    File second;
    // The lock taken by open_in is seen by a second open_in and by an open of the full path, so
    // the two ways exclude each other.
    EXPECT_EQ(fs.open_in(folder, "AA/BB/name.dat", locked, second), vc::platform::kHeldByAnotherProcess);
    EXPECT_EQ(fs.open((dir / "held/AA/BB/name.dat").string(), locked, second),
              vc::platform::kHeldByAnotherProcess);
    EXPECT_EQ(fs.open_in(folder, "AA/BB/missing.dat", locked, second), ENOENT);

    // Names that would lead out of the folder, or are not names at all.
    const std::string hostile[] = {
        "",
        "/",
        "../outside.dat",
        "AA/../../outside.dat",
        "AA/./BB/name.dat",
        "AA//BB/name.dat",
        "AA/BB/",
        (dir / "outside.dat").string(),
        "AA/BB/..",
        ".",
        std::string("AA/\0x", 5),
    };
    // Refusal goes by the form of the name, not by where it leads: "AA/./BB/name.dat" and
    // "AA//BB/name.dat" would reach the file inside and are refused as well. The last name is
    // built with its length, 5, because a string made from the literal alone would end at the zero
    // byte.
    for (const std::string& relative : hostile) {
        File opened;
        EXPECT_EQ(
            fs.open_in(folder, relative, options(Access::read_only, Disposition::open_existing), opened),
            EINVAL)
            << relative;
        EXPECT_FALSE(opened.is_open()) << relative;
    }
    // A File that was never opened is no folder to start from, even with a good name.
    EXPECT_EQ(fs.open_in(File(), "AA/BB/name.dat", locked, file), EINVAL);

    // A file system without relative opens says so, and its callers use paths.
    vc::test::FaultFileSystem doubled(dir / "held");
    // ENOTSUP is a different answer from the errors above, so a caller can tell a missing ability
    // from a refused name.
    EXPECT_EQ(doubled.open_folder((dir / "held").string(), second), ENOTSUP);
    EXPECT_EQ(doubled.open_in(folder, "AA/BB/name.dat", locked, second), ENOTSUP);
}

TEST(RealFileSystem, RenameWithoutReplaceRefusesAnExistingTarget)
{
    vc::test::TempDir dir;
    auto& fs = vc::platform::real_file_system();
    write_text(dir / "a", "A");
    write_text(dir / "b", "B");
    // The refused rename leaves both files as they were; the next line checks the target, and the
    // second rename needs the source.
    EXPECT_EQ(fs.rename((dir / "a").string(), (dir / "b").string(), false), EEXIST);
    EXPECT_EQ(read_text(dir / "b"), "B");
    EXPECT_EQ(fs.rename((dir / "a").string(), (dir / "b").string(), true), 0);
    EXPECT_EQ(read_text(dir / "b"), "A");
    EXPECT_FALSE(std::filesystem::exists(dir / "a"));
    EXPECT_EQ(fs.rename((dir / "b").string(), (dir / "c").string(), false), 0);
    EXPECT_EQ(fs.sync_directory(dir.path().string()), 0);
    EXPECT_EQ(fs.remove((dir / "c").string()), 0);
    // Removing what is already gone is reported, not passed over as success.
    EXPECT_EQ(fs.remove((dir / "c").string()), ENOENT);
}

TEST(RealFileSystem, DirectoriesAreCreatedListedAndRemoved)
{
    vc::test::TempDir dir;
    auto& fs = vc::platform::real_file_system();
    const std::string sub = (dir / "sub").string();
    ASSERT_EQ(fs.create_directory(sub), 0);
    EXPECT_EQ(fs.create_directory(sub), EEXIST);
    write_text(dir / "file", "x");
    std::vector<vc::platform::DirectoryEntry> entries;
    ASSERT_EQ(fs.list_directory(dir.path().string(), entries), 0);
    // A folder is listed in no fixed order, so the entries are sorted before they are checked by
    // position.
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
    // Exactly the two entries made here: "." and ".." are not listed.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "file");
    EXPECT_EQ(entries[0].kind, vc::platform::EntryKind::file);
    EXPECT_EQ(entries[1].name, "sub");
    EXPECT_EQ(entries[1].kind, vc::platform::EntryKind::directory);
    // The folder is empty, as rmdir requires.
    EXPECT_EQ(fs.remove_directory(sub), 0);
    EXPECT_EQ(fs.list_directory(sub, entries), ENOENT);
}

TEST(RealFileSystem, LinksAreReportedAndDescribedWithoutBeingFollowed)
{
    vc::test::TempDir dir;
    auto& fs = vc::platform::real_file_system();
    const std::string sub = (dir / "sub").string();
    ASSERT_EQ(fs.create_directory(sub), 0);
    write_text(dir / "file", "12345");
    // The target is stored as given and resolved from the folder of the link, so "sub" means the
    // folder beside it.
    ASSERT_EQ(fs.create_link("sub", (dir / "to-sub").string()), 0);
    EXPECT_EQ(fs.create_link("file", (dir / "to-sub").string()), EEXIST);
    // A link can be made to a target that does not exist; it is listed and read like the others.
    ASSERT_EQ(fs.create_link("nowhere", (dir / "dangling").string()), 0);

    std::vector<vc::platform::DirectoryEntry> entries;
    ASSERT_EQ(fs.list_directory(dir.path().string(), entries), 0);
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
    // Sorted, they are "dangling", "file", "sub" and "to-sub", so the links stand first and last.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "dangling");
    EXPECT_EQ(entries[0].kind, vc::platform::EntryKind::symbolic_link);
    EXPECT_EQ(entries[3].name, "to-sub");
    EXPECT_EQ(entries[3].kind, vc::platform::EntryKind::symbolic_link);
    // A folder reached through a link as the last component is not listed.
    EXPECT_NE(fs.list_directory((dir / "to-sub").string(), entries), 0);

    vc::platform::EntryStatus status;
    // The status is that of the link, although its target is a folder.
    ASSERT_EQ(fs.status((dir / "to-sub").string(), status), 0);
    EXPECT_EQ(status.kind, vc::platform::EntryKind::symbolic_link);
    ASSERT_EQ(fs.status(sub, status), 0);
    EXPECT_EQ(status.kind, vc::platform::EntryKind::directory);
    // create_directory was given no permissions, so this is what a new folder gets: access for its
    // owner alone.
    EXPECT_EQ(status.permissions, 0700u);
    ASSERT_EQ(fs.status((dir / "file").string(), status), 0);
    EXPECT_EQ(status.kind, vc::platform::EntryKind::file);
    EXPECT_EQ(status.size, 5u);
    EXPECT_EQ(fs.status((dir / "missing").string(), status), ENOENT);

    std::string target;
    ASSERT_EQ(fs.read_link((dir / "dangling").string(), target), 0);
    EXPECT_EQ(target, "nowhere");
    // Long enough to outgrow a small fixed buffer, so a truncated target would be noticed. The
    // limit on the length of a file name does not matter, since the target is just stored text.
    const std::string long_target(1000, 'x');
    ASSERT_EQ(fs.create_link(long_target, (dir / "long").string()), 0);
    ASSERT_EQ(fs.read_link((dir / "long").string(), target), 0);
    EXPECT_EQ(target, long_target);
    // The error tells a file that is no link from one that is missing.
    EXPECT_EQ(fs.read_link((dir / "file").string(), target), EINVAL);
}

TEST(ParentDirectory, SplitsAtTheLastSeparator)
{
    // A file directly under the root keeps "/" as its folder, and a bare name gives ".", so
    // neither result is an empty path.
    EXPECT_EQ(vc::platform::parent_directory("/a/b/c.dat"), "/a/b");
    EXPECT_EQ(vc::platform::parent_directory("/c.dat"), "/");
    EXPECT_EQ(vc::platform::parent_directory("c.dat"), ".");
}

// The crash model the storage tests rely on.
TEST(FaultFileSystem, PowerLossKeepsOnlyWhatWasSynced)
{
    vc::test::TempDir dir;
    // Written before the double exists, so it counts as already on disk.
    write_text(dir / "old", "old");
    vc::test::FaultFileSystem fs(dir.path());
    const std::string folder = dir.path().string();
    File file;
    ASSERT_EQ(fs.open((dir / "old").string(), options(Access::read_write, Disposition::open_existing), file),
              0);
    // The first write is synced and the second is not, so after the crash the file holds "OLD+"
    // and not "lost".
    ASSERT_EQ(fs.write_at(file, 0, "OLD+", 4), 0);
    ASSERT_EQ(fs.sync(file), 0);
    ASSERT_EQ(fs.write_at(file, 0, "lost", 4), 0);

    File created;
    ASSERT_EQ(fs.open((dir / "new").string(), options(Access::read_write, Disposition::create_new), created),
              0);
    ASSERT_EQ(fs.write_at(created, 0, "new", 3), 0);
    ASSERT_EQ(fs.sync(created), 0);
    File unnamed;
    ASSERT_EQ(
        fs.open((dir / "unnamed").string(), options(Access::read_write, Disposition::create_new), unnamed),
        0);
    ASSERT_EQ(fs.sync(unnamed), 0);
    // This rename is made durable by the folder sync that follows; the later one to
    // "moved-unsynced" is not. After the crash the file is therefore back under "renamed", with
    // the content synced before.
    ASSERT_EQ(fs.rename((dir / "new").string(), (dir / "renamed").string(), false), 0);
    // Makes the folder entries as they stand now durable, "renamed" and "unnamed" among them. The
    // deletion, the rename and the new file that follow come too late for it.
    ASSERT_EQ(fs.sync_directory(folder), 0);
    ASSERT_EQ(fs.remove((dir / "unnamed").string()), 0);
    ASSERT_EQ(fs.rename((dir / "renamed").string(), (dir / "moved-unsynced").string(), false), 0);
    // Synced data of a file whose folder entry was never synced is lost.
    File orphan;
    ASSERT_EQ(
        fs.open((dir / "orphan").string(), options(Access::read_write, Disposition::create_new), orphan), 0);
    ASSERT_EQ(fs.write_at(orphan, 0, "o", 1), 0);
    ASSERT_EQ(fs.sync(orphan), 0);

    // The count starts when the fault is set: the earlier writes do not matter, and the next one
    // crashes.
    fs.fail_at(1, vc::test::kOpWrite, vc::test::FaultAction::crash);
    EXPECT_THROW(fs.write_at(file, 0, "x", 1), vc::test::SimulatedCrash);
    EXPECT_TRUE(fs.triggered());
    EXPECT_EQ(read_text(dir / "old"), "OLD+");
    EXPECT_EQ(read_text(dir / "renamed"), "new");
    EXPECT_TRUE(std::filesystem::exists(dir / "unnamed")); // its deletion was never synced
    EXPECT_FALSE(std::filesystem::exists(dir / "orphan"));
    EXPECT_FALSE(std::filesystem::exists(dir / "moved-unsynced"));
}

TEST(FaultFileSystem, CountsOperationsAndFailsTheNthOfAKind)
{
    vc::test::TempDir dir;
    vc::test::FaultFileSystem fs(dir.path());
    File file;
    ASSERT_EQ(fs.open((dir / "f").string(), options(Access::read_write, Disposition::create_new), file), 0);
    // The two kinds share one count: the write is the first operation and passes, the sync is the
    // second and fails with the given error.
    fs.fail_at(2, vc::test::kOpWrite | vc::test::kOpSync, vc::test::FaultAction::error, ENOSPC);
    EXPECT_EQ(fs.write_at(file, 0, "a", 1), 0);
    EXPECT_EQ(fs.sync(file), ENOSPC);
    EXPECT_EQ(fs.write_at(file, 1, "b", 1), 0); // one-shot
    fs.fail_at(1, vc::test::kOpRename, vc::test::FaultAction::stop);
    // The stop comes before the rename takes effect, so the text is still found under the old
    // name.
    EXPECT_THROW(fs.rename((dir / "f").string(), (dir / "g").string(), false), vc::test::SimulatedStop);
    // A stop keeps unsynced data: the kernel still has it.
    EXPECT_EQ(read_text(dir / "f"), "ab");
    // Failed operations count too: two writes, then one failed sync and one stopped rename.
    EXPECT_EQ(fs.count(vc::test::kOpWrite), 2u);
    EXPECT_EQ(fs.count(vc::test::kOpSync | vc::test::kOpRename), 2u);
}

} // namespace
