/*
 * Exercises the general helpers: number and date texts, file and folder operations, comparators,
 * wiping of arrays and the rules for file names. Most tests run a table of inputs with expected
 * results. Expected failures come back as false or an empty optional, while calls that break a
 * precondition end the process with code 255 and are run in a child process. File tests work in a
 * temporary folder of their own, and the folder questions go through a prompter registered for the
 * whole program, which a test replaces for as long as its own prompter object lives.
 */
#include "engine/foundation/utilities/vellumcrest_utilities.h"

#include "support/log_capture.h"
#include "support/log_to_stderr.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(NumberFormat, GroupsDigitsByTheLocaleGrouping)
{
    struct Case
    {
        std::int64_t value;
        const char* separator;
        std::string grouping;
        const char* expected;
    };
    // Each byte of the grouping is a group size counted from the right, and the last one repeats:
    // "\3\2" splits 12345678 into 678, 45, 23 and 1. CHAR_MAX stops the grouping, which leaves
    // 1234 whole in "1234,567". An empty separator or an empty grouping gives plain digits.
    // INT64_MIN is listed because its magnitude does not fit in an int64_t, so negating it first
    // would overflow.
    const Case cases[] = {
        {1'200'000, ",", "\3", "1,200,000"},
        {1'200'000, ".", "\3\3", "1.200.000"},
        {-1'200'000, ",", "\3", "-1,200,000"},
        {999, ",", "\3", "999"},
        {1000, ",", "\3", "1,000"},
        {0, ",", "\3", "0"},
        {12'345'678, ",", "\3\2", "1,23,45,678"},
        {1'200'000, "", "\3", "1200000"},
        {1'200'000, ",", "", "1200000"},
        {1'234'567, ",", std::string("\3") + static_cast<char>(CHAR_MAX), "1234,567"},
        {INT64_MIN, ",", "\3", "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vc::FormatGroupedNumber(c.value, c.separator, c.grouping), c.expected) << c.expected;
}

TEST(DayOfMonthFormat, UsesEnglishOrdinalSuffixes)
{
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3; 21, 22 and 23 follow their last
    // digit again.
    const std::pair<int, const char*> cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},
                                                 {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"},
                                                 {22, "22nd"}, {23, "23rd"}, {30, "30th"}, {31, "31st"}};
    for (const auto& [day, text] : cases)
        EXPECT_EQ(DayOfMonthFormat(day), text);
    // The statement runs in a child process, so the log redirection made there does not affect the
    // later tests. The days 0 and 32 lie just outside the accepted range.
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            DayOfMonthFormat(0);
        },
        ::testing::ExitedWithCode(255), "DayOfMonthFormat");
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            DayOfMonthFormat(32);
        },
        ::testing::ExitedWithCode(255), "DayOfMonthFormat");
}

TEST(EnsureValidMonthDay, ClampsToTheMonthLength)
{
    struct Case
    {
        int year, month, day, expected;
    };
    // The century years tell the leap rules apart: 2000 is divisible by 400 and has a 29 February,
    // while 1900 is divisible by 100 only and has none. A day that already fits stays as it is.
    const Case cases[] = {{2000, 2, 31, 29}, {1900, 2, 31, 28},  {2024, 2, 30, 29}, {2023, 2, 29, 28},
                          {2023, 4, 31, 30}, {2023, 12, 31, 31}, {2023, 1, 15, 15}};
    for (const auto& c : cases) {
        int day = c.day;
        EnsureValidMonthDay(c.year, &day, c.month);
        EXPECT_EQ(day, c.expected) << c.year << "-" << c.month;
    }
    // The day is valid here, so only the month in this call and the year in the next can be what
    // ends the process.
    int day = 1;
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            EnsureValidMonthDay(2000, &day, 13);
        },
        ::testing::ExitedWithCode(255), "EnsureValidMonthDay");
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            EnsureValidMonthDay(0, &day, 1);
        },
        ::testing::ExitedWithCode(255), "EnsureValidMonthDay");
    // Only a day past the end of the month is clamped; a day of 0 is fatal and is not raised to 1.
    day = 0;
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            EnsureValidMonthDay(2000, &day, 1);
        },
        ::testing::ExitedWithCode(255), "EnsureValidMonthDay");
}

TEST(DateTexts, ComposeAndTruncate)
{
    // The texts depend on locale and time zone, so the results are compared with each other and
    // not with literal dates.
    const std::int64_t when = 1'700'000'000;
    EXPECT_EQ(DateTimeFormat(when), DateFormat(when) + " " + TimeFormat(when));
    EXPECT_EQ(LongDateTimeFormat(&when), LongDateFormat(&when) + ", " + TimeFormat(&when));
    // Five bytes hold four characters and the terminator, hence the comparison with the first four
    // characters of the full text.
    char buffer[5];
    DateTimeFormatTruncated(sizeof buffer, when, buffer);
    EXPECT_EQ(std::string(buffer), DateTimeFormat(when).substr(0, 4));
    char wide[128];
    TimeFormatToBuffer(sizeof wide, when, wide);
    EXPECT_EQ(std::string(wide), TimeFormat(when));
    // Weekday names follow the locale; seven distinct ones, repeating.
    EXPECT_NE(DayOfWeekFormat(1), DayOfWeekFormat(2));
    EXPECT_EQ(DayOfWeekFormat(1), DayOfWeekFormat(8));
}

// Gives each test a temporary folder and at most one open file in it. The destructor body runs
// before the members are destroyed, so the descriptor is closed before dir_ goes.
class FileHelpers : public ::testing::Test
{
protected:
    // The temporary stream is closed at the end of its statement, so the content is in the file
    // before it is opened again. The fixture keeps ownership of the returned descriptor, and
    // callers must not close it.
    int open_file(const char* content)
    {
        const auto path = dir_ / "file";
        std::ofstream(path, std::ios::binary) << content;
        fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        return fd_;
    }
    ~FileHelpers() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    vc::test::TempDir dir_;
    int fd_ = -1;
};

TEST_F(FileHelpers, ReadReturnsWhatIsThereAndSeekReportsPositions)
{
    const int fd = open_file(std::string(40, 'a').c_str());
    char buffer[100];
    std::size_t got = 0;
    // A short read is a success: 40 of the 100 bytes asked for arrive, and the count says so.
    EXPECT_TRUE(FileRead(sizeof buffer, fd, buffer, &got));
    EXPECT_EQ(got, 40u);
    std::int64_t position = 0;
    EXPECT_TRUE(FileSeek(fd, &position, -10, SEEK_END));
    EXPECT_EQ(position, 30);
    // A seek to a negative offset fails and sets the position to -1, whereas the bad descriptor
    // below leaves the caller's 7 untouched.
    EXPECT_FALSE(FileSeek(fd, &position, -100, SEEK_SET));
    EXPECT_EQ(position, -1);
    position = 7;
    EXPECT_FALSE(FileSeek(-1, &position, 0, SEEK_SET));
    EXPECT_EQ(position, 7);
    // The write goes to the current position, so the seek to the end makes it append: 40 + 5 = 45
    // bytes.
    EXPECT_TRUE(FileSeek(fd, &position, 0, SEEK_END));
    EXPECT_TRUE(FileWrite(fd, "12345", 5));
    std::int64_t length = 0;
    EXPECT_TRUE(GetFileLength(fd, &length));
    EXPECT_EQ(length, 45);
    EXPECT_FALSE(GetFileLength(-1, &length));
    EXPECT_EQ(length, -1);
    EXPECT_FALSE(FileRead(10, -1, buffer, &got));
    EXPECT_FALSE(FileWrite(-1, "x", 1));
}

TEST_F(FileHelpers, ExistenceTellsAbsenceFromErrors)
{
    vc::test::LogCapture log;
    open_file("x");
    EXPECT_TRUE(FileExists((dir_ / "file").string()));
    EXPECT_FALSE(FileExists((dir_ / "missing").string()));
    EXPECT_FALSE(FileExists((dir_ / "file" / "below").string())); // not a folder: absent
    // Plain absence is not logged. This check has to come before the overlong name below, which
    // does log.
    EXPECT_TRUE(log.messages().empty());
    // A 300-byte name exceeds the file system's limit for one name. The answer is still false, but
    // the log keeps the error apart from a missing file.
    EXPECT_FALSE(FileExists((dir_ / std::string(300, 'n')).string()));
    EXPECT_TRUE(log.contains("FileExists - FindFile returned unexpected error: " +
                             std::to_string(ENAMETOOLONG) + "; filename is too long"));
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            FileExists("");
        },
        ::testing::ExitedWithCode(255), "FileExists");
}

TEST_F(FileHelpers, ReadOnlyStateIsSetAndCleared)
{
    open_file("x");
    const std::string path = (dir_ / "file").string();
    // Reads the mode from disk on each call and keeps the write bits of owner, group and others.
    const auto write_bits = [&] {
        struct stat info
        {
        };
        ::stat(path.c_str(), &info);
        return info.st_mode & 0222;
    };
    EXPECT_TRUE(SetFileReadOnly(path, true));
    EXPECT_EQ(write_bits(), 0u);
    // Setting a state the file already has counts as success.
    EXPECT_TRUE(SetFileReadOnly(path, true));
    EXPECT_TRUE(SetFileReadOnly(path, false));
    // Which of the group and other bits come back is left open; only the owner's write permission
    // is required.
    EXPECT_NE(write_bits() & S_IWUSR, 0u);
    EXPECT_FALSE(SetFileReadOnly((dir_ / "missing").string(), true));
}

TEST(Folders, RootDetection)
{
    const std::pair<const char*, bool> cases[] = {{"/", true}, {"//", true},     {"///", true},
                                                  {"", false}, {"/home", false}, {"/home/", false},
                                                  {"a", false}};
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(IsDriveRoot(path), expected) << path;
    // The root cannot be created, so this is false, while EnsureDirectory accepts it because it is
    // there. Any other existing folder counts as success for CreateDirectoryTree too, as the next
    // test shows.
    EXPECT_FALSE(CreateDirectoryTree("/"));
    EXPECT_TRUE(EnsureDirectory("/"));
}

TEST(Folders, TreeIsCreatedParentFirst)
{
    vc::test::TempDir dir;
    const std::string deep = (dir / "one" / "two" / "three").string();
    EXPECT_TRUE(CreateDirectoryTree(deep + "/"));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_TRUE(CreateDirectoryTree(deep));
    EXPECT_TRUE(EnsureDirectory((dir / "x" / "y").string()));
    std::ofstream(dir / "file") << "x";
    // A plain file in the middle of the path stops the creation, since no folder can lie below it.
    EXPECT_FALSE(CreateDirectoryTree((dir / "file" / "below").string()));
}

// Gives one fixed answer to every question and records what it was asked and told. It registers
// itself on construction and clears the registration on destruction, so two of them must not
// overlap.
class ScriptedPrompter : public FolderPrompter
{
public:
    explicit ScriptedPrompter(bool answer) : answer_(answer) { SetFolderPrompter(this); }
    ~ScriptedPrompter() override { SetFolderPrompter(nullptr); }
    bool ask_yes_no(const std::string& text, const std::string& caption) override
    {
        questions.push_back(caption + ": " + text);
        return answer_;
    }
    void show_warning(const std::string& text, const std::string& caption) override
    {
        warnings.push_back(caption + ": " + text);
    }
    std::vector<std::string> questions, warnings;

private:
    bool answer_;
};

TEST(Folders, VerifyAsksBeforeCreating)
{
    vc::test::TempDir dir;
    const std::string missing = (dir / "missing").string();
    EXPECT_TRUE(VerifyDirectory(dir.path().string() + "//", false));
    EXPECT_FALSE(VerifyDirectory(missing, false));
    // Without a prompter of the test's own the folder stays uncreated even when asking is allowed.
    EXPECT_FALSE(VerifyDirectory(missing, true)); // the default prompter says no
    EXPECT_FALSE(std::filesystem::exists(missing));
    {
        // The block ends this prompter's life before the next one registers; its destructor would
        // otherwise clear a registration that is still needed.
        ScriptedPrompter yes(true);
        EXPECT_TRUE(VerifyDirectory(missing, true));
        EXPECT_TRUE(std::filesystem::is_directory(missing));
        ASSERT_EQ(yes.questions.size(), 1u);
        EXPECT_EQ(yes.questions[0],
                  "Vellumcrest: The directory \"" + missing + "\" does not exist.  Create it?");
        // The question comes before the name is tried, so a name that cannot be created costs one
        // question and then one warning.
        const std::string invalid = (dir / "what?").string();
        EXPECT_FALSE(VerifyDirectory(invalid, true));
        EXPECT_EQ(yes.questions.size(), 2u);
        ASSERT_EQ(yes.warnings.size(), 1u);
        EXPECT_EQ(yes.warnings[0], "Vellumcrest: The directory \"" + invalid + "\" could not be created.");
        EXPECT_FALSE(std::filesystem::exists(invalid));
    }
    ScriptedPrompter no(false);
    EXPECT_FALSE(VerifyDirectory((dir / "other").string(), true));
    EXPECT_EQ(no.questions.size(), 1u);
    EXPECT_FALSE(VerifyDirectory("", false));
    EXPECT_FALSE(VerifyDirectory(dir.path().string() + ",x", false));
}

TEST(Comparators, OrderBytesUnsignedAndFoldAsciiOnly)
{
    EXPECT_LT(CompareStrings("a", "b"), 0);
    EXPECT_EQ(CompareStrings("abc", "abc"), 0);
    // With a signed char, 0xC3 would be negative and sort before 'z'; the comparison has to be
    // unsigned.
    EXPECT_GT(CompareStrings("\xC3\xA9", "z"), 0); // bytes above 0x7F sort after ASCII
    EXPECT_LT(CompareStrings("B", "a"), 0);
    EXPECT_EQ(CompareStringsNoCase("HeLLo", "hello"), 0);
    EXPECT_LT(CompareStringsNoCase("a", "B"), 0);
    EXPECT_LT(CompareStringsNoCase("ab", "ABC"), 0);
    EXPECT_NE(CompareStringsNoCase("\xC3\x89", "\xC3\xA9"), 0); // only ASCII letters fold
    // The integer comparator promises exactly 1, -1 or 0; for the string comparators only the sign
    // is checked.
    EXPECT_EQ(CompareIntegers(5, 3), 1);
    EXPECT_EQ(CompareIntegers(-5, 3), -1);
    EXPECT_EQ(CompareIntegers(INT32_MIN, INT32_MIN), 0);
}

TEST(Wiping, ArraysKeepTheirLengthsButLoseTheirContent)
{
    std::vector<std::string> texts{"secret", "", "key"};
    ClearStringArray(texts);
    // The string keeps its six characters, now all zero bytes, so the wipe is an overwrite and not
    // a clear() that would empty it.
    EXPECT_EQ(texts[0], std::string(6, '\0'));
    EXPECT_EQ(texts[2], std::string(3, '\0'));
    std::vector<std::int32_t> ints{1, -2, 3};
    ClearIntArray(ints);
    EXPECT_EQ(ints, (std::vector<std::int32_t>{0, 0, 0}));
    std::vector<std::uint64_t> longs{~0ull, 7};
    ClearInt64Array(longs);
    EXPECT_EQ(longs, (std::vector<std::uint64_t>{0, 0}));
}

TEST(PathNames, OnlySingleHarmlessNamesStayBelowTheirFolder)
{
    // Only the exact names "." and ".." are refused for their dots; "..x" and "x.." are ordinary
    // names. Separators of both kinds, zero bytes and control characters are refused, and UTF-8
    // bytes pass.
    const std::pair<std::string, bool> names[] = {
        {"report.doc", true},
        {"a b", true},
        {"..x", true},
        {"x..", true},
        {"\xC3\xA9t\xC3\xA9", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"/etc", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
        {"tab\there", false},
        {"new\nline", false},
        {"del\x7F", false},
    };
    for (const auto& [name, safe] : names) {
        EXPECT_EQ(vc::IsSafePathName(name), safe) << name;
        const auto path = vc::SafeChildPath("/data/office", name);
        // SafeChildPath gives a path exactly when IsSafePathName accepts the name, so the two must
        // change together.
        EXPECT_EQ(path.has_value(), safe) << name;
        if (path) {
            EXPECT_EQ(*path, std::filesystem::path("/data/office") / name);
        }
    }
    EXPECT_EQ(vc::SafeChildPath("/data/office/", "x"), std::filesystem::path("/data/office/x"));
    EXPECT_EQ(vc::SafeChildPath("rel", "x"), std::filesystem::path("rel/x"));
    // An empty folder is refused even with a good name.
    EXPECT_FALSE(vc::SafeChildPath("", "x"));
}

TEST(PathNames, ANameAFileCanCarryIsSafeWithoutC1ControlsAndWithin255Bytes)
{
    // The bytes C2 85 are the UTF-8 form of the control character U+0085. That literal is split
    // because "\x85b" would be read as one longer hex escape. 255 and 256 bytes mark the two sides
    // of the limit.
    const struct
    {
        std::string name;
        bool carried;
    } names[] = {
        {"report.txt", true},
        {"..", false},
        {"a\tb", false},
        {"a\xC2\x85"
         "b",
         false},
        {"caf\xC3\xA9", true},
        {std::string(255, 'L'), true},
        {std::string(256, 'L'), false},
    };
    for (const auto& [name, carried] : names)
        EXPECT_EQ(vc::IsNameAFileCanCarry(name), carried) << name.substr(0, 20);
}

TEST(PathNames, AFittedNameKeepsItsTailAndWholeCharactersWithin255Bytes)
{
    const std::string e_acute = "\xC3\xA9";
    std::string accented;
    // 130 characters of two bytes make 260. With ".txt" 251 bytes remain for the stem, which would
    // cut a character in half, so 250 are kept.
    for (int i = 0; i < 130; ++i)
        accented += e_acute;
    const struct
    {
        const char* what;
        // The tail is kept whole while it fits: 248 + 7 = 255. The 300-byte tail cannot fit, so it
        // is cut to 253 bytes and the two-byte stem stays.
        std::string stem;
        std::string tail;
        std::string fitted;
    } cases[] = {
        {"fits as it is", "report", "(2).txt", "report(2).txt"},
        {"stem shortened", std::string(250, 'L'), "(2).txt", std::string(248, 'L') + "(2).txt"},
        {"cut between characters", accented, ".txt", accented.substr(0, 250) + ".txt"},
        {"a tail too long for any stem", "ab", std::string(300, 't'), "ab" + std::string(253, 't')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fitted = vc::FittedFileName(c.stem, c.tail);
        EXPECT_EQ(fitted, c.fitted);
        EXPECT_LE(fitted.size(), vc::kMostFileNameBytes);
    }
    // The mark goes before the extension, so "(2).txt" acts as the tail and the stem shrinks from
    // 252 to 248 bytes.
    EXPECT_EQ(vc::FittedFileNameWithMark(std::string(252, 'L') + ".txt", "(2)"),
              std::string(248, 'L') + "(2).txt");
    EXPECT_EQ(vc::FittedFileNameWithMark(std::string(260, 'L'), {}), std::string(255, 'L'));
}

} // namespace
