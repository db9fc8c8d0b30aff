/*
 * Pins down where a user's local folders lie, how they are created and what happens when they
 * cannot be. The folder getters put fixed names below "<data directory>/<user> - <office>/", and
 * the calls that make file names and unique subfolders build on them. Trouble shows in two ways:
 * missing session data ends the program, which a death test catches, while a folder that cannot be
 * made shows one box and gives an empty path. The later tests cover what depends on this, such as
 * a session start that must stop when its folders fail.
 */
#include "../central/central_fixture.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "local_folders_fixture.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"

#include <QDir>

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vc::test {
namespace {

using vc::shell::LocalFolders;

// Gives the permission bits, or 0 when nothing is there, so a comparison with 0700 also fails for
// a missing folder. lstat does not follow links, so a link standing in for a folder would report
// its own mode and fail too.
std::uint32_t FolderMode(const QString& path)
{
    struct stat status
    {
    };
    return lstat(path.toStdString().c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

TEST(LocalFolders, LayoutBelowTheDataDirectoryWithOrWithoutItsSlash)
{
    for (const bool slash : {true, false}) {
        SCOPED_TRACE(slash ? "with /" : "without /");
        LocalFoldersFixture f;
        // "<tmp>/data/" and "<tmp>/data" must both lead to "<tmp>/data/alice - office/", so the
        // missing slash has to be added when the path is built.
        QString data = f.data_directory();
        if (!slash)
            data.chop(1);
        f.harness.frame.data_directory = data;
        const QString root = f.root();
        EXPECT_EQ(f.folders.GetUserRootFolder(false), root);
        EXPECT_FALSE(f.Exists(root)) << "asked without create";

        // The entries are evaluated from top to bottom, so the temporary folder is requested while
        // even the user root is missing and has to create it on the way. The root comes last and
        // must be private as well, although it was made only in passing.
        const struct
        {
            QString got;
            const char* below;
        } cases[] = {{f.folders.GetTempFolder(true), "temp/"},
                     {f.folders.GetWorkingFolder(true), "work/"},
                     {f.folders.GetCopyFolder(true), "copy/"},
                     {f.folders.GetSecureDeleteTempFolder(), "wipe/"},
                     {f.folders.GetUserRootFolder(true), ""}};
        for (const auto& c : cases) {
            EXPECT_EQ(c.got, root + c.below);
            EXPECT_EQ(FolderMode(c.got), 0700u) << c.below;
        }
        EXPECT_TRUE(f.harness.prompter.asked().empty());
    }
}

// Folders an earlier version (or the user) left open to others hold clear
// copies: opening them makes them the user's alone again.
TEST(LocalFolders, FoldersLeftOpenToOthersAreMadePrivateWhenOpened)
{
    LocalFoldersFixture f;
    const QString root = f.root();
    const char* const below[] = {"", "temp/", "work/", "copy/", "wipe/"};
    for (const char* folder : below) {
        ASSERT_TRUE(QDir().mkpath(root + folder));
        // Set with chmod because the mode that mkpath leaves depends on the process's umask. With
        // 0755 others can list and enter the folder.
        ASSERT_EQ(::chmod((root + folder).toStdString().c_str(), 0755), 0);
    }
    EXPECT_EQ(f.folders.GetUserRootFolder(true), root);
    EXPECT_EQ(f.folders.GetTempFolder(true), root + "temp/");
    EXPECT_EQ(f.folders.GetWorkingFolder(true), root + "work/");
    EXPECT_EQ(f.folders.GetCopyFolder(true), root + "copy/");
    EXPECT_EQ(f.folders.GetSecureDeleteTempFolder(), root + "wipe/");
    for (const char* folder : below)
        EXPECT_EQ(FolderMode(root + folder), 0700u) << folder;
}

// Each of the three parts goes into the path, so without one there is no sensible answer. It is
// fatal even with create false, when only the name is asked for.
TEST(LocalFolders, RootWithoutDataDirectoryUserOrOfficeIsFatal)
{
    const auto to_stderr = [](const char* text) { std::fputs(text, stderr); };
    for (const int missing : {0, 1, 2}) {
        LocalFoldersFixture f;
        if (missing == 0)
            f.harness.frame.data_directory.clear();
        if (missing == 1)
            f.harness.frame.user_name.clear();
        if (missing == 2)
            f.harness.frame.office_name.clear();
        EXPECT_DEATH_IF_SUPPORTED(
            {
                SetFatalReportHook(to_stderr);
                f.folders.GetUserRootFolder(false);
            },
            "CCentralInterface::GetUserRootFolder");
    }
}

// Finds a free name below the temporary folder by putting a number in front of the extension. The
// folders on the way are created, the file is not; that is left to the caller.
TEST(LocalFolders, CreateTempFileNameNumbersTakenNamesAndRefusesUnsafeOnes)
{
    LocalFoldersFixture f;
    const QString temp = f.folders.GetTempFolder(true);
    f.WriteFile(temp + "report.doc");
    f.WriteFile(temp + "report(1).doc");
    f.WriteFile(temp + "notes");
    f.WriteFile(temp + "2024/q1/x-sheet.xls");
    // report.doc and report(1).doc are taken, so the answer is report(2).doc; a name without an
    // extension gets its number at the end. The prefix belongs to the name being tested, so "x-"
    // and "sheet.xls" collide with x-sheet.xls. A folder, prefix or name that could add a path
    // level or climb out of the folder is refused with an empty string, and so is an empty folder
    // name.
    const struct
    {
        QString name;
        QStringList folders;
        QString prefix;
        QString expected; // below the temporary folder; empty: refused
    } cases[] = {
        {"report.doc", {}, "", "report(2).doc"},
        {"notes", {}, "", "notes(1)"},
        {"fresh.txt", {}, "", "fresh.txt"},
        {"sheet.xls", {"2024", "q1"}, "x-", "2024/q1/x-sheet(1).xls"},
        {"a.txt", {"new", "deep"}, "", "new/deep/a.txt"},
        {"a.txt", {".."}, "", ""},
        {"a.txt", {"a/b"}, "", ""},
        {"a.txt", {""}, "", ""},
        {"../a.txt", {}, "", ""},
        {"a.txt", {}, "x/", ""},
        {"..", {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.folders.join("/") + " " + c.prefix + c.name).toStdString());
        const QString got = f.folders.CreateTempFileName(c.name, c.folders, c.prefix);
        EXPECT_EQ(got, c.expected.isEmpty() ? QString() : temp + c.expected);
        if (!got.isEmpty()) {
            EXPECT_FALSE(f.Exists(got)) << "the file itself is not made";
        }
    }
    EXPECT_TRUE(f.Exists(temp + "new/deep/"));
    // Where a.txt would have been expected if the folder ".." or the name "../a.txt" had been
    // accepted.
    EXPECT_FALSE(f.Exists(f.folders.GetUserRootFolder(false) + "a.txt"));
    // Refusing a name is silent: the caller gets the empty path and no box appears.
    EXPECT_TRUE(f.harness.prompter.asked().empty());
}

TEST(LocalFolders, UniqueSubFoldersAreBlankPaddedAndNeverShared)
{
    LocalFoldersFixture f;
    std::vector<std::uint32_t> numbers{0x1234, 0x1234, 0xabcdef01, 0x1234};
    std::size_t next = 0;
    // The second argument replaces the source of random numbers, which makes the names
    // predictable. It captures the list and the position by reference, so both are declared before
    // the folders.
    LocalFolders folders(f.Ports(f.harness.secure_deleter), [&] { return numbers[next++ % numbers.size()]; });
    const QString temp = folders.GetTempFolder(false);
    const QString copy = folders.GetCopyFolder(false);

    // The number is written in hexadecimal and padded with blanks to eight places: 0x1234 becomes
    // four blanks and "1234", while 0xabcdef01 fills all eight.
    EXPECT_EQ(folders.MakeUniqueTempSubdir(), temp + "TEMP    1234/");
    // The name is taken now: mkdir refuses it and a fresh number is drawn.
    EXPECT_EQ(folders.MakeUniqueTempSubdir(), temp + "TEMPabcdef01/");
    // The fourth draw is 0x1234 again. It is free here because names only have to be unique within
    // their own parent folder.
    EXPECT_EQ(folders.MakeUniqueCopySubdir(), copy + "COPY    1234/");
    EXPECT_EQ(FolderMode(temp + "TEMPabcdef01"), 0700u);
}

// A file standing where a folder must go: mkdir cannot help it, also for root.
TEST(LocalFolders, AFolderThatCannotBeMadeShowsItsBoxAndAnswersEmpty)
{
    // The box names the folder that was asked for, not the one that is blocked: with a file in
    // place of the user root, GetTempFolder still speaks of the temporary folder. The last two
    // entries reach that same box through calls that need the temporary folder first.
    const struct
    {
        const char* blocked; // below the user root; empty: the root itself
        std::function<QString(LocalFolders&)> ask;
        const char* box;
    } cases[] = {
        {"", [](LocalFolders& l) { return l.GetUserRootFolder(true); },
         "Fatal error: Unable to create user root folder.\nGetLastError = 20"},
        {"", [](LocalFolders& l) { return l.GetTempFolder(true); },
         "Fatal error: Unable to create temporary folder.\nGetLastError = 20"},
        {"work", [](LocalFolders& l) { return l.GetWorkingFolder(true); },
         "Fatal error: Unable to create working folder.\nGetLastError = 20"},
        {"copy", [](LocalFolders& l) { return l.GetCopyFolder(true); },
         "Fatal error: Unable to create copy folder.\nGetLastError = 20"},
        {"wipe", [](LocalFolders& l) { return l.GetSecureDeleteTempFolder(); },
         "Fatal error: Unable to create secure delete temporary folder.\nGetLastError = 20"},
        {"temp", [](LocalFolders& l) { return l.MakeUniqueTempSubdir(); },
         "Fatal error: Unable to create temporary folder.\nGetLastError = 20"},
        {"temp", [](LocalFolders& l) { return l.CreateTempFileName("a.txt", {}, {}); },
         "Fatal error: Unable to create temporary folder.\nGetLastError = 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        LocalFoldersFixture f;
        QDir().mkpath(f.data_directory());
        const QString blocked = f.root() + c.blocked;
        // To block a subfolder, the user root must exist as a folder. To block the root itself, it
        // must not, because the file takes its name.
        if (*c.blocked != '\0')
            QDir().mkpath(f.root());
        // With an empty entry the path is the user root and ends in a slash, which no file name
        // can, so the slash is cut off.
        f.WriteFile(blocked.endsWith('/') ? blocked.chopped(1) : blocked);
        f.harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_EQ(c.ask(f.folders), QString());
        // Exactly one box: a failure deeper down must not be reported again by the call that ran
        // into it.
        ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
        EXPECT_EQ(f.harness.prompter.asked()[0].text, c.box);
        EXPECT_EQ(f.harness.prompter.asked()[0].caption, "Vellumcrest");
    }
}

TEST(LocalFolders, APathTooLongIsExplainedAsSuch)
{
    LocalFoldersFixture f;
    // Common Linux file systems allow 255 bytes for one name, so a folder name of 300 letters
    // cannot be created. This failure gets its own explanation in place of the general box with an
    // error number.
    f.harness.frame.data_directory = f.base() + QString(300, 'd') + "/";
    f.harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_EQ(f.folders.GetWorkingFolder(true), QString());
    ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
    EXPECT_EQ(
        f.harness.prompter.asked()[0].text,
        "The working directory path is too long.\n\nThe working directory path is derived from your database "
        "path,\nso you will have to shorten your database path before using Vellumcrest.");
}

TEST(LocalFolders, ASessionWithoutItsFoldersDoesNotStart)
{
    LocalFoldersFixture f;
    FakeAreaViews views;
    FakeDocumentSteps steps;
    QDir().mkpath(f.data_directory());
    f.WriteFile(f.root().chopped(1)); // a file where the user root must go
    // Everything around the central interface is a fake except the folders, so the blocked user
    // root is the one thing that can keep the session from starting.
    vc::shell::CentralInterface central({f.harness.engine,
                                         f.harness.frame,
                                         f.harness.panes,
                                         views,
                                         f.folders,
                                         f.harness.documents,
                                         f.harness.messages,
                                         f.harness.backup,
                                         f.harness.users,
                                         f.harness.chat,
                                         steps,
                                         f.harness.prompter,
                                         f.harness.waits,
                                         f.harness.secure_deleter,
                                         f.harness.mail,
                                         f.harness.window.target(),
                                         QString(),
                                         QString(),
                                         {},
                                         {},
                                         {}});
    // The engine and the window must be online first; otherwise Start could fail for a reason that
    // has nothing to do with the folders.
    ASSERT_TRUE(f.harness.StartOnline());
    f.harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(central.Start({}));
    // The folders have to be checked before anything is started, so a failed start leaves neither
    // the deleter nor the documents area running.
    EXPECT_FALSE(f.harness.secure_deleter.running);
    EXPECT_FALSE(f.harness.documents.Called("Start"));
}

TEST(LocalFolders, UserNamesOnlyWhileWindowAndEngineAgree)
{
    const struct
    {
        const char* session;
        bool listed;
    } cases[] = {{"online", true}, {"offline", true}, {"window only", false}, {"none", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        LocalFoldersFixture f;
        // The engine would hand out these names in every case, so an empty result shows that the
        // session state was checked and not that there was nothing to list.
        f.harness.engine.script.usernames = {"alice", "bob"};
        const std::string session = c.session;
        if (session == "online") {
            ASSERT_TRUE(f.harness.StartOnline());
        }
        if (session == "offline") {
            ASSERT_TRUE(f.harness.StartOffline());
        }
        // Only the window is switched to online while the engine was never started. The two
        // disagree, so no names may be given.
        if (session == "window only")
            f.harness.frame.SetOnline();
        // The old entry proves that the list is emptied even when no names may be given.
        QStringList names{"stale"};
        f.folders.GetUserNames(names);
        EXPECT_EQ(names, c.listed ? QStringList({"alice", "bob"}) : QStringList());
    }
}

TEST(LocalFolders, FileExistsByFindSeesTheNameItself)
{
    LocalFoldersFixture f;
    QDir().mkpath(f.base());
    const QString link = f.base() + "dangling";
    // The link's target does not exist, so a test that follows links would call the link missing.
    // This lookup must find the entry itself and return its own path, not the target's.
    ASSERT_EQ(symlink((f.base() + "nowhere").toStdString().c_str(), link.toStdString().c_str()), 0);
    QString full;
    EXPECT_TRUE(vc::shell::FileExistsByFind(link, &full));
    EXPECT_EQ(full, link);
    EXPECT_FALSE(vc::shell::FileExistsByFind(f.base() + "nowhere"));
    // An empty path names no entry and must not be taken for the current folder.
    EXPECT_FALSE(vc::shell::FileExistsByFind(QString()));
}

} // namespace
} // namespace vc::test
