// Building file iterators over a temporary tree: regular files (hidden ones
// too) are listed with their sizes in the walk's order; links met in a walk
// are never followed and FIFOs never opened, while a file the user chose by
// a link is read. A backup iterator lists its single files first and keeps
// aside what it could not list, links, pipes and sockets among them, with
// the run report's codes; imports leave those files out.
#include "support/log_capture.h"
#include "support/special_entries.h"
#include "support/temp_dir.h"
#include "support/ui/refused_backup_sources.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Iterator = VellumcrestFileIterator;
using Strings = std::vector<std::string>;

void WriteFile(const fs::path& path, std::size_t size)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

std::string Str(const fs::path& path)
{
    return path.string();
}

Strings Sorted(Strings values)
{
    std::sort(values.begin(), values.end());
    return values;
}

TEST(FileIteratorWalk, ListsRegularFilesAndNeverFollowsLinksOrOpensFifos)
{
    vc::test::TempDir tree;
    const fs::path root = tree / "root";
    WriteFile(root / "a.txt", 3);
    WriteFile(root / ".hidden", 5);
    WriteFile(root / "sub" / "b.txt", 7);
    fs::create_directories(root / "sub" / "empty");
    fs::create_directory_symlink(root, root / "sub" / "loop");
    fs::create_symlink(root / "a.txt", root / "link.txt");
    ASSERT_EQ(mkfifo(Str(root / "pipe").c_str(), 0600), 0);

    const Iterator folder(Str(root), true, Strings{"Imports"});
    EXPECT_EQ(Sorted(folder.GetPaths()),
              Sorted({Str(root / ".hidden"), Str(root / "a.txt"), Str(root / "sub" / "b.txt")}));
    EXPECT_EQ(folder.GetTotalSize(), 15u);
    // Depth first: the subfolder's file comes right where the subfolder was met.
    const Strings& paths = folder.GetPaths();
    ASSERT_EQ(paths.size(), folder.GetSizes().size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(folder.GetSizes()[i], fs::file_size(paths[i])) << paths[i];

    const Iterator flat(Str(root), false, Strings{"Imports"});
    EXPECT_EQ(Sorted(flat.GetPaths()), Sorted({Str(root / ".hidden"), Str(root / "a.txt")}));

    // Chosen: a link to a file is read; a FIFO is not listed (and does not block).
    const Iterator chosen(Strings{}, 1, "Daily", Strings{Str(root / "link.txt"), Str(root / "pipe")}, "D");
    EXPECT_EQ(chosen.GetPaths(), Strings{Str(root / "link.txt")});
    EXPECT_EQ(chosen.GetSizes(), std::vector<std::uint64_t>{3});
    ASSERT_EQ(chosen.GetUnlistedFiles().size(), 1u);
    EXPECT_EQ(chosen.GetUnlistedFiles()[0].path, Str(root / "pipe"));
    EXPECT_EQ(chosen.GetUnlistedFiles()[0].code, 3u);
}

// Links, FIFOs and sockets met in a backup's folders are not listed but kept
// aside with code 3, each once, for the run's report; the regular files
// around them are listed, and what a link points at is not walked. An
// import keeps them aside as well, to name them.
TEST(FileIteratorWalk, ABackupKeepsAsideEveryEntryThatIsNeitherFileNorFolder)
{
    for (const vc::test::SpecialEntry entry : vc::test::kEverySpecialEntry) {
        SCOPED_TRACE(vc::test::SpecialEntryName(entry));
        vc::test::TempDir tree;
        const fs::path root = tree / "root";
        WriteFile(root / "a.txt", 3);
        WriteFile(root / "sub" / "b.txt", 4);
        WriteFile(tree / "elsewhere" / "c.txt", 5);
        const fs::path special = root / "sub" / "special";
        ASSERT_TRUE(
            vc::test::MakeSpecialEntry(entry, special, tree / "elsewhere" / "c.txt", tree / "elsewhere"));

        const Iterator job(Strings{Str(root)}, 7, "Daily", Strings{}, "D");
        EXPECT_EQ(Sorted(job.GetPaths()), Sorted({Str(root / "a.txt"), Str(root / "sub" / "b.txt")}));
        ASSERT_EQ(job.GetUnlistedFiles().size(), 1u);
        EXPECT_EQ(job.GetUnlistedFiles()[0].path, Str(special));
        EXPECT_EQ(job.GetUnlistedFiles()[0].code, 3u);

        // An import keeps it aside too, for the notice that names it.
        const Iterator folder(Str(root), true, Strings{"Imports"});
        EXPECT_EQ(Sorted(folder.GetPaths()), Sorted({Str(root / "a.txt"), Str(root / "sub" / "b.txt")}));
        ASSERT_EQ(folder.GetUnlistedFiles().size(), 1u);
        EXPECT_EQ(folder.GetUnlistedFiles()[0].path, Str(special));
        EXPECT_FALSE(folder.GetUnlistedFiles()[0].why.empty());
    }
}

TEST(FileIteratorWalk, ABackupJobListsItsFilesFirstThenEachFolder)
{
    vc::test::TempDir tree;
    WriteFile(tree / "one" / "x.txt", 1);
    WriteFile(tree / "two" / "y.txt", 2);
    WriteFile(tree / "single.txt", 4);

    const Iterator job(Strings{Str(tree / "two"), Str(tree / "one")}, 42, "Daily",
                       Strings{Str(tree / "single.txt")}, "D");
    EXPECT_EQ(job.GetKind(), Iterator::kBackupJob);
    EXPECT_TRUE(job.IsRecursive());
    EXPECT_EQ(job.GetPaths(),
              (Strings{Str(tree / "single.txt"), Str(tree / "two" / "y.txt"), Str(tree / "one" / "x.txt")}));
    EXPECT_EQ(job.GetSizes(), (std::vector<std::uint64_t>{4, 2, 1}));
    EXPECT_TRUE(job.GetUnlistedFiles().empty());
}

TEST(FileIteratorWalk, AnEmptyFolderGivesNoPathsAndNoSize)
{
    vc::test::TempDir tree;
    fs::create_directories(tree / "empty");
    Iterator folder(Str(tree / "empty"), true, Strings{"D"});
    EXPECT_EQ(folder.GetPathCount(), 0);
    EXPECT_EQ(folder.GetTotalSize(), 0u);
    EXPECT_EQ(folder.GetProcessedSize(), 0u);
    folder.AdvanceIndex();
    EXPECT_EQ(folder.GetIndex(), 0);
    EXPECT_EQ(folder.GetProcessedSize(), 0u);
}

TEST(FileIteratorWalk, TheIndexMovesThroughTheFilesAndTheirSizes)
{
    vc::test::TempDir tree;
    WriteFile(tree / "a", 10);
    WriteFile(tree / "b", 20);
    Iterator files(Strings{Str(tree / "a"), Str(tree / "b")}, Strings{"D"});
    EXPECT_EQ(files.GetIndex(), -1);
    files.AdvanceIndex();
    EXPECT_EQ(files.GetCurrentFileLocalPath(), Str(tree / "a"));
    EXPECT_EQ(files.GetCurrentFileUntranslatedPath(), Str(tree / "a"));
    EXPECT_EQ(files.GetProcessedSize(), 0u);
    files.AdvanceIndex();
    Strings folders;
    std::string name;
    files.GetCurrentFileVellumcrestPath(folders, name);
    EXPECT_EQ(folders, Strings{"D"});
    EXPECT_EQ(name, "b");
    EXPECT_EQ(files.GetProcessedSize(), 10u);
    files.AdvanceIndex();
    EXPECT_EQ(files.GetProcessedSize(), 30u);
    EXPECT_EQ(files.GetTotalSize(), 30u);
}

TEST(FileIteratorWalk, ABackupKeepsAsideWhatItCannotListAndImportsLeaveItOut)
{
    vc::test::TempDir tree;
    WriteFile(tree / "ok.txt", 1);
    WriteFile(tree / "locked.txt", 1);
    WriteFile(tree / "folder" / "name\\with backslash.txt", 1);
    WriteFile(tree / "folder" / "fine.txt", 2);
    WriteFile(tree / "folder" / "private" / "hidden.txt", 3);
    WriteFile(tree / "shut" / "inside.txt", 4);
    // A file and two folders that refuse their reader.
    const vc::test::RefusedBackupSources refused({"locked.txt", "private", "shut"});

    const Iterator job(Strings{Str(tree / "folder"), Str(tree / "shut")}, 7, "Daily",
                       Strings{Str(tree / "ok.txt"), Str(tree / "locked.txt"), Str(tree / "gone.txt")}, "D");
    using Unlisted = std::pair<std::string, std::uint32_t>;
    std::vector<Unlisted> unlisted;
    for (const Iterator::UnlistedFile& file : job.GetUnlistedFiles())
        unlisted.emplace_back(file.path, file.code);
    // The chosen files in their order, then each folder's in the walk's.
    ASSERT_EQ(unlisted.size(), 5u);
    EXPECT_EQ(std::vector<Unlisted>(unlisted.begin(), unlisted.begin() + 2),
              (std::vector<Unlisted>{{Str(tree / "locked.txt"), 1}, {Str(tree / "gone.txt"), 2}}));
    EXPECT_EQ(Sorted({unlisted[2].first, unlisted[3].first}),
              Sorted({Str(tree / "folder" / "name\\with backslash.txt"), Str(tree / "folder" / "private")}));
    for (std::size_t i = 2; i < 4; ++i)
        EXPECT_EQ(unlisted[i].second, unlisted[i].first == Str(tree / "folder" / "private") ? 1u : 3u);
    EXPECT_EQ(unlisted[4], Unlisted(Str(tree / "shut"), 1));
    EXPECT_EQ(job.GetPaths(), (Strings{Str(tree / "ok.txt"), Str(tree / "folder" / "fine.txt")}));

    vc::test::LogCapture log;
    const Iterator folder(Str(tree / "folder"), true, Strings{"D"});
    EXPECT_EQ(folder.GetPaths(), Strings{Str(tree / "folder" / "fine.txt")});
    // An import keeps them aside too, with why, to name them.
    std::map<std::string, std::string> why;
    for (const Iterator::UnlistedFile& file : folder.GetUnlistedFiles())
        why[file.path] = file.why;
    EXPECT_EQ(why, (std::map<std::string, std::string>{
                       {Str(tree / "folder" / "name\\with backslash.txt"), "its name holds \"\\\""},
                       {Str(tree / "folder" / "private"), "access refused"}}));
    EXPECT_TRUE(log.contains("VellumcrestFileIterator: " + Str(tree / "folder" / "name\\with backslash.txt") +
                             " left out: its name holds \"\\\""));
    const Iterator files(Strings{Str(tree / "gone.txt"), Str(tree / "locked.txt"), Str(tree / "ok.txt")},
                         Strings{"D"});
    EXPECT_EQ(files.GetPaths(), Strings{Str(tree / "ok.txt")});
}

// A name or folder below the root with a control character of any set would
// break other users' lists: an import leaves the file out and says why; a
// backup stores what the disk holds.
TEST(FileIteratorWalk, AnImportLeavesOutNamesWithControlCharacters)
{
    const std::string names[] = {"line\nbreak.txt", "tab\tname.txt", "esc\x1B.txt", "del\x7F.txt",
                                 "next\xC2\x85line.txt"};
    vc::test::TempDir tree;
    const fs::path root = tree / "root";
    WriteFile(root / "ok.txt", 1);
    WriteFile(root / "caf\xC3\xA9.txt", 1);
    Strings expected_left_out;
    for (const std::string& name : names) {
        WriteFile(root / name, 1);
        WriteFile(root / (name + "-folder") / "inside.txt", 1);
        expected_left_out.push_back(Str(root / name));
        expected_left_out.push_back(Str(root / (name + "-folder") / "inside.txt"));
    }
    const std::string control_reason = "its name holds a line break or another control character";

    const Iterator folder(Str(root), true, Strings{"Imports"});
    EXPECT_EQ(Sorted(folder.GetPaths()), Sorted({Str(root / "ok.txt"), Str(root / "caf\xC3\xA9.txt")}));
    Strings left_out;
    for (const Iterator::UnlistedFile& file : folder.GetUnlistedFiles()) {
        left_out.push_back(file.path);
        EXPECT_EQ(file.why, control_reason) << file.path;
    }
    EXPECT_EQ(Sorted(left_out), Sorted(expected_left_out));

    const Iterator chosen(Strings{Str(root / names[0]), Str(root / "ok.txt")}, Strings{"Imports"});
    EXPECT_EQ(chosen.GetPaths(), Strings{Str(root / "ok.txt")});
    ASSERT_EQ(chosen.GetUnlistedFiles().size(), 1u);
    EXPECT_EQ(chosen.GetUnlistedFiles()[0].why, control_reason);

    const Iterator job(Strings{Str(root)}, 7, "Daily", Strings{}, "D");
    EXPECT_EQ(job.GetPaths().size(), 2u + 2u * std::size(names));
    EXPECT_TRUE(job.GetUnlistedFiles().empty());
}

} // namespace
