// Archives built by BuildPasswordArchive and given back by the extractor they
// carry, run as a child process: contents byte for byte, wrong phrases,
// damaged archives, hostile names and files already there.
#include "archive_test_support.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "support/shell/fake_engine.h"
#include "support/temp_dir.h"
#include "ui/backup/archive/archive_layout.h"
#include "ui/backup/archive/build_password_archive.h"
#include "ui/backup/archive/file_archive.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace extractor_round_trip_test {

namespace fmt = vc::archive_format;
using vc::extractor::ArchiveError;
using namespace vc::test::archive;
using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// What one child run left behind. exit_code is -1 until a normal exit replaces it, so a test that
// expects 1 tells a reported refusal from a crash.
struct ExtractorRun
{
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs the archive itself: it is the extractor program with the archive after it.
ExtractorRun RunArchive(const std::filesystem::path& archive, const QStringList& arguments,
                        const std::string& phrase)
{
    QProcess process;
    QStringList all = {"--passphrase-fd", "0"};
    all += arguments;
    process.start(QString::fromStdString(archive.string()), all);
    EXPECT_TRUE(process.waitForStarted(60000));
    // The phrase goes in as one line on descriptor 0. An empty phrase still sends its newline, and
    // closing the channel afterwards gives the child an end of input, so it cannot wait for more.
    process.write(QByteArray::fromStdString(phrase + "\n"));
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(300000));
    ExtractorRun run;
    // QProcess::exitCode() is only meaningful after a normal exit. A child ended by a signal is
    // reported as -1.
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

// Counts the direct entries of a folder whatever their kind: subfolders, symbolic links and names
// with a leading dot count too, which is how leftover temporaries show up.
std::size_t FilesIn(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

class ExtractorRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine_.open(0, "", 0, "", "", "", 0, 30, "/nowhere/", false, "tester", "office",
                                 ObfuscatedString("tester pass phrase")));
        ASSERT_TRUE(engine_.start_offline());
    }

    // Writes the files under sources_ and packs exactly these into archive_; files of an earlier
    // Build may stay in sources_ without getting into the new archive. The ASSERT here ends only
    // this function, so after a failed build the calling test still runs on.
    void Build(const Files& files, const std::string& phrase)
    {
        std::filesystem::create_directories(sources_);
        std::vector<std::string> paths;
        for (const auto& [name, content] : files) {
            WriteBytes(sources_ / name, content);
            paths.push_back((sources_ / name).string());
        }
        vc::backup::PasswordArchiveServices services;
        services.clock = SteppingClock();
        std::string failure;
        ASSERT_TRUE(vc::backup::BuildPasswordArchive(engine_, archive_.string(), "tester", paths,
                                                     ObfuscatedString(phrase.c_str()), nullptr, failure,
                                                     services))
            << failure;
    }

    // The target must hold these files and nothing else: the loop finds missing or altered ones,
    // the count finds extra ones. A test that extracts twice into the same folder has to pass the
    // files of both runs.
    void ExpectExtracted(const Files& files)
    {
        for (const auto& [name, content] : files) {
            ASSERT_TRUE(std::filesystem::exists(target_ / name)) << name;
            EXPECT_TRUE(ReadBytes(target_ / name) == content) << name;
        }
        EXPECT_EQ(FilesIn(target_), files.size()) << "no temporary file stays";
    }

    vc::test::FakeEngine engine_;
    // Declared ahead of the paths below, whose initializers use it: members are initialized in
    // declaration order.
    vc::test::TempDir folder_;
    std::filesystem::path sources_ = folder_ / "sources";
    std::filesystem::path archive_ = folder_ / "docs.archive.exe";
    // The target folder is created along with the fixture, so tests can put files there before a
    // run. sources_ is only a path until Build or the test creates it.
    std::filesystem::path target_ = [this] {
        std::filesystem::create_directories(folder_ / "target");
        return folder_ / "target";
    }();
};

TEST_F(ExtractorRoundTrip, ContentsComeBackByteForByte)
{
    // Lengths go from 0 to 49 * 37 = 1813 bytes, so the first file is empty, and each file has its
    // own seed.
    Files many;
    for (int i = 0; i < 50; ++i)
        many.push_back(
            {"file " + std::to_string(i) + ".txt",
             RandomBytes(static_cast<std::size_t>(i * 37), 1000u + static_cast<std::uint32_t>(i))});
    // The sizes sit on both sides of 4096 bytes. In the large case, random bytes hardly compress
    // while 20 MiB of zeros shrink to very little, so long stored data and long inflated output
    // are both covered.
    const std::pair<std::string, Files> cases[] = {
        {"small and chunk edges",
         {{"empty", {}},
          {"one", {42}},
          {"exact", RandomBytes(4096, 1)},
          {"one more", RandomBytes(4097, 2)},
          {"name with  blanks .doc", RandomBytes(10, 3)},
          {"r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt", RandomBytes(100, 4)}}},
        {"large",
         {{"random.bin", RandomBytes(5 << 20, 5)}, {"zeros.bin", std::vector<std::uint8_t>(20 << 20, 0)}}},
        {"fifty files", many},
    };
    for (const auto& [what, files] : cases) {
        SCOPED_TRACE(what);
        // Both folders start empty in each case: a file already in the target would be refused,
        // and one left from the case before would break the count in ExpectExtracted.
        std::filesystem::remove_all(sources_);
        std::filesystem::remove_all(target_);
        std::filesystem::create_directories(target_);
        Build(files, "correct horse");
        const ExtractorRun run =
            RunArchive(archive_, {"--to", QString::fromStdString(target_.string())}, "correct horse");
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.out.find("by tester"), std::string::npos) << run.out;
        ExpectExtracted(files);
    }
}

TEST_F(ExtractorRoundTrip, ListShowsInfoAndEntriesAndWritesNothing)
{
    // The empty phrase is a valid one here: the archive is built with it and opens on a lone
    // newline.
    Build({{"a.txt", {1, 2}}, {"b.txt", {3}}}, "");
    const ExtractorRun run =
        RunArchive(archive_, {"--list", "--to", QString::fromStdString(target_.string())}, "");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // rfind from position 0 can match only at the very start, so this checks that the output
    // begins with the creation line.
    EXPECT_EQ(run.out.rfind("Created ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("\nby tester\n2 files\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("           2  a.txt\n"), std::string::npos) << run.out;
    EXPECT_EQ(FilesIn(target_), 0u);
}

TEST_F(ExtractorRoundTrip, WrongPhraseIsRefused)
{
    Build({{"a.txt", {1, 2}}}, "right");
    // Besides plainly wrong ones, a phrase one character short and one with a blank added: the
    // phrase counts in full, and a trailing blank is not trimmed away.
    for (const std::string phrase : {"wrong", "", "righ", "right "}) {
        const ExtractorRun run =
            RunArchive(archive_, {"--to", QString::fromStdString(target_.string())}, phrase);
        EXPECT_EQ(run.exit_code, 1) << phrase;
        EXPECT_NE(run.err.find("Error: incorrect password"), std::string::npos) << phrase << run.err;
        EXPECT_EQ(FilesIn(target_), 0u);
    }
}

TEST_F(ExtractorRoundTrip, OneFlippedByteIsRefusedWithNoFileWritten)
{
    Build({{"a.txt", RandomBytes(9000, 7)}}, "p");
    const auto original = ReadBytes(archive_);
    // The intact archive is opened in this process only to learn where its parts lie, so the
    // offsets below follow the archive actually built.
    OpenedArchive opened(original);
    ASSERT_EQ(opened.Unlock("p"), ArchiveError::kNone);
    const std::uint64_t key_header = KeyHeaderOffset(original);
    const std::uint64_t entry = opened.reader.Entry(0).header_offset;
    // The key header begins with the 64-bit offset of the directory. The salt case at key_header +
    // 10 therefore lies behind these 8 bytes.
    const std::uint64_t directory = Load64(original, key_header);
    struct Case
    {
        std::string what;
        std::uint64_t at;
        std::string error;
    };
    // The expected message depends on the part hit. Damage to the salt or key block looks the same
    // as a wrong phrase, changed entry or directory contents fail the HMAC, and changed directory
    // lengths are reported as invalid data. With a single entry its data ends where the directory
    // starts, so directory - 9 falls in the data's tail.
    const Case cases[] = {
        {"key block", key_header + 64 + 30, "Error: incorrect password"},
        {"salt", key_header + 10, "Error: incorrect password"},
        {"entry header IV", entry + 3, "Error: HMAC incorrect"},
        {"entry record", entry + 50, "Error: HMAC incorrect"},
        {"entry data start", entry + 104 + 2, "Error: HMAC incorrect"},
        {"entry data end", directory - 9, "Error: HMAC incorrect"},
        {"directory record", directory + 12 + 33, "Error: HMAC incorrect"},
        {"directory lengths", directory + 12 + 26, "Error: invalid data"},
        {"directory length", directory + 1, "Error: invalid data"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so damage does not add up. The XOR flips a single bit and so
        // changes the byte whatever its value.
        auto damaged = original;
        damaged[c.at] ^= 0x10;
        // This rewrites the file that Build made. It has to stay executable, since the damaged
        // archive is itself the program run next.
        WriteBytes(archive_, damaged);
        const ExtractorRun run =
            RunArchive(archive_, {"--to", QString::fromStdString(target_.string())}, "p");
        EXPECT_EQ(run.exit_code, 1) << c.what;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(FilesIn(target_), 0u) << c.what;
    }
}

TEST_F(ExtractorRoundTrip, HostileNamesAreRefusedAndNothingLeavesTheFolder)
{
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(vc::backup::LoadBuiltInArchiveResource("EXE", 106, image));
    std::filesystem::create_directories(sources_);
    WriteBytes(sources_ / "x", {1, 2, 3});
    // The NUL name needs its explicit length of 3; built from the literal alone, the string would
    // end at the NUL and become the harmless "x".
    const std::string names[] = {"../x", "..",     ".",    "a/b", "", std::string("x\0y", 3),
                                 "x\ny", "/etc/x", "x\x7F"};
    for (const std::string& name : names) {
        ScriptedRandom random;
        vc::backup::file_archive writer(std::ref(random), SteppingClock());
        writer.AddInfoString("hostile");
        // AddFile takes the entry name apart from the source path, so one harmless file can be
        // stored under names that no source file could have.
        writer.AddFile((sources_ / "x").string(), name);
        // The extractor image goes in as the program part, which makes the written archive
        // runnable like one from BuildPasswordArchive.
        ASSERT_TRUE(writer.Write(image.data(), image.size(), nullptr, 0, nullptr, false, false,
                                 ObfuscatedString("p"), archive_.string()));
        const ExtractorRun run =
            RunArchive(archive_, {"--to", QString::fromStdString(target_.string())}, "p");
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.err.find("Error: invalid data"), std::string::npos) << run.err;
        EXPECT_EQ(FilesIn(target_), 0u);
        // The target count alone would miss an escape: "../x" would land beside the target and
        // make this count 4.
        EXPECT_EQ(FilesIn(folder_.path()), 3u) << "sources, target and the archive only";
    }
}

TEST_F(ExtractorRoundTrip, ExistingFileIsLeftAndReported)
{
    Build({{"keep.txt", {1, 2, 3}}, {"new.txt", {4, 5}}}, "p");
    WriteBytes(target_ / "keep.txt", {9, 9});
    // A link at an entry's name, leading out of the folder, is an existing file too.
    std::filesystem::create_symlink(folder_ / "elsewhere", target_ / "new.txt");
    const ExtractorRun run = RunArchive(archive_, {"--to", QString::fromStdString(target_.string())}, "p");
    EXPECT_EQ(run.exit_code, 1);
    // Both names must be reported, so the first refusal does not end the run.
    EXPECT_NE(run.err.find("keep.txt: Error: the file exists already"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("new.txt: Error: the file exists already"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(target_ / "keep.txt"), (std::vector<std::uint8_t>{9, 9}));
    EXPECT_TRUE(std::filesystem::is_symlink(target_ / "new.txt"));
    // The link dangles, so an existence check that follows links would call the name free, and
    // writing through it would create this file outside the target.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "elsewhere"));
    EXPECT_EQ(FilesIn(target_), 2u) << "no temporary file stays";
}

TEST_F(ExtractorRoundTrip, ExtractedFilesAreTheOwnersAloneWhateverTheUmask)
{
    Build({{"a.txt", {1, 2}}, {"b.txt", RandomBytes(9000, 3)}}, "p");
    // The mask is inherited by the child. Under 022 a file created with mode 0666 would end up
    // 0644, readable by others, so 0600 must come from the extractor itself. The mask belongs to
    // the whole test process and is put back right after the run.
    const mode_t saved = umask(022);
    const ExtractorRun run = RunArchive(archive_, {"--to", QString::fromStdString(target_.string())}, "p");
    umask(saved);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    for (const char* name : {"a.txt", "b.txt"}) {
        struct stat status = {};
        ASSERT_EQ(stat((target_ / name).c_str(), &status), 0) << name;
        // 07777 drops the file type but keeps the set-id and sticky bits, so those must be clear
        // too.
        EXPECT_EQ(status.st_mode & 07777, 0600u) << name;
    }
}

TEST_F(ExtractorRoundTrip, TemporariesOfAGoneExtractorAreRemovedAndNoOthers)
{
    Build({{"a.txt", {1, 2}}}, "p");
    // A process id that no process holds: a child that has ended and been reaped.
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        _exit(0);
    // Until it is reaped, an ended child still holds its process id and would count as present.
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = ".vellumcrest-extract-" + std::to_string(gone);
    const std::string alive = ".vellumcrest-extract-" + std::to_string(getpid());
    const std::vector<std::uint8_t> clear = {'c', 'l', 'e', 'a', 'r'};
    // Only the first two are stale temporaries. The others differ in one point each: a trailing
    // letter, a leading zero, the id of this running test, an extension, or no id at all.
    for (const std::string& name : {dead + "-0", dead + "-17", dead + "-0x", dead + "-017", alive + "-0",
                                    dead + "-3.txt", std::string(".vellumcrest-extract--0")})
        WriteBytes(target_ / name, clear);
    const ExtractorRun run = RunArchive(archive_, {"--to", QString::fromStdString(target_.string())}, "p");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(target_ / (dead + "-0")));
    EXPECT_FALSE(std::filesystem::exists(target_ / (dead + "-17")));
    for (const std::string& kept :
         {dead + "-0x", dead + "-017", alive + "-0", dead + "-3.txt", std::string(".vellumcrest-extract--0")})
        EXPECT_EQ(ReadBytes(target_ / kept), clear) << kept;
    EXPECT_EQ(ReadBytes(target_ / "a.txt"), (std::vector<std::uint8_t>{1, 2}));
}

// Process ids come round again: a temporary left by a killed extractor whose id
// this run now has is as stale as any other. It is wiped, and it does not keep
// the entry from being written.
TEST_F(ExtractorRoundTrip, ALeftoverUnderThisRunsOwnProcessIdIsWipedAndDoesNotBlock)
{
    const Files files = {{"a.txt", RandomBytes(100, 1)}};
    Build(files, "p");
    WriteBytes(folder_ / "phrase", {'p', '\n'});
    QProcess process;
    // sh writes the leftover under its own id, then becomes the extractor.
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("printf 'clear text' > \"$1/.vellumcrest-extract-$$-0\"; "
                                  "exec \"$2\" --passphrase-fd 0 --to \"$1\" < \"$3\""),
                   QStringLiteral("sh"), QString::fromStdString(target_.string()),
                   QString::fromStdString(archive_.string()),
                   QString::fromStdString((folder_ / "phrase").string())});
    // The phrase reaches the extractor through the shell's redirection from the file, so nothing
    // is written to the process here. In the script $1 is the target, $2 the archive and $3 the
    // phrase file; the extra "sh" fills $0.
    ASSERT_TRUE(process.waitForFinished(300000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    ExpectExtracted(files);
}

// A file given back under a temporary's name would be wiped by the next run
// into the folder: such an entry is refused, the others are extracted, and
// the next run leaves them all as they are.
TEST_F(ExtractorRoundTrip, AnEntryNamedLikeATemporaryIsRefusedAndTheOthersKept)
{
    // The first name has the exact form the cleanup looks for: the prefix, a number, a dash and a
    // number without a leading zero.
    const Files first = {{".vellumcrest-extract-4194305-0", RandomBytes(100, 1)},
                         {"a.txt", RandomBytes(10, 3)}};
    Build(first, "p");
    const ExtractorRun refused =
        RunArchive(archive_, {"--to", QString::fromStdString(target_.string())}, "p");
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find(".vellumcrest-extract-4194305-0: Error: invalid data"), std::string::npos)
        << refused.err;
    ExpectExtracted({first[1]});
    const Files second = {{"b.txt", RandomBytes(10, 2)}};
    Build(second, "p");
    ASSERT_EQ(RunArchive(archive_, {"--to", QString::fromStdString(target_.string())}, "p").exit_code, 0);
    // The second archive holds only b.txt, so a.txt must have survived from the first run, through
    // the cleanup of the second.
    ExpectExtracted({first[1], second[0]});
}

TEST_F(ExtractorRoundTrip, ControlCharactersOfBothRangesAreShownEscaped)
{
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(vc::backup::LoadBuiltInArchiveResource("EXE", 106, image));
    std::filesystem::create_directories(sources_);
    WriteBytes(sources_ / "x", {1});
    ScriptedRandom random;
    vc::backup::file_archive writer(std::ref(random), SteppingClock());
    // Three control sequences: U+009B as two UTF-8 bytes, the bare byte 9B, which is not valid
    // UTF-8, and ESC. Each must come out as a single "?". The literal is split because a hex
    // escape takes in all hex digits that follow, so "\x9B31" would be read as one escape.
    writer.AddInfoString("csi \xC2\x9B"
                         "31m and \x9B"
                         "2J and \x1B[0m");
    writer.AddFile((sources_ / "x").string(), "n\xC2\x85x");
    // The last character contains the byte 97, which lies in the range 80 to 9F. A filter that
    // looked at single bytes would spoil it, so the output has to be judged by decoded characters.
    writer.AddFile((sources_ / "x").string(), "r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5");
    ASSERT_TRUE(writer.Write(image.data(), image.size(), nullptr, 0, nullptr, false, false,
                             ObfuscatedString("p"), archive_.string()));
    const ExtractorRun run =
        RunArchive(archive_, {"--list", "--to", QString::fromStdString(target_.string())}, "p");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("csi ?31m and ?2J and ?[0m\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  n?x\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\n"), std::string::npos) << run.out;
}

TEST_F(ExtractorRoundTrip, EngineThatRefusesRandomBytesLeavesNoArchive)
{
    WriteBytes(folder_ / "a.txt", {1});
    // Makes the engine's random generator fail; the build must then return false and leave nothing
    // at the archive's path.
    engine_.script.failing_calls.insert("generate_random");
    vc::backup::PasswordArchiveServices services;
    services.clock = SteppingClock();
    std::string failure;
    EXPECT_FALSE(vc::backup::BuildPasswordArchive(engine_, archive_.string(), "tester",
                                                  {(folder_ / "a.txt").string()}, ObfuscatedString("p"),
                                                  nullptr, failure, services));
    EXPECT_FALSE(std::filesystem::exists(archive_));
}

TEST_F(ExtractorRoundTrip, ArchiveGivenByPathIsReadAsWell)
{
    Build({{"a.txt", {1, 2}}}, "p");
    // The archive's own extractor reads another archive named on its command line.
    const auto copy = folder_ / "copy.archive.exe";
    // A byte for byte copy, so the same phrase opens it.
    std::filesystem::copy_file(archive_, copy);
    const ExtractorRun run = RunArchive(
        archive_, {"--to", QString::fromStdString(target_.string()), QString::fromStdString(copy.string())},
        "p");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    ExpectExtracted({{"a.txt", {1, 2}}});
}

} // namespace extractor_round_trip_test
