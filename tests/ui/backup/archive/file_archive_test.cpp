// The password archive writer's output, byte for byte where the format fixes
// it, read back with the extractor's library; scripted random bytes and a
// test clock.
#include "archive_test_support.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "extractor/blowfish.h"
#include "extractor/sha1.h"
#include "support/shell/fake_engine.h"
#include "support/temp_dir.h"
#include "ui/backup/archive/archive_layout.h"
#include "ui/backup/archive/build_password_archive.h"
#include "ui/backup/archive/file_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace file_archive_test {

namespace fmt = vc::archive_format;
namespace ex = vc::extractor;
using vc::backup::file_archive;
using vc::extractor::ArchiveError;
using namespace vc::test::archive;

// A stand-in extractor image of the reserved size; the reader only needs the
// archive after it.
std::vector<std::uint8_t> FakeImage()
{
    // The header is looked for at exactly this offset, so the image must have the full reserved
    // size. The one repeated byte lets HeaderAndLayoutAsWritten check that the image reaches the
    // output unchanged.
    return std::vector<std::uint8_t>(fmt::kExtractorImageSize, 0xCC);
}

// WriteArchive puts the source files in folder_, builds output_ from them and leaves the writer's
// text in failure_, which the tests print when a build they need has failed.
class FileArchiveTest : public ::testing::Test
{
protected:
    // Writes an archive of the given files (name, content) and reads it back.
    bool WriteArchive(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files,
                      const std::string& phrase, file_archive* writer = nullptr)
    {
        // The random source goes in by reference, so the writer draws from the fixture's own
        // object and its state carries on from one writer to the next. This writer is made in any
        // case but used only when the caller passes none.
        file_archive own(std::ref(random_), SteppingClock());
        file_archive& archive = writer != nullptr ? *writer : own;
        archive.AddInfoString("Created today");
        archive.AddInfoString("by tester");
        // This is the third info string, which the reader gives back as Info(2). Only a count of
        // one takes the singular.
        archive.AddInfoString(std::to_string(files.size()) + (files.size() == 1 ? " file" : " files"));
        for (const auto& [name, content] : files) {
            // The file must be on disk before Write reads it. AddFile gets the full path, while
            // the archive shows just the name, as EmptyFileHasNoDataAndOneFileInfo checks.
            WriteBytes(folder_ / name, content);
            archive.AddFile((folder_ / name).string());
        }
        const auto image = FakeImage();
        const std::vector<std::uint8_t> layout(200, 7);
        // The null is the cancel flag, so this build cannot be cancelled. An empty phrase also
        // sets the argument that marks the archive as having none, which shows up as kFlagNoPhrase
        // in the header.
        const bool written =
            archive.Write(image.data(), image.size(), layout.data(), 200, nullptr, phrase.empty(), true,
                          ObfuscatedString(phrase.c_str()), output_.string());
        // The text is copied out here because a writer made in this method is gone once it
        // returns.
        failure_ = archive.GetFailureText();
        return written;
    }

    ScriptedRandom random_;
    vc::test::TempDir folder_;
    // Members are initialised in the order they are declared, so folder_ has to stay above this
    // one.
    std::filesystem::path output_ = folder_ / "out.archive.exe";
    std::string failure_;
};

TEST_F(FileArchiveTest, EmptyFileHasNoDataAndOneFileInfo)
{
    ASSERT_TRUE(WriteArchive({{"empty.txt", {}}}, "phrase")) << failure_;
    OpenedArchive archive(ReadBytes(output_));
    ASSERT_EQ(archive.Unlock("phrase"), ArchiveError::kNone);
    ASSERT_EQ(archive.reader.InfoCount(), 3u);
    EXPECT_EQ(archive.Info(2), "1 file");
    ASSERT_EQ(archive.reader.EntryCount(), 1u);
    EXPECT_EQ(archive.Name(0), "empty.txt");
    // Both start at 1 so that the zeros expected below must come from ReadEntrySizes and not from
    // the initial values.
    std::uint64_t size = 1, compressed = 1;
    ASSERT_EQ(archive.reader.ReadEntrySizes(0, size, compressed), ArchiveError::kNone);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(compressed, 0u);
    // The directory follows the entry header at once.
    const std::uint64_t directory = Load64(archive.bytes, KeyHeaderOffset(archive.bytes));
    // An empty file gets neither a compressed stream nor a padding block, so the distance is the
    // bare header size.
    EXPECT_EQ(directory, archive.reader.Entry(0).header_offset + fmt::kEntryHeaderSize);
    MemorySink sink;
    // Extraction still runs the sink through to its end: the entry is kept although no byte was
    // written to it.
    EXPECT_EQ(archive.reader.ExtractEntry(0, sink.Make()), ArchiveError::kNone);
    EXPECT_TRUE(sink.kept);
    EXPECT_TRUE(sink.bytes.empty());
}

TEST_F(FileArchiveTest, ChunkBoundariesComeBackWhole)
{
    // The sizes are one full chunk, one chunk and a single byte, and three chunks and five bytes
    // (12293), so a lost or doubled byte at a boundary shows up in the comparison.
    const auto exact = RandomBytes(4096, 1);
    const auto one_more = RandomBytes(4097, 2);
    const auto several = RandomBytes(3 * 4096 + 5, 3);
    ASSERT_TRUE(WriteArchive({{"exact", exact}, {"one_more", one_more}, {"several", several}}, "p"))
        << failure_;
    OpenedArchive archive(ReadBytes(output_));
    ASSERT_EQ(archive.Unlock("p"), ArchiveError::kNone);
    const std::vector<std::uint8_t>* expected[] = {&exact, &one_more, &several};
    // An entry ends where the next header starts. The last of the three has no successor, so the
    // directory offset from the key header closes it.
    for (std::uint32_t i = 0; i < 3; ++i) {
        std::uint64_t size = 0, compressed = 0;
        ASSERT_EQ(archive.reader.ReadEntrySizes(i, size, compressed), ArchiveError::kNone);
        EXPECT_EQ(size, expected[i]->size());
        // Each entry's data takes its stream rounded up to whole blocks.
        const std::uint64_t next = i + 1 < 3 ? archive.reader.Entry(i + 1).header_offset
                                             : Load64(archive.bytes, KeyHeaderOffset(archive.bytes));
        EXPECT_EQ(next - archive.reader.Entry(i).header_offset,
                  fmt::kEntryHeaderSize + fmt::RoundUpToBlock(compressed));
        MemorySink sink;
        EXPECT_EQ(archive.reader.ExtractEntry(i, sink.Make()), ArchiveError::kNone);
        EXPECT_EQ(sink.bytes, *expected[i]) << archive.Name(i);
    }
}

TEST_F(FileArchiveTest, DirectoryBlockSize)
{
    // The figures fit a 12-byte header followed by the compressed size plus 28, rounded up to 8.
    // For 4 that is 32 + 12 = 44; for 5 it is 33, rounded to 40, + 12 = 52.
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {0, 44}, {4, 44}, {5, 52}, {100, 140}, {101, 148}};
    for (const auto& [compressed, total] : cases)
        EXPECT_EQ(file_archive::GetDirectoryBlockSize(compressed), total) << compressed;

    ASSERT_TRUE(WriteArchive({{"a", {1, 2, 3}}}, "p")) << failure_;
    const auto bytes = ReadBytes(output_);
    // The key header starts with the directory's 64-bit offset, and the directory block starts
    // with its own 32-bit length.
    const std::uint64_t directory = Load64(bytes, KeyHeaderOffset(bytes));
    // The block runs to the end of the file; its length is a header plus whole blocks.
    EXPECT_EQ(Load32(bytes, directory), bytes.size() - directory);
    EXPECT_EQ((bytes.size() - directory - 12) % 8, 0u);
}

// Key 1 as the extractor derives it, for looking into a key header.
std::vector<std::uint8_t> DeriveKey1(const std::string& phrase, const std::uint8_t* header)
{
    // The first hash covers the phrase followed by the 20 salt bytes at offset 8 of the header.
    // The digest is then hashed again as many times as the header says, so a count of zero leaves
    // the first hash as it is.
    ex::Sha1Context context;
    ex::Sha1Init(context);
    ex::Sha1Update(context, phrase.data(), phrase.size());
    ex::Sha1Update(context, header + 8, 20);
    std::uint8_t digest[20];
    ex::Sha1Final(digest, context);
    // The count is stored low byte first. Each byte is widened to 32 unsigned bits before the
    // shift, since a plain byte would become a signed int and a shift by 24 could reach its sign
    // bit.
    const std::uint32_t rounds = std::uint32_t{header[28]} | (std::uint32_t{header[29]} << 8) |
                                 (std::uint32_t{header[30]} << 16) | (std::uint32_t{header[31]} << 24);
    for (std::uint32_t i = 0; i < rounds; ++i) {
        // The context is started afresh for each round, and the digest is both the input and the
        // place for the result.
        ex::Sha1Init(context);
        ex::Sha1Update(context, digest, 20);
        ex::Sha1Final(digest, context);
    }
    // The key is the first 16 of the digest's 20 bytes; the last four are dropped.
    return std::vector<std::uint8_t>(digest, digest + 16);
}

std::vector<std::uint8_t> OpenKeyBlock(const std::string& phrase, const std::vector<std::uint8_t>& header)
{
    // Of the 120-byte key header, bytes 56 to 63 are the IV and bytes 64 to 119 the encrypted
    // block, which is seven Blowfish blocks of 8 bytes. Both the salt and the round count come
    // from the same header, so the phrase is all that has to be supplied.
    const auto key = DeriveKey1(phrase, header.data());
    ex::BlowfishSchedule schedule;
    ex::BlowfishSetKey(schedule, key.data(), key.size());
    std::uint8_t iv[8];
    std::copy(header.begin() + 56, header.begin() + 64, iv);
    std::vector<std::uint8_t> block(56);
    ex::BlowfishCbcDecrypt(schedule, iv, header.data() + 64, block.data(), 56);
    return block;
}

TEST_F(FileArchiveTest, RewrittenKeyHeaderChangesOnlyOffsetRandomIvAndBlock)
{
    // One writer makes both headers, because the second has to reuse the salts, counts and keys
    // that the first one left in it.
    file_archive archive(std::ref(random_), SteppingClock());
    const ObfuscatedString phrase("secret");
    const int fd = open((folder_ / "header").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // The first call, with true, sets up the keys; the second, with false, keeps them and takes
    // the real directory offset. Both write at the descriptor's current position, so the headers
    // end up one after the other, 2 x 120 = 240 bytes.
    ASSERT_TRUE(archive.WriteKeyHeader(true, 0, phrase, fd));
    ASSERT_TRUE(archive.WriteKeyHeader(false, 0x123456789AULL, phrase, fd));
    close(fd);
    const auto both = ReadBytes(folder_ / "header");
    ASSERT_EQ(both.size(), 240u);
    const std::vector<std::uint8_t> first(both.begin(), both.begin() + 120);
    const std::vector<std::uint8_t> second(both.begin() + 120, both.end());

    EXPECT_EQ(Load64(first, 0), 0u);
    // The value needs more than 32 bits, so an offset cut to 32 would fail here.
    EXPECT_EQ(Load64(second, 0), 0x123456789AULL);
    // Bytes 8 to 55 have to stay because the keys depend on them: with another salt or count the
    // same phrase would no longer open the block.
    EXPECT_TRUE(std::equal(first.begin() + 8, first.begin() + 56, second.begin() + 8))
        << "salts and counts stay";
    EXPECT_EQ(Load32(first, 28), 10000u);
    EXPECT_EQ(Load32(first, 52), 10000u);
    EXPECT_FALSE(std::equal(first.begin() + 56, first.begin() + 64, second.begin() + 56)) << "a new IV";

    const auto first_block = OpenKeyBlock("secret", first);
    const auto second_block = OpenKeyBlock("secret", second);
    // The block opens with four bytes that are drawn anew for each header. The other 52 bytes are
    // equal in both, so the HMAC among them does not depend on those four.
    EXPECT_FALSE(std::equal(first_block.begin(), first_block.begin() + 4, second_block.begin()));
    EXPECT_TRUE(std::equal(first_block.begin() + 4, first_block.end(), second_block.begin() + 4))
        << "the same keys and their HMAC";
}

TEST_F(FileArchiveTest, StretchingRunsTheRoundsAndTheTimeWhicheverIsLonger)
{
    // A clock that runs a second per reading ends at the rounds; one that
    // moves a millisecond per reading makes the stretching go on for a second.
    file_archive slow(std::ref(random_), [now = std::uint64_t{0}]() mutable { return ++now; });
    // The readings are 1, 2, 3 and so on, in milliseconds. The expected count fits a start at 1
    // and one reading per round from the 10000th on: that round reads 2, and round 10999 reads
    // 1001, a full second after the start.
    ASSERT_TRUE(slow.DeriveKeys(ObfuscatedString("x")));
    EXPECT_EQ(slow.GetIterationCount1(), 10999u);
    file_archive fast(std::ref(random_), SteppingClock());
    ASSERT_TRUE(fast.DeriveKeys(ObfuscatedString("x")));
    // Here the second has already passed at the first check, so both counts stop at the minimum.
    EXPECT_EQ(fast.GetIterationCount1(), 10000u);
    EXPECT_EQ(fast.GetIterationCount2(), 10000u);
}

TEST_F(FileArchiveTest, EmptyPhraseSetsFlagAndZeroCounts)
{
    ASSERT_TRUE(WriteArchive({{"a", {1}}}, "")) << failure_;
    const auto bytes = ReadBytes(output_);
    // The flags are the first four bytes after the extractor image.
    EXPECT_EQ(Load32(bytes, fmt::kExtractorImageSize), fmt::kFlagNoPhrase | fmt::kFlagLayout);
    const std::uint64_t key_header = KeyHeaderOffset(bytes);
    // With a count of zero there is no stretching, and key 1 is the plain hash of the salt.
    EXPECT_EQ(Load32(bytes, key_header + 28), 0u);
    EXPECT_EQ(Load32(bytes, key_header + 52), 0u);
    OpenedArchive archive(bytes);
    // The archive is still encrypted, so the reader has to unlock it; the empty phrase does that.
    EXPECT_EQ(archive.Unlock(""), ArchiveError::kNone);
    EXPECT_FALSE(archive.reader.NeedsPhrase());
}

TEST_F(FileArchiveTest, HeaderAndLayoutAsWritten)
{
    ASSERT_TRUE(WriteArchive({{"a", {1}}}, "p")) << failure_;
    const auto bytes = ReadBytes(output_);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + fmt::kExtractorImageSize,
                            [](auto b) { return b == 0xCC; }));
    EXPECT_EQ(Load32(bytes, fmt::kExtractorImageSize), fmt::kFlagLayout);
    // The layout's size is at offset 8 of the header and matches the 200 bytes that WriteArchive
    // passes.
    EXPECT_EQ(Load32(bytes, fmt::kExtractorImageSize + 8), 200u);
    struct stat status;
    ASSERT_EQ(stat(output_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << "an archive is a program";
}

TEST_F(FileArchiveTest, CancelDuringAFileLeavesNoFile)
{
    std::atomic<bool> cancel{false};
    // Six draws make the key header; the seventh is the first entry's data IV.
    random_.on_draw = [&cancel](std::uint32_t draw) {
        // Setting the flag from a counted draw fixes the point of the cancel without a second
        // thread or a wait, so the test runs the same way each time.
        if (draw == 8)
            cancel = true;
    };
    file_archive archive(std::ref(random_), SteppingClock());
    // The source is 1 MiB, or 256 pieces of 4096 bytes, which leaves plenty to do when the flag is
    // set.
    WriteBytes(folder_ / "large", RandomBytes(1 << 20, 9));
    archive.AddFile((folder_ / "large").string());
    const auto image = FakeImage();
    EXPECT_FALSE(archive.Write(image.data(), image.size(), nullptr, 0, &cancel, false, false,
                               ObfuscatedString("p"), output_.string()));
    EXPECT_FALSE(std::filesystem::exists(output_));
    // A cancel returns false as a failure does, but it leaves no text to report.
    EXPECT_TRUE(archive.GetFailureText().empty());
}

TEST_F(FileArchiveTest, FailuresGiveTheirTextAndNoFile)
{
    struct Case
    {
        std::string output;
        std::string source;
        std::string text;
    };
    WriteBytes(folder_ / "present", {1, 2, 3});
    // The first output lies in a folder that does not exist, so creating it fails. The second
    // source does not exist. The third source is a folder, which Linux lets a program open for
    // reading, so the error comes from the first read.
    const Case cases[] = {
        {(folder_ / "missing" / "out.exe").string(), (folder_ / "present").string(),
         "Error: failed to create file:\nNo such file or directory"},
        {output_.string(), (folder_ / "absent").string(),
         "Error: failed to open file:\nNo such file or directory"},
        {output_.string(), folder_.path().string(), "Error: failed to read from file:\nIs a directory"},
    };
    for (const Case& c : cases) {
        // A new writer for each case keeps the source and the text of the case before out of this
        // one.
        file_archive archive(std::ref(random_), SteppingClock());
        archive.AddFile(c.source);
        const auto image = FakeImage();
        EXPECT_FALSE(archive.Write(image.data(), image.size(), nullptr, 0, nullptr, false, false,
                                   ObfuscatedString("p"), c.output));
        EXPECT_EQ(archive.GetFailureText(), c.text);
        EXPECT_FALSE(std::filesystem::exists(c.output)) << c.text;
    }
    // A failing random source fails the build without a text of its own.
    file_archive no_random([](std::uint32_t, bool, std::uint8_t*) { return false; }, SteppingClock());
    const auto image = FakeImage();
    EXPECT_FALSE(no_random.Write(image.data(), image.size(), nullptr, 0, nullptr, false, false,
                                 ObfuscatedString("p"), output_.string()));
    EXPECT_FALSE(std::filesystem::exists(output_));
}

// What lies at the output path before a build is not the build's: a build
// that fails leaves a file there as it was and a link and its target alike;
// one that succeeds replaces the link itself, never writing through it. No
// temporary is left beside it either way.
TEST_F(FileArchiveTest, AFileOrLinkAtTheOutputIsLeftByAFailedBuildAndReplacedByAGoodOne)
{
    const std::vector<std::uint8_t> mine = {'m', 'i', 'n', 'e'};
    // The link's target lies in a second folder, so that names() lists just what the build itself
    // could leave beside the output.
    vc::test::TempDir elsewhere;
    WriteBytes(elsewhere / "target", mine);
    WriteBytes(folder_ / "a.txt", RandomBytes(100, 1));
    const auto image = FakeImage();
    // With true the flag is set before Write starts, so the build gives up by itself; with false
    // the same call runs to its end.
    const auto build = [&](bool cancelled) {
        file_archive archive(std::ref(random_), SteppingClock());
        archive.AddFile((folder_ / "a.txt").string());
        std::atomic<bool> cancel{cancelled};
        return archive.Write(image.data(), image.size(), nullptr, 0, &cancel, false, false,
                             ObfuscatedString("p"), output_.string());
    };
    // A directory is listed in no fixed order, so the names go into a set that can be compared as
    // a whole. A leftover temporary would appear as an extra name.
    const auto names = [&] {
        std::set<std::string> found;
        for (const auto& item : std::filesystem::directory_iterator(folder_.path()))
            found.insert(item.path().filename().string());
        return found;
    };
    const std::set<std::string> expected_names = {"a.txt", output_.filename().string()};

    // The order matters: the failed builds come first, one over a plain file and one over a link,
    // and the link they leave untouched is then what the good build replaces.
    WriteBytes(output_, mine);
    EXPECT_FALSE(build(true));
    EXPECT_EQ(ReadBytes(output_), mine);
    EXPECT_EQ(names(), expected_names);

    std::filesystem::remove(output_);
    std::filesystem::create_symlink(elsewhere / "target", output_);
    EXPECT_FALSE(build(true));
    // is_symlink looks at the path itself and does not follow it, so a plain file put in the
    // link's place would fail here.
    EXPECT_TRUE(std::filesystem::is_symlink(output_));
    EXPECT_EQ(ReadBytes(elsewhere / "target"), mine);
    EXPECT_EQ(names(), expected_names);

    ASSERT_TRUE(build(false));
    EXPECT_FALSE(std::filesystem::is_symlink(output_));
    EXPECT_EQ(ReadBytes(elsewhere / "target"), mine);
    // The output now holds more than the extractor image, so it is the archive and not the four
    // bytes of the target.
    EXPECT_GT(std::filesystem::file_size(output_), fmt::kExtractorImageSize);
    struct stat status;
    ASSERT_EQ(stat(output_.c_str(), &status), 0);
    // The wider mask also takes in the set-user, set-group and sticky bits, which must all be
    // clear.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(names(), expected_names);
}

TEST_F(FileArchiveTest, ACryptoLibraryWithoutBlowfishFailsWithItsReason)
{
    // OpenSSL finds its legacy provider, which holds Blowfish, in the folder
    // this names; an empty folder stands for a library built without it.
    const char* saved = std::getenv("OPENSSL_MODULES");
    // The value is copied at once because a later setenv may invalidate the pointer that getenv
    // returned. Afterwards the pointer is just compared with null, to tell an unset variable from
    // an empty one.
    const std::string saved_value = saved != nullptr ? saved : "";
    setenv("OPENSSL_MODULES", folder_.path().c_str(), 1);
    {
        file_archive archive(std::ref(random_), SteppingClock());
        const auto image = FakeImage();
        EXPECT_FALSE(archive.Write(image.data(), image.size(), nullptr, 0, nullptr, false, false,
                                   ObfuscatedString("p"), output_.string()));
        EXPECT_EQ(archive.GetFailureText(), "Error: the crypto library lacks the legacy provider (Blowfish)");
    }
    // The environment belongs to the whole process, so later tests that need Blowfish would fail
    // if the variable kept pointing at the empty folder.
    if (saved != nullptr)
        setenv("OPENSSL_MODULES", saved_value.c_str(), 1);
    else
        unsetenv("OPENSSL_MODULES");
    EXPECT_FALSE(std::filesystem::exists(output_));
}

TEST(ArchiveEntryNames, NameIsWhatFollowsTheLastSlash)
{
    // A path that ends in a slash has nothing after it, so the whole path is kept instead of an
    // empty name. A path without a slash is its own name.
    const std::pair<std::string, std::string> cases[] = {{"/tmp/x/report.doc", "report.doc"},
                                                         {"report.doc", "report.doc"},
                                                         {"/tmp/x/", "/tmp/x/"},
                                                         {"a b/c d", "c d"}};
    for (const auto& [path, name] : cases)
        EXPECT_EQ(vc::backup::ArchiveEntryName(path), name) << path;
}

TEST(ArchiveInfo, InfoStringsNameCreatorAndCount)
{
    const auto one = vc::backup::ArchiveInfoStrings("alice", 1);
    ASSERT_EQ(one.size(), 3u);
    // A search from the back limited to position 0 matches only at the start, so this checks the
    // prefix. The rest of the string depends on the time of the run, so just its separator is
    // checked.
    EXPECT_EQ(one[0].rfind("Created ", 0), 0u);
    EXPECT_NE(one[0].find(" - "), std::string::npos);
    EXPECT_EQ(one[1], "by alice");
    EXPECT_EQ(one[2], "1 file");
    // Zero takes the plural, like two.
    EXPECT_EQ(vc::backup::ArchiveInfoStrings("bob", 0)[2], "0 files");
    EXPECT_EQ(vc::backup::ArchiveInfoStrings("bob", 2)[2], "2 files");
}

// The pictures and the layout blob they make.
TEST(ArchiveLayout, BuiltInPicturesMakeTheLayout)
{
    std::vector<std::uint8_t> layout;
    // The blob holds 112 bytes of fixed values, then for each picture a 4-byte size followed by
    // its bytes. The first picture therefore starts at 116, and the size of the second is at 116 +
    // first.
    ASSERT_TRUE(vc::backup::LoadArchiveLayout(vc::backup::kArchiveLayoutRectangles, 110, 111,
                                              &vc::backup::LoadBuiltInArchiveResource, layout));
    EXPECT_EQ(Load32(layout, 0), 67u);
    EXPECT_EQ(Load32(layout, 108), 21u);
    const std::uint32_t first = Load32(layout, 112);
    // 416 x 445 at 8 bits: header, 256 colours, rows of 416 bytes.
    EXPECT_EQ(first, 40u + 1024u + 416u * 445u);
    // The width is the second 4-byte field of a bitmap info header, hence the 4 added to the
    // picture's start.
    EXPECT_EQ(Load32(layout, 116 + 4), 416u);
    const std::uint32_t second = Load32(layout, 116 + first);
    // A BMP row is padded to a multiple of four bytes. Both widths, 416 and 324, already are one,
    // so width times height gives the pixel bytes: 40 + 1024 + 41148 = 42212 here.
    EXPECT_EQ(second, 40u + 1024u + 324u * 127u);
    EXPECT_EQ(layout.size(), 120u + first + second);
}

TEST(ArchiveLayout, RawBitmapRefusesWhatIsNoBmp)
{
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(vc::backup::LoadBuiltInArchiveResource("RAWBMP", 111, good));
    // This copies the good picture and changes one byte, so a refusal can be put down to that byte
    // alone.
    const auto with = [&good](std::size_t at, std::uint8_t value) {
        auto bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // The offsets follow the BMP format: the signature at 0, the file size from 2, the pixel
    // offset from 10 with its top byte at 13, and the info header from 14 with its colour count at
    // 32. Setting byte 33 of that header to 0x40 asks for at least 16384 colours, or 65536 bytes
    // of table.
    const std::pair<std::string, std::vector<std::uint8_t>> cases[] = {
        {"too short", std::vector<std::uint8_t>(good.begin(), good.begin() + 57)},
        {"no signature", with(0, 'X')},
        {"size field unlike the image", with(2, static_cast<std::uint8_t>(good[2] + 1))},
        {"pixels beyond the end", with(13, 0x7F)},
        {"colour table beyond the end", with(14 + 33, 0x40)},
    };
    std::vector<std::uint8_t> out;
    // The unchanged picture has to pass first, or the refusals below would prove nothing. The
    // second argument is the room the result may take.
    EXPECT_TRUE(vc::backup::LoadRawBitmap(good, good.size(), out));
    for (const auto& [what, bytes] : cases) {
        out.clear();
        EXPECT_FALSE(vc::backup::LoadRawBitmap(bytes, bytes.size(), out)) << what;
    }
    EXPECT_FALSE(vc::backup::LoadRawBitmap(good, 100, out)) << "no room";
}

TEST(BuildPasswordArchiveResources, MissingOrWrongResourcesGiveTheirMessageAndNoFile)
{
    vc::test::TempDir folder;
    WriteBytes(folder / "a", {1});
    const auto output = folder / "a.archive.exe";
    struct Case
    {
        std::string what;
        vc::backup::ArchiveResourceLoader loader;
    };
    // Each loader below calls the built-in one and then spoils a single resource, so the others
    // still load as usual.
    const auto built_in = &vc::backup::LoadBuiltInArchiveResource;
    const Case cases[] = {
        {"an extractor one byte short",
         [built_in](const std::string& type, int id, std::vector<std::uint8_t>& out) {
             // The extractor has to have exactly the reserved size: one byte less fails here and
             // one byte more fails in the next case.
             const bool found = built_in(type, id, out);
             if (type == "EXE")
                 out.pop_back();
             return found;
         }},
        {"an extractor one byte long",
         [built_in](const std::string& type, int id, std::vector<std::uint8_t>& out) {
             const bool found = built_in(type, id, out);
             if (type == "EXE")
                 out.push_back(0);
             return found;
         }},
        {"no second picture",
         [built_in](const std::string& type, int id, std::vector<std::uint8_t>& out) {
             // For 111 the check stops before the built-in loader is called, so nothing is found
             // and the output stays as it was.
             return id != 111 && built_in(type, id, out);
         }},
        {"a picture that is no bmp",
         [built_in](const std::string& type, int id, std::vector<std::uint8_t>& out) {
             // The first byte is half of the BMP signature, so the picture is found but then
             // refused as a bitmap.
             const bool found = built_in(type, id, out);
             if (id == 110)
                 out[0] = 'X';
             return found;
         }},
    };
    for (const Case& c : cases) {
        vc::test::FakeEngine engine;
        std::string failure;
        vc::backup::PasswordArchiveServices services;
        services.clock = SteppingClock();
        services.resources = c.loader;
        EXPECT_FALSE(vc::backup::BuildPasswordArchive(engine, output.string(), "alice",
                                                      {(folder / "a").string()}, ObfuscatedString("p"),
                                                      nullptr, failure, services))
            << c.what;
        // The message is the same whichever resource is missing or wrong; the loader's details do
        // not reach the caller.
        EXPECT_EQ(failure, "Failed to load archive resource") << c.what;
        // The cases share one output path, so a file left by one of them would also show up in
        // those after it.
        EXPECT_FALSE(std::filesystem::exists(output)) << c.what;
    }
}

} // namespace file_archive_test
