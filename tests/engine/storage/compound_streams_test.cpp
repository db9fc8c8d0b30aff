/*
 * Packs files from temporary folders into metadata plus one run of bytes, restores them through
 * CompoundFileOutputStream and compares the result with the source. The content run is the files
 * joined in the order given, with no boundaries of its own, so the metadata and the bytes handed
 * to a restore must come from the same run. The failure tests look at the reason as well as the
 * target folder, because a restore that stops must not leave behind the files it had already made.
 */
#include "compound_test_support.h"

#include "support/fault_file_system.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vc::test::compound::Bytes;
using vc::test::compound::read_file;
using vc::test::compound::text_bytes;
using vc::test::compound::write_file;

// lstat describes a link itself and does not follow it. The mask drops the file type and keeps the
// permission bits together with set-uid, set-gid and sticky. A failed call is recorded as a test
// failure, and the function still returns.
mode_t permissions_of(const fs::path& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(CompoundStreams, MetadataListsSizeReadOnlyFlagAndBackslashName)
{
    vc::test::TempDir dir;
    write_file(dir / "a.txt", text_bytes("abc"));
    write_file(dir / "sub/b.txt", {});
    const auto run = vc::test::compound::run_compound(
        {(dir / "a.txt").string(), (dir / "sub/b.txt").string()}, dir.path().string(), 4096);
    ASSERT_TRUE(run.ok) << run.failure.reason();

    // Header 2, 0, then the first entry's size 3 and its read-only flag 0. The name and its
    // terminator follow.
    Bytes expected = {0x02, 0x00, 0x03, 0x00};
    for (char c : std::string("a.txt"))
        expected.push_back(static_cast<std::uint8_t>(c));
    // Three zeros with different roles: the terminator of a.txt, then size 0 and flag 0 of the
    // empty second file.
    expected.insert(expected.end(), {0x00, 0x00, 0x00});
    for (char c : std::string("sub\\b.txt"))
        expected.push_back(static_cast<std::uint8_t>(c));
    expected.push_back(0x00);
    // Guards the hand-built bytes: 4 for header, size and flag, 5 for a.txt, 3 zeros, 9 for
    // sub\b.txt and 1 terminator.
    ASSERT_EQ(expected.size(), 22u);
    EXPECT_EQ(run.metadata, expected);
    EXPECT_EQ(run.record.bytes, text_bytes("abc"));
}

TEST(CompoundStreams, SmallFilesShareChunksHandedOnOnlyWhenFullOrAtTheEnd)
{
    struct Case
    {
        std::vector<std::size_t> sizes;
        std::uint32_t chunk;
        std::vector<std::uint32_t> chunks;
    };
    // Three files of 10 bytes with chunk 16 give 16 and 14, so a chunk runs across file
    // boundaries. A total of exactly 16 gives one chunk with no empty one after it, and empty
    // files alone give no chunk at all.
    const Case cases[] = {
        {{10, 10, 10}, 64, {30}}, {{10, 10, 10}, 16, {16, 14}},
        {{10, 0, 6}, 16, {16}},   {{0, 0, 5}, 4, {4, 1}},
        {{0, 0}, 4, {}},          {{40}, 16, {16, 16, 8}},
    };
    for (const Case& c : cases) {
        vc::test::TempDir dir;
        std::vector<std::string> paths;
        Bytes all;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            Bytes content(c.sizes[i]);
            // Each file starts its count 31 higher than the one before, so with 10 bytes each the
            // files hold 0 to 9, 31 to 40 and 62 to 71. Swapped or repeated pieces would then show
            // in the comparison.
            for (std::size_t k = 0; k < content.size(); ++k)
                content[k] = static_cast<std::uint8_t>(i * 31 + k);
            const fs::path path = dir / ("f" + std::to_string(i));
            write_file(path, content);
            paths.push_back(path.string());
            all.insert(all.end(), content.begin(), content.end());
        }
        // The root is passed with a trailing slash here and without one in the other tests, so
        // both spellings have to work.
        const auto run = vc::test::compound::run_compound(paths, dir.path().string() + "/", c.chunk);
        ASSERT_TRUE(run.ok) << run.failure.reason();
        EXPECT_EQ(run.record.chunk_sizes, c.chunks) << c.chunk;
        EXPECT_EQ(run.record.bytes, all);
        // With no content there is no chunk to carry the last flag, and back() on an empty vector
        // would be undefined. The end call below is expected even then.
        if (!run.record.last_flags.empty()) {
            EXPECT_TRUE(run.record.last_flags.back());
            EXPECT_EQ(std::count(run.record.last_flags.begin(), run.record.last_flags.end(), true), 1);
        }
        EXPECT_EQ(run.record.end_calls, 1);
    }
}

// A tree with empty, chunk-sized, nested and read-only files.
struct SampleTree
{
    // names, sizes and contents are parallel: index i means the same file in all three, and the
    // selections in the restore test use these indexes too.
    std::vector<std::string> names = {"empty",        "one", "docs/report.txt", "docs/deep/a/b.bin",
                                      "readonly.txt", "z"};
    // Chosen around the chunk size of 16 used below: one byte less, exactly 16, and 33 for two
    // chunks plus one byte. The files start at offsets 0, 0, 1, 16, 32 and 65 of the joined
    // content, 165 bytes in total.
    std::vector<std::size_t> sizes = {0, 1, 15, 16, 33, 100};
    std::vector<Bytes> contents;

    // Call it once per tree, since contents is appended to and not cleared. The read-only mode is
    // set after the writing, as an owner without write permission could not normally open the file
    // to fill it.
    void write(const fs::path& root)
    {
        for (std::size_t i = 0; i < names.size(); ++i) {
            Bytes content(sizes[i]);
            for (std::size_t k = 0; k < content.size(); ++k)
                content[k] = static_cast<std::uint8_t>(i + 7 * k);
            write_file(root / names[i], content);
            contents.push_back(content);
        }
        fs::permissions(root / "readonly.txt", fs::perms::owner_read);
    }
    std::vector<std::string> paths(const fs::path& root) const
    {
        std::vector<std::string> result;
        for (const auto& name : names)
            result.push_back((root / name).string());
        return result;
    }
};

TEST(CompoundStreams, RestoresEveryFileOrTheSelectedOnesOverAnyChunking)
{
    struct Case
    {
        // An empty selection stands for every file. The entry 5, 2, 0 is out of order on purpose:
        // the order of the selection must not change which bytes go to which file.
        std::vector<std::uint32_t> selection;
        std::vector<std::size_t> expected; // indexes of the sample tree
    };
    const Case cases[] = {
        {{}, {0, 1, 2, 3, 4, 5}},
        {{3}, {3}},
        {{5, 2, 0}, {0, 2, 5}},
        {{4, 1}, {1, 4}},
    };
    vc::test::TempDir source;
    SampleTree tree;
    tree.write(source / "root");
    const auto run =
        vc::test::compound::run_compound(tree.paths(source / "root"), (source / "root").string(), 16);
    ASSERT_TRUE(run.ok) << run.failure.reason();
    EXPECT_EQ(run.record.bytes.size(), 165u);

    for (const Case& c : cases) {
        // The restore's chunking is independent of the 16 used for packing. Size 1 splits every
        // file, 7 lines up with no file boundary except by chance, and 1000 exceeds the 165 bytes,
        // so everything arrives in one piece.
        for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{16}, std::size_t{1000}}) {
            vc::test::TempDir target;
            CompoundFileOutputStream output(false, c.selection, (target / "restored").string());
            ASSERT_TRUE(vc::test::compound::restore(output, run.metadata, run.record.bytes, chunk))
                << output.failure().reason();
            // Counting the files catches ones that were not selected but were created anyway. The
            // loop below checks just the expected ones.
            std::size_t files = 0;
            for (const auto& entry : fs::recursive_directory_iterator(target / "restored"))
                files += entry.is_regular_file() ? 1 : 0;
            EXPECT_EQ(files, c.expected.size());
            for (std::size_t index : c.expected) {
                const fs::path path = target / "restored" / tree.names[index];
                EXPECT_EQ(read_file(path), tree.contents[index]) << tree.names[index] << " chunk " << chunk;
                // The metadata carries a read-only flag and not a full mode, so a restored file is
                // either 0400 or 0600, whatever other bits the source had.
                EXPECT_EQ(permissions_of(path), tree.names[index] == "readonly.txt" ? 0400u : 0600u)
                    << tree.names[index];
            }
        }
    }
}

TEST(CompoundStreams, GivenOpenFilesAreReadFromTheirStartAndProgressEndsAtOne)
{
    vc::test::TempDir dir;
    write_file(dir / "a", text_bytes("0123456789"));
    write_file(dir / "b", text_bytes("abcdef"));
    std::vector<vc::platform::File> files(2);
    vc::platform::OpenOptions options;
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(
            vc::platform::real_file_system().open((dir / (i == 0 ? "a" : "b")).string(), options, files[i]),
            0);
    // Moves the first file's position to 4. A stream that read on from there would deliver 456789
    // and lose the first four bytes. This has to happen before the vector is moved into the
    // stream.
    ASSERT_EQ(::lseek(files[0].fd(), 4, SEEK_SET), 4);
    vc::test::OutputRecord record;
    CompoundFileConstructorInputStream stream(8, 0, 0, 0, vc::test::recording_outputs(&record),
                                              {(dir / "a").string(), (dir / "b").string()}, std::move(files),
                                              dir.path().string());
    EXPECT_EQ(stream.GetTotalSize(), 16u);
    EXPECT_EQ(stream.GetProgress(), 0.0);
    ASSERT_TRUE(stream.ProcessNextChunk());
    // The first chunk takes 8 of the 16 bytes, all from the first file. The second takes the
    // remaining 89 and then abcdef. The exact comparison works because 0.5 has an exact binary
    // form.
    EXPECT_EQ(stream.GetProgress(), 0.5);
    ASSERT_TRUE(vc::test::drive(stream));
    EXPECT_EQ(stream.GetProgress(), 1.0);
    EXPECT_EQ(record.bytes, text_bytes("0123456789abcdef"));
    EXPECT_EQ(record.chunk_sizes, (std::vector<std::uint32_t>{8, 8}));
}

TEST(CompoundStreams, EmptyContentStillCreatesTheFiles)
{
    vc::test::TempDir dir;
    write_file(dir / "src/a", {});
    write_file(dir / "src/b/c", {});
    const auto run = vc::test::compound::run_compound({(dir / "src/a").string(), (dir / "src/b/c").string()},
                                                      (dir / "src").string(), 8);
    ASSERT_TRUE(run.ok);
    CompoundFileOutputStream output(true, {}, (dir / "dst").string());
    // No content byte ever arrives, so the files and the folder b have to come from the metadata
    // alone.
    ASSERT_TRUE(vc::test::compound::restore(output, run.metadata, {}, 8));
    EXPECT_EQ(vc::test::compound::tree_of(dir / "dst"), (std::vector<std::string>{"a", "b", "b/c"}));
}

TEST(CompoundStreams, ExistingTargetStopsTheRestoreAndIsKept)
{
    vc::test::TempDir dir;
    write_file(dir / "src/first", text_bytes("new first"));
    write_file(dir / "src/second", text_bytes("new second"));
    const auto run = vc::test::compound::run_compound(
        {(dir / "src/first").string(), (dir / "src/second").string()}, (dir / "src").string(), 64);
    ASSERT_TRUE(run.ok);

    // The conflict is on the second entry, so the restore has already created first when it stops.
    // That makes the cleanup of its own files visible.
    write_file(dir / "dst/second", text_bytes("keep me"));
    vc::test::LogCapture log;
    CompoundFileOutputStream output(false, {}, (dir / "dst").string());
    EXPECT_FALSE(vc::test::compound::restore(output, run.metadata, run.record.bytes, 64));
    const std::string path = (dir / "dst/second").string();
    EXPECT_EQ(output.failure().reason(),
              "Unable to create the following file, probably because a conflicting file is at the same "
              "location:\n\n" +
                  path + "\n\nError message: File exists (17)\n\nOperation aborted.");
    EXPECT_TRUE(log.contains("CompoundFileOutputStream::CFOSInitialize: open file failed - " + path +
                             ": File exists (17)"));
    EXPECT_EQ(read_file(dir / "dst/second"), text_bytes("keep me"));
    // The file created before the conflict went to secure deletion.
    EXPECT_EQ(vc::test::compound::tree_of(dir / "dst"), std::vector<std::string>{"second"});
}

TEST(CompoundStreams, ReplacingExistingTargetsWipesFilesAndLinksButAFolderStillStops)
{
    vc::test::TempDir dir;
    write_file(dir / "src/first", text_bytes("new first"));
    write_file(dir / "src/second", text_bytes("new second"));
    const auto run = vc::test::compound::run_compound(
        {(dir / "src/first").string(), (dir / "src/second").string()}, (dir / "src").string(), 64);
    ASSERT_TRUE(run.ok);

    // A stale file and a link to a file outside: each goes, the target outside stays.
    write_file(dir / "dst/first", text_bytes("stale"));
    write_file(dir / "outside", text_bytes("not mine"));
    // Writing through this link would overwrite the file outside. The checks below need the link
    // itself gone and a regular file in its place.
    fs::create_symlink(dir / "outside", dir / "dst/second");
    {
        // The inner scope ends the stream's life before the results are read and the folder is
        // prepared for the second attempt.
        CompoundFileOutputStream output(false, {}, (dir / "dst").string());
        output.SetReplaceExisting(true);
        EXPECT_TRUE(vc::test::compound::restore(output, run.metadata, run.record.bytes, 64));
    }
    EXPECT_EQ(read_file(dir / "dst/first"), text_bytes("new first"));
    EXPECT_FALSE(fs::is_symlink(dir / "dst/second"));
    EXPECT_EQ(read_file(dir / "dst/second"), text_bytes("new second"));
    EXPECT_EQ(read_file(dir / "outside"), text_bytes("not mine"));

    fs::remove(dir / "dst/second");
    fs::create_directory(dir / "dst/second");
    // Removes the file restored above, so the folder named second is the one conflict left. Even
    // an empty folder is not replaced.
    fs::remove(dir / "dst/first");
    CompoundFileOutputStream output(false, {}, (dir / "dst").string());
    output.SetReplaceExisting(true);
    EXPECT_FALSE(vc::test::compound::restore(output, run.metadata, run.record.bytes, 64));
    EXPECT_TRUE(fs::is_directory(dir / "dst/second"));
}

TEST(CompoundStreams, LocalNameThatCannotTravelFailsTheConstructor)
{
    vc::test::TempDir dir;
    // A backslash is an ordinary character in a local file name, but it separates folders in the
    // metadata. Sent as it is, this name would arrive as a file b in a folder a.
    write_file(dir / "a\\b", text_bytes("x"));
    vc::test::LogCapture log;
    const auto run = vc::test::compound::run_compound({(dir / "a\\b").string()}, dir.path().string(), 8);
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.failure.reason().find("contains '\\'"), std::string::npos) << run.failure.reason();

    // A missing source fails in the constructor too, but when the file is opened, so the reason
    // differs from the one for the bad name.
    const auto missing =
        vc::test::compound::run_compound({(dir / "missing").string()}, dir.path().string(), 8);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.failure.reason().find(
                  "CompoundFileConstructorInputStream::CFCISInitialize: open file failed"),
              std::string::npos);
}

TEST(CompoundStreams, WriteFailureFailsAndAbortHandsCreatedFilesToSecureDeletion)
{
    vc::test::TempDir dir;
    write_file(dir / "src/a", Bytes(20, 1));
    write_file(dir / "src/b", Bytes(20, 2));
    const auto run = vc::test::compound::run_compound({(dir / "src/a").string(), (dir / "src/b").string()},
                                                      (dir / "src").string(), 64);
    ASSERT_TRUE(run.ok);
    fs::create_directory(dir / "dst");
    vc::test::FaultFileSystem file_system(dir / "dst");
    // The injected disk-full error hits a write during the restore. The first piece of 30 bytes
    // holds all 20 of a and 10 of b, so content for both files is in play by then.
    file_system.fail_at(2, vc::test::kOpWrite, vc::test::FaultAction::error, ENOSPC);
    CompoundFileOutputStream output(false, {}, (dir / "dst").string(), {}, file_system);
    EXPECT_FALSE(vc::test::compound::restore(output, run.metadata, run.record.bytes, 30));
    EXPECT_NE(output.failure().reason().find("CompoundFileOutputStream::AppendData: write file failed"),
              std::string::npos);
    // Neither the complete file nor the partial one may stay.
    EXPECT_TRUE(vc::test::compound::tree_of(dir / "dst").empty());
}

TEST(CompoundStreams, ContentEndingBeforeItsFilesFailsAndLeavesNoShortFiles)
{
    vc::test::TempDir dir;
    write_file(dir / "src/a", Bytes(20, 1));
    write_file(dir / "src/b", Bytes(20, 2));
    const auto run = vc::test::compound::run_compound({(dir / "src/a").string(), (dir / "src/b").string()},
                                                      (dir / "src").string(), 64);
    ASSERT_TRUE(run.ok);
    // The cuts are no content at all, the exact end of the first file, and one byte short of the
    // whole. At 20 the first file is complete, yet it must go as well, because the restore as a
    // whole failed.
    for (const std::size_t kept : {std::size_t{0}, std::size_t{20}, std::size_t{39}}) {
        const fs::path target = dir / ("dst" + std::to_string(kept));
        const Bytes cut(run.record.bytes.begin(),
                        run.record.bytes.begin() + static_cast<std::ptrdiff_t>(kept));
        CompoundFileOutputStream output(false, {}, target.string());
        EXPECT_FALSE(vc::test::compound::restore(output, run.metadata, cut, 16)) << kept;
        EXPECT_NE(output.failure().reason().find("content ends at " + std::to_string(kept) + " of 40 bytes"),
                  std::string::npos)
            << output.failure().reason();
        EXPECT_TRUE(vc::test::compound::tree_of(target).empty()) << kept;
    }
    // Only the selected file's bytes are needed.
    CompoundFileOutputStream first_only(false, {0}, (dir / "first").string());
    // The same 20 bytes were refused in the loop above, where both files were wanted. With index 0
    // selected they are sufficient.
    const Bytes first_bytes(run.record.bytes.begin(), run.record.bytes.begin() + 20);
    EXPECT_TRUE(vc::test::compound::restore(first_only, run.metadata, first_bytes, 16));
    EXPECT_EQ(read_file(dir / "first/a"), Bytes(20, 1));
}

} // namespace
