// The engine's secure-delete hook while a bridge stands: a file given up on
// a worker thread leaves its place at once and reaches the queue on the
// user-interface thread, where the session's queue wipes it; the last bridge
// made takes the files, and without any the hook deletes plainly again.
#include "engine/storage/streams/vellumcrest_data_streams_file_output.h"
#include "engine/storage/streams/vellumcrest_secure_delete_hook.h"
#include "support/shell/fake_platform.h"
#include "support/shell/recording_wiper.h"
#include "support/ui/message_recorder.h"
#include "support/ui/wait_until.h"
#include "ui/shell/secure_delete/secure_delete_hook_bridge.h"
#include "ui/shell/secure_delete/secure_delete_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace vc::test {
namespace {

using vc::shell::SecureDeleteHookBridge;

// Gives each test a temporary folder of its own and plays the worker thread that gives files up.
// The folder is removed with the bench, so the bench is declared first and outlives the bridges
// and queues.
class HookBench
{
public:
    // A file of the content in the bench's folder.
    QString Write(const QString& name, const QByteArray& content) const
    {
        const QString path = dir.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QStringList Entries() const
    {
        // Files under a holding name begin with a dot, so without the Hidden filter they would be
        // missed and the folder would look empty.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // The hook called as a stream on a worker thread calls it.
    static bool GiveUpOnAnotherThread(const QString& path)
    {
        bool taken = false;
        std::thread worker([&] { taken = EnqueueFileForSecureDelete(path.toStdString()); });
        // The join makes the worker's answer readable here. This thread handles no events while it
        // waits, so a hook that waited for the interface thread would hang at this point.
        worker.join();
        return taken;
    }
    // Runs the hand-overs waiting for this thread at once, so a test decides when the queue is
    // reached and can look at the folder before that.
    static void DeliverPostedEvents() { QCoreApplication::sendPostedEvents(); }

    QTemporaryDir dir;
};

TEST(SecureDeleteHookBridge, AFileGivenUpOnAWorkerThreadLeavesAtOnceAndTheQueueTakesIt)
{
    HookBench b;
    FakeSecureDeleter queue;
    bool on_interface_thread = false;
    QByteArray held_content;
    // Notes the thread on which the queue is called, and reads the file at that moment to show
    // that its content came through the renaming unharmed.
    queue.after_enqueue = [&](const QString& path) {
        on_interface_thread = QThread::currentThread() == QCoreApplication::instance()->thread();
        QFile held(path);
        if (held.open(QIODevice::ReadOnly))
            held_content = held.readAll();
    };
    SecureDeleteHookBridge bridge(queue);
    const QString path = b.Write("Plan.odt", "the old clear text");

    ASSERT_TRUE(HookBench::GiveUpOnAnotherThread(path));
    EXPECT_FALSE(QFile::exists(path)) << "its place is free before the worker goes on";
    const QStringList held = b.Entries();
    ASSERT_EQ(held.size(), 1);
    EXPECT_TRUE(held[0].startsWith('.') && held[0].endsWith(".wipe")) << held[0].toStdString();
    EXPECT_TRUE(queue.queued.empty()) << "the queue is reached on its own thread only";

    HookBench::DeliverPostedEvents();
    ASSERT_EQ(queue.queued.size(), 1u);
    // The queue receives the holding name in the original folder, not the path that the worker
    // gave up.
    EXPECT_EQ(queue.queued[0], b.dir.path() + "/" + held[0]);
    EXPECT_TRUE(on_interface_thread);
    EXPECT_EQ(held_content, "the old clear text");
}

// The hook has already answered true when the queue is asked, so a refusal cannot go back to the
// worker. The bridge must delete the held file itself, or it would stay in the folder.
TEST(SecureDeleteHookBridge, AFileTheQueueDoesNotTakeIsDeletedPlainly)
{
    HookBench b;
    // No session: it takes nothing.
    vc::shell::SecureDeleteManager queue(nullptr);
    SecureDeleteHookBridge bridge(queue);
    ASSERT_TRUE(HookBench::GiveUpOnAnotherThread(b.Write("Plan.odt", "clear")));
    EXPECT_EQ(b.Entries().size(), 1);
    HookBench::DeliverPostedEvents();
    EXPECT_TRUE(b.Entries().isEmpty());
}

// Follows a file all the way: Abort gives it up on the transfer thread, the bridge renames it and
// posts it to this thread, and the running manager has it wiped.
TEST(SecureDeleteHookBridge, AnAbandonedOutputFileIsWipedByTheSessionsQueue)
{
    HookBench b;
    MessageRecorder window;
    RecordingWiper wiper;
    vc::shell::SecureDeleteManager manager(window.target());
    const std::array<std::uint8_t, vc::shell::SecureDeleter::kSeedBytes> seed{9};
    manager.Seed(seed.data());
    manager.SetWiper(&wiper);
    manager.Start(b.dir.path() + "/wipe/", 1, 1);
    SecureDeleteHookBridge bridge(manager);
    const QString partial = b.dir.path() + "/download.part";
    const QByteArray chunk(8192, 'd');

    // A transfer that gives up half way, on a thread of its own.
    std::thread transfer([&] {
        FileOutputStream stream(partial.toStdString(), false, false, vc::platform::File());
        EXPECT_TRUE(stream.AppendData(reinterpret_cast<const std::uint8_t*>(chunk.constData()),
                                      static_cast<std::uint32_t>(chunk.size()), false));
        stream.Abort();
    });
    transfer.join();
    EXPECT_FALSE(QFile::exists(partial));
    // Both conditions are needed, since the manager may also be idle before the file has reached
    // it. The hand-over itself depends on this thread handling events during the wait.
    ASSERT_TRUE(WaitUntil([&] { return !wiper.wiped().empty() && manager.IsIdle(); }, 30000));

    const std::vector<RecordingWiper::Wiped> wiped = wiper.wiped();
    ASSERT_EQ(wiped.size(), 1u);
    EXPECT_EQ(wiped[0].outcome, vc::shell::WipeOutcome::Wiped);
    EXPECT_EQ(wiped[0].before, chunk);
    // The file held 8192 times the letter d. New content may contain a d by chance, but a run of
    // 64 would mean that old content was left in place.
    EXPECT_FALSE(wiped[0].after.contains(QByteArray(64, 'd'))) << "overwritten, not only unlinked";
    EXPECT_TRUE(b.Entries().isEmpty()) << "no holding name left beside it";
    manager.Stop();
    manager.SetWiper(nullptr);
}

TEST(SecureDeleteHookBridge, TheLastBridgeTakesTheFilesAndOneGoingGivesTheHookBack)
{
    HookBench b;
    FakeSecureDeleter first_queue;
    FakeSecureDeleter second_queue;
    // Both queues take a file out of the folder when it is queued, so the empty folder at the end
    // speaks for c.txt alone.
    first_queue.moves_files = second_queue.moves_files = true;
    auto first = std::make_unique<SecureDeleteHookBridge>(first_queue);
    auto second = std::make_unique<SecureDeleteHookBridge>(second_queue);

    ASSERT_TRUE(HookBench::GiveUpOnAnotherThread(b.Write("a.txt", "a")));
    // Held but not yet handed over when its bridge goes: it still reaches that queue.
    second.reset();
    EXPECT_EQ(second_queue.queued.size(), 1u);

    // The first bridge is still alive and receives files again. The second queue's count must stay
    // at 1, which shows that nothing goes to the bridge that ended.
    ASSERT_TRUE(HookBench::GiveUpOnAnotherThread(b.Write("b.txt", "b")));
    HookBench::DeliverPostedEvents();
    EXPECT_EQ(first_queue.queued.size(), 1u);
    EXPECT_EQ(second_queue.queued.size(), 1u);

    first.reset();
    const QString plain = b.Write("c.txt", "c");
    // With no bridge left the hook still answers true, but now the file is gone when it returns,
    // without any event being delivered.
    ASSERT_TRUE(HookBench::GiveUpOnAnotherThread(plain));
    EXPECT_TRUE(b.Entries().isEmpty()) << "deleted at once, no holding name";
    EXPECT_EQ(first_queue.queued.size(), 1u);
}

} // namespace
} // namespace vc::test
