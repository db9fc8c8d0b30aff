// The inter-office package: the bytes of "documents.dat" (an empty package,
// a known-answer file of one entry with two versions), the version file
// names, storing and loading through the folder, and every damaged or
// hostile package refused without ending the process.
//
// With VC_WRITE_VECTORS=1 the known-answer file and the fuzz target's seeds
// (fuzz/corpus/inter_office_package) are made again.
#include "inter_office_package_fixtures.h"
#include "support/fifo_unblocker.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/test_vectors.h"
#include "support/ui/front_end_objects.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace vc::test {
namespace {

// Checks the package format from both sides: stored bytes are compared with hand-built and
// recorded ones, and files put into a temporary folder are loaded back or must be refused. A
// refusal means that LoadFromFile answers false and logs a line whose prefix tells a failed open
// from an invalid package. BadPackages supplies the damaged files both to the refusal test and to
// the fuzz seeds, so the two stay in step. The recorded files are read from disk, so after a
// wanted format change they must be written again before an ordinary run can pass.
constexpr const char* kVectorFile = "inter_office_package.vec";

// A file that can't be opened reads as an empty vector, so a missing file shows up as a failed
// comparison and not as an exception.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates first, so no tail of a longer old file is left. The stream closes on return, which
// puts the bytes in the file before a following load opens it.
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of the package made in memory, without a folder. The tests hold StoreToFile to exactly
// these bytes.
std::vector<std::uint8_t> Stored(VellumcrestInterOfficeDocuments& package)
{
    return write_front_end_object(package);
}

TEST(InterOfficePackage, EmptyPackageIsTheEnvelopeOfACountOfZeroAndLoadsEmpty)
{
    VellumcrestInterOfficeDocuments package;
    // Byte 0 opens the envelope and bytes 1 to 4 are room for the checksum, which FixChecksum
    // fills in. The tag 0x10016 follows in groups of seven bits, lowest first: 0x96 gives 0x16,
    // 0x80 gives 0, and 0x04 shifted left by 14 gives 0x10000. Then come the version, 0x02, and
    // the count, 0.
    std::vector<std::uint8_t> expected{0x01, 0, 0, 0, 0, 0x96, 0x80, 0x04, 0x02, 0x00};
    FixChecksum(expected);
    EXPECT_EQ(Stored(package), expected);

    TempDir folder;
    ASSERT_TRUE(package.StoreToFile(folder.path().string()));
    EXPECT_EQ(ReadFile(folder / "documents.dat"), expected);
    struct stat status = {};
    ASSERT_EQ(::stat((folder / "documents.dat").c_str(), &status), 0);
    // The mask drops the file type bits and keeps the permissions: the owner may read and write,
    // group and others get nothing.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    std::unique_ptr<VellumcrestInterOfficeDocuments> loaded;
    // A folder path that already ends with a separator gets none added.
    ASSERT_TRUE(VellumcrestInterOfficeDocuments::LoadFromFile(folder.path().string() + "/", loaded));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetCount(), 0u);
}

TEST(InterOfficePackage, KnownAnswerOfOneEntryWithTwoVersions)
{
    auto package = MakeTwoVersionPackage();
    // A writing run saves the file and then reads it back below, so it compares the bytes with
    // themselves. It takes an ordinary run to notice that the format has changed.
    if (writing_vectors()) {
        VectorWriter writer("An inter-office package as \"documents.dat\" holds it: one entry (the filled\n"
                            "document objects, a share list of two users) with two versions, the second a\n"
                            "delta.\n"
                            "Made by inter_office_package_test.cpp (VC_WRITE_VECTORS=1).");
        writer.begin_case("one entry with two versions").bytes("stored", Stored(*package));
        writer.save(vector_file(kVectorFile));
    }
    const std::vector<VectorCase> cases = read_vector_cases(kVectorFile, {"name", "stored"});
    ASSERT_EQ(cases.size(), 1u);
    const std::vector<std::uint8_t> stored = cases[0].bytes("stored");
    EXPECT_EQ(Stored(*package), stored);

    // The recorded bytes also go through the loader and out again, so a field the loader drops or
    // alters shows as a difference from the file.
    TempDir folder;
    WriteFile(folder / "documents.dat", stored);
    std::unique_ptr<VellumcrestInterOfficeDocuments> loaded;
    ASSERT_TRUE(VellumcrestInterOfficeDocuments::LoadFromFile(folder.path().string(), loaded));
    EXPECT_EQ(Stored(*loaded), stored);
}

TEST(InterOfficePackage, EveryFieldSurvivesStoreAndLoad)
{
    // The second entry's version is number 3, not 1, because version numbers run on over the whole
    // package.
    auto package = MakeTwoVersionPackage();
    package->Add(MakeEntry({{InterOfficeVersionFileName(3), false, "Only version"}}));
    TempDir folder;
    ASSERT_TRUE(package->StoreToFile(folder.path().string()));
    std::unique_ptr<VellumcrestInterOfficeDocuments> loaded;
    ASSERT_TRUE(VellumcrestInterOfficeDocuments::LoadFromFile(folder.path().string(), loaded));
    ASSERT_EQ(loaded->GetCount(), 2u);

    VellumcrestInterOfficeDocument& first = loaded->Get(0);
    EXPECT_EQ(first.GetDocument().GetDocumentName(), "Plan 2006.doc");
    EXPECT_EQ(first.GetDocument().GetPathFolders(), (std::vector<std::string>{"Projects", "2006"}));
    EXPECT_EQ(describe(first.GetShareList()), "alice 4095, bob 499");
    EXPECT_EQ(first.GetShareList().get_share_list_timestamp(), 1'150'000'000u);
    EXPECT_EQ(first.GetDocumentPrivateData().FlagText.str(), "Ask Bob");
    ASSERT_EQ(first.GetDocumentVersionCount(), 2u);
    EXPECT_EQ(first.GetDocumentVersionFilename(0), "00\\00\\00000001");
    EXPECT_EQ(first.GetDocumentVersionFilename(1), "00\\00\\00000002");
    EXPECT_FALSE(first.GetDocumentVersionDelta(0));
    EXPECT_TRUE(first.GetDocumentVersionDelta(1));
    // A take moves the metadata out of the loaded entry and can't be repeated. From here on the
    // loaded package is no longer whole, which is why it isn't stored again for the byte
    // comparison below.
    const auto metadata = first.TakeDocumentMetadata();
    EXPECT_EQ(metadata->GetNoteCount(), 2);
    EXPECT_EQ(metadata->GetTaskCount(), 2);
    const auto second_version = first.TakeDocumentVersion(1);
    EXPECT_EQ(second_version->Description.str(), "Second draft");
    EXPECT_EQ(second_version->ReceiptRequested, 1u);
    EXPECT_EQ(second_version->Size, 48213u);
    EXPECT_EQ(loaded->Get(1).GetDocumentVersionFilename(0), "00\\00\\00000003");

    // Everything else reads back to the very same bytes.
    auto again = MakeTwoVersionPackage();
    // Built anew in the same way as the stored package, so equal bytes also cover the fields not
    // checked one by one above.
    again->Add(MakeEntry({{InterOfficeVersionFileName(3), false, "Only version"}}));
    EXPECT_EQ(ReadFile(folder / "documents.dat"), Stored(*again));
    // The paths come entry by entry in version order, with slashes for the backslashes of the
    // stored names. The second is still listed although its metadata was taken above.
    EXPECT_EQ(loaded->GetVersionRelativePaths(),
              (std::vector<std::string>{"00/00/00000001", "00/00/00000002", "00/00/00000003"}));
}

TEST(InterOfficePackage, VersionFileNamesCountFromOneOverThePackage)
{
    // The last part is the number in eight upper-case hex digits, and the two folders repeat its
    // third and second lowest bytes. So 300 is 0x12C: the folders are 00 and 01, and the file is
    // 0000012C. 256 and 65536 are the first numbers to change the second and the first folder.
    const struct
    {
        std::uint32_t k;
        const char* name;
    } cases[] = {
        {1, "00\\00\\00000001"},
        {256, "00\\01\\00000100"},
        {300, "00\\01\\0000012C"},
        {65536, "01\\00\\00010000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InterOfficeVersionFileName(c.k), c.name) << c.k;
        EXPECT_TRUE(IsInterOfficeVersionFileName(c.name)) << c.name;
    }
    // Joining turns the backslashes of a stored name into slashes and adds a separator only where
    // the folder doesn't end with one.
    EXPECT_EQ(JoinInterOfficePath("/tmp/package", "01\\00\\00010000"), "/tmp/package/01/00/00010000");
    EXPECT_EQ(JoinInterOfficePath("/tmp/package/", "documents.dat"), "/tmp/package/documents.dat");
    EXPECT_EQ(JoinInterOfficePath("", "documents.dat"), "documents.dat");
}

TEST(InterOfficePackage, MissingFileIsRefusedWithTheOpenFailureLine)
{
    TempDir folder;
    // The capture has to exist before the load, or the line would be logged unseen.
    LogCapture log;
    std::unique_ptr<VellumcrestInterOfficeDocuments> loaded;
    EXPECT_FALSE(VellumcrestInterOfficeDocuments::LoadFromFile(folder.path().string(), loaded));
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(log.contains_prefix("VellumcrestInterOfficeDocuments::LoadFromFile: open file failed - "));
}

TEST(InterOfficePackage, LinksAndLockedFilesAreNeitherFollowedNorShared)
{
    TempDir folder;
    const std::filesystem::path target = folder / "elsewhere";
    // Three known bytes, so that a store which followed the link, or merely truncated its target,
    // would be noticed.
    WriteFile(target, {1, 2, 3});
    std::filesystem::create_symlink(target, folder / "documents.dat");
    auto package = MakeTwoVersionPackage();
    LogCapture log;
    EXPECT_FALSE(package->StoreToFile(folder.path().string()));
    EXPECT_TRUE(log.contains_prefix("VellumcrestInterOfficeDocuments::StoreToFile: open file failed - "));
    EXPECT_EQ(ReadFile(target), (std::vector<std::uint8_t>{1, 2, 3}));
    std::unique_ptr<VellumcrestInterOfficeDocuments> loaded;
    EXPECT_FALSE(VellumcrestInterOfficeDocuments::LoadFromFile(folder.path().string(), loaded));

    // Another opener holding the file: neither written nor read.
    std::filesystem::remove(folder / "documents.dat");
    ASSERT_TRUE(package->StoreToFile(folder.path().string()));
    const std::vector<std::uint8_t> stored = ReadFile(folder / "documents.dat");
    // A flock lock belongs to the open file description, so this second open conflicts with the
    // package's own even within one process. A descriptor opened for reading is enough to hold an
    // exclusive lock.
    const int held = ::open((folder / "documents.dat").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // An empty package is stored on purpose: its bytes differ from those in the file, so a write
    // that went through despite the lock would show in the last comparison.
    VellumcrestInterOfficeDocuments empty;
    EXPECT_FALSE(empty.StoreToFile(folder.path().string()));
    EXPECT_FALSE(VellumcrestInterOfficeDocuments::LoadFromFile(folder.path().string(), loaded));
    ::close(held);
    EXPECT_EQ(ReadFile(folder / "documents.dat"), stored);
}

TEST(InterOfficePackage, APackageFileThatIsNoRegularFileIsRefusedWithoutWaitingAndStaysAsItWas)
{
    struct Case
    {
        const char* name;
        bool fifo;
        bool folder;
    };
    for (const Case& c : {Case{"a FIFO nobody writes to", true, false}, Case{"a folder", false, true}}) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::filesystem::path path = folder / "documents.dat";
        // Optional because only the FIFO case needs it. Opening a FIFO for reading waits for a
        // writer unless O_NONBLOCK is given, so a loader that opened it plainly would hang here
        // instead of failing.
        std::optional<FifoUnblocker> fifo;
        if (c.fifo) {
            fifo.emplace(path.string());
            ASSERT_TRUE(fifo->made());
        }
        if (c.folder)
            std::filesystem::create_directory(path);
        LogCapture log;

        std::unique_ptr<VellumcrestInterOfficeDocuments> loaded;
        EXPECT_FALSE(VellumcrestInterOfficeDocuments::LoadFromFile(folder.path().string(), loaded));
        EXPECT_FALSE(loaded);
        // Refused as a file, not read as an empty or unreadable one.
        EXPECT_TRUE(
            log.contains_prefix("VellumcrestInterOfficeDocuments::LoadFromFile: open file failed - "));
        // Getting as far as this line would mean the object had been opened and its content
        // judged, while the refusal is meant to come at the open.
        EXPECT_FALSE(log.contains_prefix("VellumcrestInterOfficeDocuments::LoadFromFile: invalid package"));
        EXPECT_FALSE(MakeTwoVersionPackage()->StoreToFile(folder.path().string()));
        EXPECT_TRUE(log.contains_prefix("VellumcrestInterOfficeDocuments::StoreToFile: open file failed - "));
        struct stat after
        {
        };
        // lstat looks at the name itself and follows no link, so the checks below see what really
        // stands there: the FIFO or folder must be neither removed nor replaced by a regular file.
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(S_ISFIFO(after.st_mode), c.fifo);
        EXPECT_EQ(S_ISDIR(after.st_mode), c.folder);
    }
}

// A damaged or hostile "documents.dat", by name.
struct BadPackage
{
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// Puts the name on the second of two versions. The package is written by the normal code, so
// structure and checksum are right and the name is all that is left to refuse. This relies on
// adding and storing a version without a check of its name.
std::vector<std::uint8_t> WithVersionName(const std::string& name)
{
    VellumcrestInterOfficeDocuments package;
    package.Add(MakeEntry({{InterOfficeVersionFileName(1), false, "First"}, {name, true, "Second"}}));
    return Stored(package);
}

// Makes each case from good bytes with one thing changed. Apart from the first case, the checksum
// is made right again after the change, because otherwise the load would stop at the checksum and
// never reach the damage under test. The order matters too: the fuzz seeds are numbered by
// position, so a case put in the middle renumbers those after it.
std::vector<BadPackage> BadPackages()
{
    auto good_package = MakeTwoVersionPackage();
    const std::vector<std::uint8_t> good = Stored(*good_package);
    std::vector<BadPackage> bad;

    auto flipped = good;
    // Byte 2 lies within the checksum at bytes 1 to 4, and here FixChecksum is left out on
    // purpose.
    flipped[2] ^= 0x01;
    bad.push_back({"a flipped checksum byte", flipped});

    auto cut = good;
    // Three bytes go from the end, so the data stops before the content it announces is complete.
    cut.resize(cut.size() - 3);
    FixChecksum(cut);
    bad.push_back({"cut short", cut});

    auto package_tag = good;
    package_tag[5] = 0x97; // 0x10016 becomes 0x10017
    FixChecksum(package_tag);
    bad.push_back({"package tag 0x10017", package_tag});

    auto entry_tag = good;
    // The entry's tag, 0x10015, is written as 0x95 0x80 0x04, with its version 0x02 right behind.
    // Changing the first byte to 0x97 therefore gives 0x10017, and the version sits at entry_class
    // + 3.
    const std::size_t entry_class = FindRun(good, {0x95, 0x80, 0x04, 0x02});
    entry_tag[entry_class] = 0x97;
    FixChecksum(entry_tag);
    bad.push_back({"entry tag 0x10017", entry_tag});

    auto package_version = good;
    // The package's version follows the five envelope bytes and the three tag bytes, at 5 + 3 = 8.
    package_version[8] = 0x01;
    FixChecksum(package_version);
    bad.push_back({"package version 1", package_version});

    auto entry_version = good;
    entry_version[entry_class + 3] = 0x01;
    FixChecksum(entry_version);
    bad.push_back({"entry version 1", entry_version});

    // Three names, two flags: the flag array of a three-version entry loses one.
    VellumcrestInterOfficeDocuments three;
    three.Add(MakeEntry({{InterOfficeVersionFileName(1), false, "a"},
                         {InterOfficeVersionFileName(2), true, "b"},
                         {InterOfficeVersionFileName(3), true, "c"}}));
    auto uneven = Stored(three);
    // A version name has 14 characters (2 + 1 + 2 + 1 + 8), so this is the byte right after the
    // third name, where the count of the flag array stands. The check for 3 below makes sure of
    // that before anything is changed.
    const std::size_t flags = FindRun(uneven, TextBytes(InterOfficeVersionFileName(3))) + 14;
    if (flags < uneven.size() && uneven[flags] == 3) {
        // The count goes from 3 to 2 and the first flag is erased with it. The flag array stays
        // sound in itself and disagrees only with the three names.
        uneven[flags] = 2;
        uneven.erase(uneven.begin() + static_cast<std::ptrdiff_t>(flags) + 1);
    }
    FixChecksum(uneven);
    bad.push_back({"three names and two flags", uneven});

    // The names try a parent folder, an absolute path, a letter that is no hex digit, lower-case
    // digits, slashes for backslashes and a trailing separator. A name becomes a path below the
    // package folder, so one of another shape could lead out of it.
    for (const char* name : {"..\\00\\00000001", "/etc/passwd", "00\\00\\0000000g", "0a\\00\\0000000b",
                             "00/00/00000001", "00\\00\\00000001\\", ""})
        bad.push_back({std::string("version name ") + name, WithVersionName(name)});

    // n = 1, one null index (0), no entry class.
    std::vector<std::uint8_t> null_entry{0x01, 0, 0, 0, 0, 0x96, 0x80, 0x04, 0x02, 0x01, 0x01, 0x00};
    FixChecksum(null_entry);
    bad.push_back({"a null entry", null_entry});
    return bad;
}

TEST(InterOfficePackage, DamagedPackagesAreRefusedAndLogged)
{
    for (const BadPackage& c : BadPackages()) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        WriteFile(folder / "documents.dat", c.bytes);
        LogCapture log;
        std::unique_ptr<VellumcrestInterOfficeDocuments> loaded;
        EXPECT_FALSE(VellumcrestInterOfficeDocuments::LoadFromFile(folder.path().string(), loaded));
        EXPECT_FALSE(loaded);
        // The prefix shows that the file was opened and its content refused; a load that failed at
        // the open would log another line.
        EXPECT_TRUE(log.contains_prefix("VellumcrestInterOfficeDocuments::LoadFromFile: invalid package - "));
    }
}

TEST(InterOfficePackage, AFileOfTwoGigabytesIsRefusedBeforeReading)
{
    TempDir folder;
    {
        // The inner scope closes the stream, so the empty file exists before it is resized.
        std::ofstream create(folder / "documents.dat");
    }
    // Sparse: no disk space is used.
    std::error_code error;
    // The length is exactly the maximum, which must already be refused: the largest file accepted
    // is one byte shorter.
    std::filesystem::resize_file(folder / "documents.dat",
                                 VellumcrestInterOfficeDocuments::kMaximumFileLength, error);
    if (error)
        GTEST_SKIP() << "no sparse file here: " << error.message();
    LogCapture log;
    std::unique_ptr<VellumcrestInterOfficeDocuments> loaded;
    EXPECT_FALSE(VellumcrestInterOfficeDocuments::LoadFromFile(folder.path().string(), loaded));
    // The full reason is asked for, since a file of zeros could also be refused as invalid after
    // reading it all.
    EXPECT_TRUE(
        log.contains("VellumcrestInterOfficeDocuments::LoadFromFile: invalid package - file too large"));
}

// The fuzz target's seeds: good packages and every damaged one above.
TEST(InterOfficePackage, FuzzSeedsAreTheTableCases)
{
    const std::filesystem::path corpus = source_dir() / "fuzz/corpus/inter_office_package";
    // The damaged packages come first and the two good ones last. With 15 damaged cases these are
    // seed_0 to seed_14, the empty package is seed_15 and the two-version package seed_16.
    std::vector<BadPackage> seeds = BadPackages();
    VellumcrestInterOfficeDocuments empty;
    seeds.push_back({"empty package", Stored(empty)});
    seeds.push_back({"one entry with two versions", Stored(*MakeTwoVersionPackage())});
    if (writing_vectors()) {
        std::filesystem::create_directories(corpus);
        for (std::size_t i = 0; i < seeds.size(); ++i)
            WriteFile(corpus / ("seed_" + std::to_string(i)), seeds[i].bytes);
    }
    // Runs in a writing run as well, where it reads back what was just saved. In an ordinary run a
    // missing seed reads as empty and fails under its case's name.
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        SCOPED_TRACE(seeds[i].name);
        EXPECT_EQ(ReadFile(corpus / ("seed_" + std::to_string(i))), seeds[i].bytes);
    }
}

} // namespace
} // namespace vc::test
