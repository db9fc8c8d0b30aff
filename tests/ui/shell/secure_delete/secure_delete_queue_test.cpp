/*
 * Runs the secure-delete queue on real files in a temporary folder and checks both the disk and
 * the messages it posts. A bench seeds the queue and records its messages; a test starts the queue
 * on a wipe folder, hands files over, and waits for the flush notice before it looks at the
 * result. Handed-over files are moved at once, while a worker wipes them later, so checks on the
 * content come after that notice. Further tests cover leftovers, refusals, the removal of folder
 * trees and the file probe.
 */
#include "support/shell/recording_wiper.h"
#include "support/ui/message_recorder.h"
#include "ui/shell/secure_delete/local_file_probe.h"
#include "ui/shell/secure_delete/secure_delete_queue.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::test {
namespace {

using vc::shell::SecureDeleteQueue;

// Member order matters: the queue posts to the window and works inside the folder, so it is
// declared last and destroyed first.
class QueueBench
{
public:
    // The initializer sets the first seed byte to 7 and the rest to zero, which makes the drawn
    // names repeatable. Seeding comes before any test calls Start.
    QueueBench()
    {
        QDir().mkpath(folder("docs"));
        const std::array<std::uint8_t, vc::shell::SecureDeleter::kSeedBytes> seed{7};
        queue.Seed(seed.data());
    }

    QString folder(const QString& name) const { return dir.path() + "/" + name + "/"; }
    QString wipe() const { return folder("wipe"); }
    // Asks for system and hidden entries too, so that a dangling link or a dot file left in the
    // wipe folder would also show. Subfolders are not listed.
    QStringList Waiting() const { return QDir(wipe()).entryList(QDir::Files | QDir::System | QDir::Hidden); }

    void Write(const QString& path, const QByteArray& content)
    {
        // A failed assertion here leaves only this helper; the test goes on and fails at its own
        // checks.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    std::vector<std::uint32_t> Numbers() const
    {
        std::vector<std::uint32_t> numbers;
        for (const RecordedMessage& message : window.messages())
            numbers.push_back(message.number);
        return numbers;
    }
    // Waits for the flush notice; wiping megabytes in a sanitizer build on a
    // busy machine takes seconds.
    bool Flush()
    {
        queue.RequestFlushNotice();
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            const std::vector<std::uint32_t> numbers = Numbers();
            // Looks only at the newest message, so a notice already in last place would end the
            // wait at once. Each test here flushes at most once.
            if (!numbers.empty() && numbers.back() == SecureDeleteQueue::kFlushedMessage)
                return true;
            // Waits for one message more than the snapshot held, so one that arrives in between is
            // not missed. The short limit lets the loop check its 30-second deadline.
            window.WaitForCount(numbers.size() + 1, 100);
        }
        return false;
    }

    QTemporaryDir dir;
    MessageRecorder window;
    SecureDeleteQueue queue{window.target()};
};

// Sends four kinds of entry through the whole way: a small file, one of just over 3 MiB that
// yields many progress messages, a read-only one, and a link whose target must survive.
TEST(SecureDeleteQueue, QueuedFilesLeaveAtOnceAndTheWorkerWipesThem)
{
    QueueBench b;
    b.queue.Start(b.wipe(), 1, 1);
    ASSERT_TRUE(b.queue.IsRunning());
    const QString docs = b.folder("docs");
    b.Write(docs + "small.doc", "clear");
    b.Write(docs + "large.doc", QByteArray(3 * 1024 * 1024 + 5, 'x'));
    b.Write(docs + "readonly.doc", "clear");
    // Mode 0400 denies writing even to the owner, so the file cannot simply be opened and
    // overwritten. It must still disappear without an error message.
    ASSERT_EQ(chmod((docs + "readonly.doc").toStdString().c_str(), 0400), 0);
    b.Write(b.dir.path() + "/target.txt", "target");
    ASSERT_EQ(
        symlink((b.dir.path() + "/target.txt").toStdString().c_str(), (docs + "link").toStdString().c_str()),
        0);

    for (const char* name : {"small.doc", "large.doc", "readonly.doc", "link"})
        EXPECT_TRUE(b.queue.EnqueueFile(docs + name)) << name;
    EXPECT_TRUE(QDir(docs).isEmpty()) << "moved out at once";
    ASSERT_TRUE(b.Flush());
    EXPECT_TRUE(b.Waiting().isEmpty());
    EXPECT_EQ(b.queue.GetQueueCount(), 0u);

    QFile target(b.dir.path() + "/target.txt");
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "target") << "a link is removed, its target untouched";

    const std::vector<std::uint32_t> numbers = b.Numbers();
    ASSERT_FALSE(numbers.empty());
    // The first message is already the working one, so this queue posts nothing at its start.
    EXPECT_EQ(numbers.front(), SecureDeleteQueue::kWorkingMessage);
    EXPECT_EQ(numbers.back(), SecureDeleteQueue::kFlushedMessage);
    const auto progress = std::count(numbers.begin(), numbers.end(), SecureDeleteQueue::kProgressMessage);
    EXPECT_GE(progress, 50) << "the large file's steps";
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), SecureDeleteQueue::kErrorMessage), 0);
    for (const RecordedMessage& message : b.window.messages())
        if (message.number == SecureDeleteQueue::kProgressMessage) {
            // The first parameter of a progress message stays within 1000, whatever the size of
            // the file.
            EXPECT_LE(message.first, 1000u);
        }
}

// The session's end waits while the queue is not idle: a file in the
// worker's hands counts although it has left the queue.
TEST(SecureDeleteQueue, IdleOnlyOnceTheFileInHandIsOverwritten)
{
    // Holds the wiper with one file in hand to show the difference between the two queries: the
    // count is already 0, but the queue is not idle until the wipe is over.
    QueueBench b;
    RecordingWiper wiper;
    b.queue.SetWiper(&wiper);
    b.queue.Start(b.wipe(), 1, 1);
    EXPECT_TRUE(b.queue.IsIdle());
    const QString file = b.folder("docs") + "clear.doc";
    const QByteArray clear(70000, 'c');
    b.Write(file, clear);
    wiper.Close();
    ASSERT_TRUE(b.queue.EnqueueFile(file));
    ASSERT_TRUE(wiper.WaitUntilHeld(30000));
    EXPECT_EQ(b.queue.GetQueueCount(), 0u);
    EXPECT_FALSE(b.queue.IsIdle());
    wiper.Open();
    ASSERT_TRUE(b.Flush());
    EXPECT_TRUE(b.queue.IsIdle());
    // Ends the worker before its wiper is taken away. The records are read afterwards, when
    // nothing can add to them.
    b.queue.Stop();
    b.queue.SetWiper(nullptr);

    const std::vector<RecordingWiper::Wiped> wiped = wiper.wiped();
    ASSERT_EQ(wiped.size(), 1u);
    EXPECT_EQ(wiped[0].outcome, vc::shell::WipeOutcome::Wiped);
    EXPECT_EQ(wiped[0].before, clear);
    EXPECT_EQ(wiped[0].after.size(), clear.size());
    // Single 'c' bytes may occur by chance in the new data, so only a run of 64 counts as old
    // content.
    EXPECT_FALSE(wiped[0].after.contains(QByteArray(64, 'c'))) << "overwritten, not only unlinked";
    EXPECT_FALSE(wiped[0].name_left);
}

// Plants a ".wipe" file before the start to play the part of a leftover. The file beside it
// without that ending must stay.
TEST(SecureDeleteQueue, FilesLeftQueuedAtStopAreTakenUpAtTheNextStart)
{
    QueueBench b;
    QDir().mkpath(b.wipe());
    b.Write(b.wipe() + "left.wipe", "from last session");
    b.Write(b.wipe() + "other.txt", "not ours");
    b.queue.Start(b.wipe(), 3, 2);
    ASSERT_TRUE(b.Flush());
    EXPECT_EQ(b.Waiting(), QStringList{"other.txt"});
    b.queue.Stop();
    EXPECT_FALSE(b.queue.IsRunning());
}

// Refusal must leave the file where it is, both before any start and after a start that failed
// because a regular file stands in the folder's place.
TEST(SecureDeleteQueue, WithoutAWipeFolderNothingIsQueued)
{
    QueueBench b;
    const QString file = b.folder("docs") + "kept.doc";
    b.Write(file, "clear");
    EXPECT_FALSE(b.queue.EnqueueFile(file)) << "not started";
    b.Write(b.dir.path() + "/blocked", "a file where the wipe folder must go");
    b.queue.Start(b.dir.path() + "/blocked/", 1, 1);
    EXPECT_FALSE(b.queue.IsRunning());
    EXPECT_FALSE(b.queue.EnqueueFile(file));
    EXPECT_TRUE(QFile::exists(file));
    b.queue.RequestFlushNotice(); // answered by nobody, harmlessly
}

// Only a tree made up of folders alone may be removed. The file deep in "full" and the link in
// "linked" each keep their tree in place.
TEST(SecureDeleteQueue, RemoveDirectoryTakesOnlyTreesOfFolders)
{
    QueueBench b;
    const QString base = b.folder("trees");
    QDir().mkpath(base + "empty/a/b");
    QDir().mkpath(base + "full/a");
    b.Write(base + "full/a/file", "x");
    QDir().mkpath(base + "linked");
    ASSERT_EQ(symlink("/tmp", (base + "linked/l").toStdString().c_str()), 0);
    const struct
    {
        const char* folder;
        bool removed;
    } cases[] = {{"empty/", true}, {"full", false}, {"linked", false}, {"missing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(b.queue.SecureRemoveDirectory(base + c.folder), c.removed);
        // Trees that were refused must still exist; "missing" is left out, as it was not there to
        // begin with.
        EXPECT_EQ(QFileInfo::exists(base + c.folder), !c.removed && std::string(c.folder) != "missing");
    }
    EXPECT_TRUE(QFile::exists(base + "full/a/file"));
    EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"full", "linked"}));
}

// Exists looks at the entry itself, so a link to nothing counts. IsFileFree needs a real file, so
// the same link fails there.
TEST(LocalFileProbe, ExistsSeesLinksAndFreeMeansNobodyHoldsIt)
{
    QueueBench b;
    const QString docs = b.folder("docs");
    b.Write(docs + "file", "x");
    ASSERT_EQ(symlink("nowhere", (docs + "dangling").toStdString().c_str()), 0);
    const vc::shell::LocalFileProbe probe;
    EXPECT_TRUE(probe.Exists(docs + "dangling"));
    EXPECT_FALSE(probe.Exists(docs + "nowhere"));
    EXPECT_TRUE(probe.IsFileFree(docs + "file"));
    EXPECT_FALSE(probe.IsFileFree(docs + "dangling"));
    EXPECT_TRUE(probe.CanSecureDeleteIfCompressed(docs + "file"));
}

} // namespace
} // namespace vc::test
