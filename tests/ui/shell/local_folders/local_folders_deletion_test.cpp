/*
 * Checks how a session's local files are cleared away, on real folders, links and locks below a
 * temporary directory: pruning empty folders, wiping temporary files, confirming a secure delete
 * and probing whether a file is free. Tests that need files to be really wiped take the second
 * LocalFolders from WithRealQueue and call WaitForFlush before they look at the wipe folder. The
 * others use f.folders, whose fake deleter records what was queued and leaves the files in place.
 * Calls that must end the program run in death tests, where a child process takes the fatal exit.
 */
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "local_folders_fixture.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/secure_delete/open_files_look.h"
#include "ui/shell/secure_delete/wipe_queue.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/file.h>

namespace vc::test {
namespace {

using vc::shell::LocalFolders;

// Asks the queue for a notice and then scans the recorded window messages for it. The list is held
// by reference, so each round sees what has arrived since; between rounds it waits briefly for one
// more message. Returns false after 30 seconds. Use it once per fixture, because a notice recorded
// earlier would match as well.
bool WaitForFlush(LocalFoldersFixture& f)
{
    f.queue->RequestFlushNotice();
    const auto& messages = f.harness.window.messages();
    // Generous: wiping in a sanitizer build on a busy machine takes seconds.
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        for (const RecordedMessage& message : messages)
            if (message.number == vc::shell::WipeQueue::kFlushedMessage)
                return true;
        f.harness.window.WaitForCount(messages.size() + 1, 100);
    }
    return false;
}

TEST(LocalFoldersDeletion, RemoveEmptyFoldersTakesFileFreeTreesAndKeepsTheWayToAFile)
{
    LocalFoldersFixture f;
    LocalFolders& folders = f.WithRealQueue();
    const QString work = folders.GetWorkingFolder(true);
    QDir().mkpath(work + "a/b");
    f.WriteFile(work + "c/file.txt");

    // An empty path stands for the whole user root, which is why siblings of the working folder go
    // too. The answer is false because c/file.txt keeps work and the root alive.
    EXPECT_FALSE(folders.RemoveEmptyFolders(QString()));
    EXPECT_FALSE(f.Exists(work + "a"));
    EXPECT_TRUE(f.Exists(work + "c/file.txt"));
    EXPECT_TRUE(f.Exists(f.root()));
    EXPECT_FALSE(f.Exists(f.root() + "temp")) << "an empty sibling goes too";
    // WithRealQueue made this folder for the queue. It is empty now, so it is pruned like the
    // rest.
    EXPECT_FALSE(f.Exists(f.root() + "wipe"));
    // Hidden entries are listed too, so a leftover folder whose name begins with a dot would also
    // be seen.
    EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"c"})
        << "the renamed folders are gone, not left under random names";

    // A folder that holds a link holds something: the link is not followed.
    QDir().mkpath(work + "d");
    ASSERT_EQ(symlink("/tmp", (work + "d/link").toStdString().c_str()), 0);
    EXPECT_FALSE(folders.RemoveEmptyFolders(work + "d"));
    EXPECT_TRUE(f.Exists(work + "d/link"));
    // Outside the data directory nothing is touched.
    QDir().mkpath(f.base() + "elsewhere/empty");
    EXPECT_FALSE(folders.RemoveEmptyFolders(f.base() + "elsewhere"));
    EXPECT_TRUE(f.Exists(f.base() + "elsewhere/empty"));
}

// The import root lies outside the data directory, where RemoveEmptyFolders would touch nothing,
// so this call has its own limits: it follows no link and refuses a few roots outright.
TEST(LocalFoldersDeletion, AnImportRootLosesItsFileFreeTreeAndNeverALinksTarget)
{
    LocalFoldersFixture f;
    LocalFolders& folders = f.WithRealQueue();
    const QString root = f.base() + "imported";
    QDir().mkpath(root + "/a/b");
    QDir().mkpath(root + "/kept");
    // An empty folder that can be reached only through kept/link. Following the link would make it
    // look removable, so its survival proves that the link was left alone.
    QDir().mkpath(f.base() + "target/empty");
    ASSERT_EQ(
        symlink((f.base() + "target").toStdString().c_str(), (root + "/kept/link").toStdString().c_str()), 0);

    // False means that something remains. The link counts as content, so it keeps both "kept" and
    // the root, while the file-free branch "a" still goes.
    EXPECT_FALSE(folders.RemoveEmptyImportFolders(root));
    EXPECT_FALSE(f.Exists(root + "/a"));
    EXPECT_TRUE(f.Exists(root + "/kept/link"));
    EXPECT_TRUE(f.Exists(f.base() + "target/empty")) << "a link is never followed";

    QFile::remove(root + "/kept/link");
    // With the link gone nothing but folders is left, so the root itself is removed and the answer
    // turns true. The trailing slash must make no difference.
    EXPECT_TRUE(folders.RemoveEmptyImportFolders(root + "/"));
    EXPECT_FALSE(f.Exists(root));

    // Refused: nothing, a root that is a link, the file system's root, the home folder.
    QDir().mkpath(f.base() + "real/empty");
    ASSERT_EQ(symlink((f.base() + "real").toStdString().c_str(), (f.base() + "via").toStdString().c_str()),
              0);
    for (const QString& refused : {QString(), f.base() + "via", QStringLiteral("/"), QDir::homePath()})
        EXPECT_FALSE(folders.RemoveEmptyImportFolders(refused)) << refused.toStdString();
    EXPECT_TRUE(f.Exists(f.base() + "real/empty"));
}

TEST(LocalFoldersDeletion, DeleteAllTempFilesWipesFilesAndRemovesLinksAsThemselves)
{
    LocalFoldersFixture f;
    LocalFolders& folders = f.WithRealQueue();
    const QString temp = folders.GetTempFolder(true);
    f.WriteFile(temp + "view.doc");
    // A file one level down, in a subfolder with a blank-padded name, must be found and wiped as
    // well.
    f.WriteFile(temp + "TEMP    1234/compare.doc");
    const QString outside = f.base() + "outside.txt";
    f.WriteFile(outside, "keep me");
    // Wiping through this link would overwrite a file outside the temporary folder, so the content
    // of outside.txt is compared at the end, not just its existence.
    ASSERT_EQ(symlink(outside.toStdString().c_str(), (temp + "link.txt").toStdString().c_str()), 0);
    QDir().mkpath(f.base() + "outside-folder");
    f.WriteFile(f.base() + "outside-folder/kept.txt");
    ASSERT_EQ(symlink((f.base() + "outside-folder").toStdString().c_str(),
                      (temp + "folder-link").toStdString().c_str()),
              0);

    folders.CleanTempFolder();
    // The folder has to be gone before the wiping is known to be done. Only after the flush notice
    // may the wipe folder be expected to be empty.
    EXPECT_FALSE(f.Exists(temp)) << "emptied and removed at once";
    EXPECT_GT(f.harness.waits.begun, 0);
    ASSERT_TRUE(WaitForFlush(f));
    EXPECT_TRUE(QDir(folders.GetSecureDeleteTempFolder()).isEmpty());
    QFile kept(outside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    EXPECT_TRUE(f.Exists(f.base() + "outside-folder/kept.txt"));
}

TEST(LocalFoldersDeletion, EmptyingADriveRootOrAFolderOutsideTheDataDirectoryIsFatal)
{
    // A death test matches its pattern against the child's standard error, so the fatal report has
    // to be sent there.
    const auto to_stderr = [](const char* text) { std::fputs(text, stderr); };
    LocalFoldersFixture f;
    // Creates the user root on disk, without which the path through "../../other" below would not
    // resolve to a folder.
    f.folders.GetTempFolder(true);
    QDir().mkpath(f.base() + "data2/temp"); // a sibling whose name begins like the data directory
    QDir().mkpath(f.base() + "other");
    // The paths are chosen to defeat a plain comparison of beginnings. "<tmp>/data2/temp/" starts
    // with "<tmp>/data" but lies beside it, and root() + "../../other" starts with the user root
    // but resolves to "<tmp>/other". The data directory itself is refused too, and the home folder
    // is treated like a drive root.
    const struct
    {
        QString folder;
        const char* expected;
    } cases[] = {
        {"/", "path is drive root"},
        {QDir::homePath(), "path is drive root"},
        {f.base() + "data2/temp/", "CCentralInterface::DeleteAllTempFiles"},
        {f.base() + "other", "CCentralInterface::DeleteAllTempFiles"},
        {f.data_directory(), "CCentralInterface::DeleteAllTempFiles"},
        {f.root() + "../../other", "CCentralInterface::DeleteAllTempFiles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_DEATH_IF_SUPPORTED(
            {
                SetFatalReportHook(to_stderr);
                f.folders.DeleteAllTempFiles(c.folder);
            },
            c.expected);
    }
    EXPECT_DEATH_IF_SUPPORTED(
        {
            SetFatalReportHook(to_stderr);
            f.folders.AllTempFilesDeletable(f.base() + "data2/temp/");
        },
        "CCentralInterface::AllTempFilesDeletable");
    // The child processes share this file system, so anything they deleted before ending would be
    // missing here.
    EXPECT_TRUE(f.Exists(f.base() + "data2/temp"));
}

TEST(LocalFoldersDeletion, DeleteFilesSecurelyAsksWithTheRightWordsAndNoDeletesNothing)
{
    LocalFoldersFixture f;
    const QString temp = f.folders.GetTempFolder(true);
    f.WriteFile(temp + "one.doc");
    f.WriteFile(temp + "two.doc");
    // Answer 0 goes ahead and 1 declines. In the last case gone.doc does not exist: it is still
    // listed in the confirmation, but only the two real files are queued and the result stays
    // true.
    const struct
    {
        QStringList files;
        int answer;
        const char* text;
        bool result;
    } cases[] = {
        {{temp + "one.doc"}, 1, "Do you wish to secure delete this file?", false},
        {{temp + "one.doc", temp + "two.doc"}, 1, "Do you wish to secure delete these files?", false},
        {{temp + "one.doc", temp + "gone.doc", temp + "two.doc"},
         0,
         "Do you wish to secure delete these files?",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The cases share one fixture, so the texts and the queue are emptied each time. The
        // titles are not, which is why only the last one is compared below.
        f.dialogs.texts.clear();
        f.harness.secure_deleter.queued.clear();
        f.dialogs.Then(c.answer);
        EXPECT_EQ(f.folders.DeleteFilesSecurely(c.files, true), c.result);
        ASSERT_EQ(f.dialogs.texts.size(), 1u);
        EXPECT_EQ(f.dialogs.texts[0], c.text);
        EXPECT_EQ(f.dialogs.titles.back(), "Vellumcrest - Secure Delete Confirmation");
        EXPECT_EQ(f.dialogs.confirmed_paths, c.files);
        const std::vector<QString> expected =
            c.result ? std::vector<QString>{temp + "one.doc", temp + "two.doc"} : std::vector<QString>{};
        EXPECT_EQ(f.harness.secure_deleter.queued, expected);
    }
    EXPECT_TRUE(f.folders.DeleteFilesSecurely({}, true)) << "nothing to ask about";
    // Without asking, a file the queue refuses is a failure.
    f.harness.secure_deleter.unmovable.insert(temp + "one.doc");
    // The file is free, but the queue will not take it. The user is then asked once to close it,
    // and as the fake answers no by default, the deletion fails.
    EXPECT_FALSE(f.folders.SecureDeleteFile(temp + "one.doc", false));
    ASSERT_EQ(f.documents.close_requests.size(), 1u);
}

TEST(LocalFoldersDeletion, AFileHeldOpenElsewhereIsReportedAndTheUserIsAskedToCloseIt)
{
    LocalFoldersFixture f;
    const QString work = f.folders.GetWorkingFolder(true);
    const QString held = work + "held.doc";
    f.WriteFile(held);
    f.WriteFile(work + "free.doc");
    FileHolder holder(held);
    ASSERT_TRUE(holder.holding());

    // The three probes share one signature and one error convention: 0 means that the file is held
    // elsewhere, otherwise the system's error number, such as ENOENT for a missing file or parent
    // folder. The error pointer may be null.
    const struct
    {
        const char* probe;
        bool (*can_open)(const QString&, int*, vc::shell::OpenFilesLook*);
    } probes[] = {{"exclusive", LocalFolders::CanOpenFileExclusive},
                  {"read", LocalFolders::CanOpenFileRead},
                  {"write", LocalFolders::CanOpenFileWrite}};
    for (const auto& p : probes) {
        // Starts at -1 so that a 0 afterwards can only have been written by the probe.
        int error = -1;
        EXPECT_FALSE(p.can_open(held, &error, nullptr)) << p.probe;
        EXPECT_EQ(error, 0) << p.probe << ": held elsewhere";
        EXPECT_TRUE(p.can_open(work + "free.doc", nullptr, nullptr)) << p.probe;
        EXPECT_FALSE(p.can_open(work + "missing.doc", &error, nullptr)) << p.probe;
        EXPECT_EQ(error, ENOENT) << p.probe;
        EXPECT_FALSE(p.can_open(work + "missing/file.doc", &error, nullptr)) << p.probe;
        EXPECT_EQ(error, ENOENT) << p.probe;
    }
    EXPECT_FALSE(f.folders.AllTempFilesDeletable(work));
    EXPECT_FALSE(f.folders.AreLocalFilesDeletable());
    // The held file is dropped from the list before probing, which leaves only free.doc to test,
    // so the same folder now counts as deletable.
    f.documents.active_uploads = {held};
    EXPECT_TRUE(f.folders.AllTempFilesDeletable(work)) << "an active upload is not tested";
    f.documents.active_uploads.clear();

    // One held file makes the whole call answer false, but it does not stop the remaining files
    // from being queued.
    EXPECT_FALSE(f.folders.DeleteFilesSecurely({held, work + "free.doc"}, false));
    ASSERT_EQ(f.documents.close_requests.size(), 1u);
    EXPECT_EQ(f.documents.close_requests[0], held + " | It must be closed in order to securely delete it.");
    EXPECT_EQ(f.harness.secure_deleter.queued, std::vector<QString>{work + "free.doc"})
        << "the others still go";

    // Closed meanwhile: the user's answer lets it go.
    f.documents.can_open_after_asking = true;
    // The holder still has the file open here, so success comes from the user's answer alone and
    // not from a second probe.
    EXPECT_TRUE(f.folders.SecureDeleteFile(held, false));
    holder.Release();
    f.documents.close_requests.clear();
    EXPECT_TRUE(f.folders.SecureDeleteFile(held, false));
    EXPECT_TRUE(f.documents.close_requests.empty()) << "a free file is queued without asking";
}

// A look is a snapshot of which files are open, so that many probes can share one. The price is
// that opens and closes after it was taken stay unseen, in both directions, until it is renewed.
TEST(LocalFoldersDeletion, ProbesGivenALookAnswerFromItUntilItIsRenewed)
{
    LocalFoldersFixture f;
    const QString file = f.folders.GetWorkingFolder(true) + "late.doc";
    f.WriteFile(file);
    vc::shell::OpenFilesLook look;
    EXPECT_TRUE(LocalFolders::CanOpenFileExclusive(file, nullptr, &look));
    FileHolder holder(file);
    ASSERT_TRUE(holder.holding());
    EXPECT_TRUE(LocalFolders::CanOpenFileExclusive(file, nullptr, &look))
        << "the look is older than the open";
    look.Renew();
    int error = -1;
    EXPECT_FALSE(LocalFolders::CanOpenFileExclusive(file, &error, &look));
    EXPECT_EQ(error, 0) << "held elsewhere";
    holder.Release();
    EXPECT_FALSE(LocalFolders::CanOpenFileRead(file, nullptr, &look)) << "still held in the look";
    // An answer from the user also renews the look, since a file may have been closed meanwhile.
    // It is counted separately: the plain Renew above does not add to UserAnswers, so the count is
    // 1.
    look.UserAnswered();
    EXPECT_TRUE(LocalFolders::CanOpenFileRead(file, nullptr, &look));
    EXPECT_EQ(look.UserAnswers(), 1u);
}

TEST(LocalFoldersDeletion, ProbesAnswerFalseForWhatIsNoFreeFile)
{
    LocalFoldersFixture f;
    const QString temp = f.folders.GetTempFolder(true);
    f.WriteFile(temp + "locked.doc");
    f.WriteFile(temp + "target.doc");
    ASSERT_EQ(symlink((temp + "target.doc").toStdString().c_str(), (temp + "link.doc").toStdString().c_str()),
              0);
    // Another open file description of this process holds the lock.
    const int locker = open((temp + "locked.doc").toStdString().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(locker, 0);
    // flock ties the lock to the open file description, not to the process, so a probe that opens
    // the file anew conflicts with it even from this same process.
    ASSERT_EQ(flock(locker, LOCK_EX | LOCK_NB), 0);
    const struct
    {
        QString path;
        bool exclusive;
        bool read;
    } cases[] = {
        {temp + "target.doc", true, true},
        {temp + "locked.doc", false, true},
        {temp + "link.doc", false, false},
        {temp + "missing.doc", false, false},
        {temp, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(LocalFolders::CanOpenFileExclusive(c.path), c.exclusive);
        EXPECT_EQ(LocalFolders::CanOpenFileRead(c.path), c.read);
    }
    // Closing the only descriptor releases the lock, so the same probe must now succeed.
    close(locker);
    EXPECT_TRUE(LocalFolders::CanOpenFileExclusive(temp + "locked.doc"));
}

// GetUserRootFolder is fatal in each of these states, so the calls made at the end of a session
// must notice the missing part before they ask for a folder. Nothing to delete counts as
// deletable, hence the true.
TEST(LocalFoldersDeletion, WithoutDataDirectoryUserOrOfficeTheSessionEndWorkDoesNothing)
{
    for (const int missing : {0, 1, 2}) {
        SCOPED_TRACE(missing);
        LocalFoldersFixture f;
        if (missing == 0)
            f.harness.frame.data_directory.clear();
        if (missing == 1)
            f.harness.frame.user_name.clear();
        if (missing == 2)
            f.harness.frame.office_name.clear();
        EXPECT_TRUE(f.folders.AreLocalFilesDeletable());
        f.folders.CleanTempFolder();
        EXPECT_FALSE(f.folders.RemoveEmptyFolders(QString()));
        EXPECT_TRUE(f.harness.secure_deleter.calls().empty());
    }
}

} // namespace
} // namespace vc::test
