// The session's secure-delete queue over a temporary wipe folder, its
// messages seen by a recording window: files leave their place at once under
// a random ".wipe" name, the worker wipes them one after the other (every
// byte once per pass of the procedure it started with) and says so,
// leftovers of an earlier session are wiped where they lie, a flush notice
// is answered every time the queue runs empty, and a stop aborts the wipe in
// hand for the next session to finish.
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "support/log_capture.h"
#include "support/shell/recording_wiper.h"
#include "support/ui/message_recorder.h"
#include "support/ui/wait_until.h"
#include "ui/shell/secure_delete/local_file_probe.h"
#include "ui/shell/secure_delete/secure_delete_manager.h"
#include "ui/shell/secure_delete/wipe_file_name.h"
#include "ui/shell/secure_delete/wipe_queue.h"
#include "wipe_folder_bench.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::test::secure_delete_manager_test {

using vc::shell::FileWiper;
using vc::shell::SecureDeleteManager;
using vc::shell::WipeJob;
using vc::shell::WipeOutcome;
using vc::shell::WipeQueue;
using vc::shell::WipeResult;

// Shared by ManagerBench and the twin generator further down: both start from a seed with this
// first byte and zeros after it, so both draw the same sequence and a test can work out a name
// before the manager uses it.
constexpr int kSeedByte = 7;
// Wiping megabytes in a sanitizer build on a busy machine takes seconds.
constexpr int kPatience = 30000;
// Ten minutes in milliseconds, 600000. It bounds only the wait for the 64 MiB file, where the wipe
// itself and not a hang may outlast kPatience.
constexpr int kLargeWipePatience = 10 * 60 * 1000;

// Each test declares its wiper before its bench, so that the manager (and
// its worker, which calls the wiper) ends first, even when a test fails early.
class ManagerBench : public WipeFolderBench
{
public:
    // Seeds the manager before a test can start it, so the names it draws are the same on every
    // run. The docs folder is made here, but not the wipe folder: tests that need one before the
    // start create it themselves.
    ManagerBench()
    {
        QDir().mkpath(Docs());
        std::array<std::uint8_t, vc::shell::SecureDeleter::kSeedBytes> seed{};
        seed[0] = kSeedByte;
        manager.Seed(seed.data());
    }

    QString Docs() const { return dir.path() + "/docs/"; }
    // Copies the numbers out in the order the window received them, so a test can check the
    // sequence while the worker goes on posting.
    std::vector<std::uint32_t> Numbers() const
    {
        std::vector<std::uint32_t> numbers;
        for (const RecordedMessage& message : window.messages())
            numbers.push_back(message.number);
        return numbers;
    }
    // Counts over one snapshot. A later call can give a higher number, which is why the waits
    // below poll it again and again.
    std::size_t Count(std::uint32_t number) const
    {
        const std::vector<std::uint32_t> numbers = Numbers();
        return static_cast<std::size_t>(std::count(numbers.begin(), numbers.end(), number));
    }
    // Asks for the flush notice and waits for the one it brings.
    bool Flush(int patience = kPatience)
    {
        // Counted before the request goes out, so a notice from an earlier flush cannot satisfy
        // this wait: with one already received, the wait ends only at the second.
        const std::size_t flushed = Count(WipeQueue::kFlushedMessage);
        manager.RequestFlushNotice();
        return WaitUntil([&] { return Count(WipeQueue::kFlushedMessage) > flushed; }, patience);
    }

    // Declared before the manager, which is built on its target and posts to it from the worker.
    // Members are destroyed in reverse order, so the window outlives the manager; swapping the two
    // lines would break that.
    MessageRecorder window;
    SecureDeleteManager manager{window.target()};
};

// The folder's entries in the order the file system lists them.
std::vector<std::string> ListedOrder(const QString& folder)
{
    // Unsorted on purpose, since the leftovers test compares the queue with the raw listing. The
    // result includes "." and "..", which the caller filters out. If the folder cannot be opened,
    // the pointer is null, the loop does not run and the list is empty.
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.toStdString().c_str()), closedir);
    while (const dirent* entry = dir ? readdir(dir.get()) : nullptr)
        names.emplace_back(entry->d_name);
    return names;
}

// Follows three files through the two halves of the hand-over. With the wiper closed, the move and
// the new names can be examined at leisure; once it is open, the records it kept show what was
// done to the content.
TEST(SecureDeleteManager, HandedOverFilesLeaveAtOnceUnderShortRandomNamesAndAreWiped)
{
    RecordingWiper wiper;
    ManagerBench b;
    b.manager.SetWiper(&wiper);
    b.manager.Start(b.Wipe(), 1, 1);
    ASSERT_TRUE(b.manager.IsRunning());
    // A name of the longest length a folder takes leaves no room for a suffix.
    const QString names[] = {"report.doc", "Quarterly survey - final v2.1.docx",
                             QString(255, QLatin1Char('n'))};
    // Closed before the first file is handed over; otherwise the worker could finish files before
    // their names and the queue count are looked at.
    wiper.Close();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = b.Docs() + name;
        b.Write(path, QByteArray(70000, 'c'));
        ASSERT_TRUE(b.manager.EnqueueFile(path));
        EXPECT_FALSE(QFile::exists(path)) << "gone from its place when the call returns";
    }
    // The first file is in the worker's hands, the others still queued.
    ASSERT_TRUE(wiper.WaitUntilHeld(kPatience));
    // Three files were handed over and one is held by the worker, which leaves two. The held one
    // still lies in the wipe folder under its name, so the listing below shows three entries.
    EXPECT_EQ(b.manager.GetQueueCount(), 2u);
    EXPECT_FALSE(b.manager.IsIdle());
    const QStringList waiting = ManagerBench::Entries(b.Wipe());
    ASSERT_EQ(waiting.size(), 3);
    // Sixteen upper-case hex digits and ".wipe" make 21 characters, whatever the old name was.
    // Appending the suffix to the 255-character name would need 260, more than a folder entry may
    // have.
    const QRegularExpression queued(QStringLiteral("^[0-9A-F]{16}\\.wipe$"));
    for (const QString& name : waiting)
        EXPECT_TRUE(queued.match(name).hasMatch()) << name.toStdString();

    wiper.Open();
    ASSERT_TRUE(b.Flush());
    EXPECT_TRUE(b.manager.IsIdle());
    EXPECT_TRUE(ManagerBench::Entries(b.Wipe()).isEmpty());
    const std::vector<RecordingWiper::Wiped> wiped = wiper.wiped();
    ASSERT_EQ(wiped.size(), 3u);
    for (const RecordingWiper::Wiped& file : wiped) {
        EXPECT_EQ(file.outcome, WipeOutcome::Wiped);
        // Shows that the worker was given the moved file with its content whole, so that the check
        // of the bytes afterwards means something.
        EXPECT_EQ(file.before, QByteArray(70000, 'c'));
        EXPECT_EQ(file.after.size(), 70000);
        // Looks for a run of 64 rather than a single 'c', because one such byte may well turn up
        // by chance in overwritten data, while a run that long would be the old content.
        EXPECT_FALSE(file.after.contains(QByteArray(64, 'c'))) << "overwritten, not only unlinked";
        EXPECT_FALSE(file.name_left);
    }
    // The worker has to end before the wiper is detached, as it calls the wiper from its own
    // thread. The other tests that set a wiper close in the same order.
    b.manager.Stop();
    b.manager.SetWiper(nullptr);
}

// Runs each case on a fresh bench and reads from the recording wiper how often the bytes were
// written, so procedure and passes are checked by their effect as well as by the values passed on.
TEST(SecureDeleteManager, EveryByteIsWrittenOncePerPassOfTheProcedureTheQueueStartedWith)
{
    const struct
    {
        const char* what;
        int procedure;
        int passes;
        qsizetype size;
        // Passes times the writes one pass makes: procedure 3 writes once a pass, so 3 passes give
        // 3; procedure 1 writes three times a pass, so 2 passes give 6.
        int writes_per_byte;
    } cases[] = {
        {"pseudorandom data three times, over several writes", 3, 3, 600 * 1024 + 1, 3},
        {"DoD twice: three writes a pass", 1, 2, 70000, 6},
        {"one byte", 3, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingWiper wiper;
        ManagerBench b;
        b.manager.SetWiper(&wiper);
        b.manager.Start(b.Wipe(), c.procedure, c.passes);
        const QString path = b.Docs() + "ledger.xls";
        ManagerBench::Write(path, QByteArray(c.size, 'c'));
        ASSERT_TRUE(b.manager.EnqueueFile(path));
        ASSERT_TRUE(b.Flush());
        const std::vector<RecordingWiper::Wiped> wiped = wiper.wiped();
        ASSERT_EQ(wiped.size(), 1u);
        EXPECT_EQ(wiped[0].outcome, WipeOutcome::Wiped);
        EXPECT_EQ(wiped[0].procedure, c.procedure);
        EXPECT_EQ(wiped[0].passes, c.passes);
        // The lowest and the highest count over the file's bytes must both match. Together they
        // rule out a byte that was skipped, such as the odd last one of 614401, and a byte that
        // was written twice where two chunks meet.
        EXPECT_EQ(wiped[0].fewest_writes, c.writes_per_byte);
        EXPECT_EQ(wiped[0].most_writes, c.writes_per_byte);
        b.manager.Stop();
        b.manager.SetWiper(nullptr);
    }
}

// Puts a foreign file where the manager's first draw would go. The move must not replace it, so
// the manager has to draw again, and only its own file may be gone at the end.
TEST(SecureDeleteManager, ATakenNameIsDrawnAgainAndItsFileLeftAlone)
{
    ManagerBench b;
    b.manager.Start(b.Wipe(), 3, 1);
    // The manager's first draw, made by a generator seeded alike.
    vc::shell::SecureWipePRNG twin;
    // Has to match the seed in ManagerBench byte for byte; any difference would give another name
    // and the collision would not come about.
    std::array<std::uint8_t, vc::shell::SecureDeleter::kSeedBytes> seed{};
    seed[0] = kSeedByte;
    twin.Seed(seed.data());
    const QString path = b.Docs() + "report.doc";
    const QString taken =
        QString::fromStdString(vc::shell::GetSecureRandomFileName(twin, path.toStdString())) + ".wipe";
    QDir().mkpath(b.Wipe());
    // Written after Start on purpose. A ".wipe" file already there at the start would count as a
    // leftover and be wiped, as the leftovers test shows.
    b.Write(b.Wipe() + taken, "not the queue's");
    b.Write(path, "clear");

    ASSERT_TRUE(b.manager.EnqueueFile(path));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(b.Flush());
    // Exactly one entry may remain: the handed-over file was moved in under a second name and
    // wiped, while the one that held the first name stayed.
    EXPECT_EQ(ManagerBench::Entries(b.Wipe()), QStringList{taken});
    EXPECT_EQ(ManagerBench::Read(b.Wipe() + taken), "not the queue's");
}

// Mixes three real leftovers with a folder and a link that also end in ".wipe" and a file that
// does not. Only regular files with the suffix may be queued, and each is wiped under the path it
// already has.
TEST(SecureDeleteManager, LeftoversAreQueuedInListedOrderWhereTheyLie)
{
    RecordingWiper wiper;
    ManagerBench b;
    QDir().mkpath(b.Wipe() + "folder.wipe");
    for (const char* name : {"B1.wipe", "A2.wipe", "C3.wipe", "notes.txt"})
        b.Write(b.Wipe() + name, name);
    b.Write(b.dir.path() + "/outside", "outside");
    // The link points to a file outside the wipe folder. Following it would destroy that file, so
    // its content is checked at the end.
    ASSERT_EQ(symlink((b.dir.path() + "/outside").toStdString().c_str(),
                      (b.Wipe() + "link.wipe").toStdString().c_str()),
              0);
    // Taken before the start, because the wipes remove the entries. The names are neither created
    // nor expected in alphabetical order; the file system's own listing decides.
    std::vector<std::string> expected;
    for (const std::string& name : ListedOrder(b.Wipe()))
        if (name == "B1.wipe" || name == "A2.wipe" || name == "C3.wipe")
            expected.push_back(b.Wipe().toStdString() + name);

    b.manager.SetWiper(&wiper);
    b.manager.Start(b.Wipe(), 3, 2);
    ASSERT_TRUE(b.Flush());
    std::vector<std::string> wiped;
    for (const RecordingWiper::Wiped& file : wiper.wiped())
        wiped.push_back(file.path);
    EXPECT_EQ(wiped, expected) << "not moved again, in the folder's order";
    EXPECT_EQ(ManagerBench::Entries(b.Wipe()), (QStringList{"folder.wipe", "link.wipe", "notes.txt"}));
    EXPECT_EQ(ManagerBench::Read(b.dir.path() + "/outside"), "outside");
    ASSERT_FALSE(b.Numbers().empty());
    // Start reports an idle queue before the worker announces its first file, even though
    // leftovers are waiting.
    EXPECT_EQ(b.Numbers().front(), WipeQueue::kIdleMessage) << "posted by the start";
    b.manager.Stop();
    b.manager.SetWiper(nullptr);
}

// The engine's transfer threads let go of temporary files while a session
// ends: such a file is still taken, and the process lives.
TEST(SecureDeleteManager, EveryEmptyQueueAfterAFlushNoticeIsReportedAndLateFilesAreStillWiped)
{
    // One flush request is enough for the whole session. The late file makes the queue busy again,
    // and the second notice comes without another request.
    ManagerBench b;
    b.manager.Start(b.Wipe(), 1, 1);
    ASSERT_TRUE(b.Flush());
    // Begins after the first notice, so the expected line can only come from the hand-over that
    // follows.
    const LogCapture log;
    const QString late = b.Docs() + "late.tmp";
    b.Write(late, "clear");
    ASSERT_TRUE(b.manager.EnqueueFile(late));
    EXPECT_TRUE(log.contains("SecureDeleteManager::EnqueueFile: a file handed over after the flush notice is "
                             "queued; what this session does not wipe waits for the next one"));
    ASSERT_TRUE(WaitUntil([&] { return b.Count(WipeQueue::kFlushedMessage) == 2; }, kPatience))
        << "the flush notice is never cleared";
    EXPECT_TRUE(ManagerBench::Entries(b.Wipe()).isEmpty());
    EXPECT_FALSE(QFile::exists(late));
}

// Checks the order of the announcements: one working message for each file, and an idle message
// only when nothing is left, not between two files.
TEST(SecureDeleteManager, FilesInARowAreEachAnnouncedAndTheEmptyQueueOnce)
{
    RecordingWiper wiper;
    ManagerBench b;
    b.manager.SetWiper(&wiper);
    b.manager.Start(b.Wipe(), 3, 1);
    wiper.Close();
    for (const char* name : {"a.doc", "b.doc", "c.doc"}) {
        b.Write(b.Docs() + name, name);
        ASSERT_TRUE(b.manager.EnqueueFile(b.Docs() + name));
        // The first one is taken at once; the others wait behind it.
        ASSERT_TRUE(wiper.WaitUntilHeld(kPatience));
    }
    wiper.Open();
    // The first idle message comes from the start and the second from the queue running empty, so
    // two of them mark the end of all three wipes.
    ASSERT_TRUE(WaitUntil([&] { return b.Count(WipeQueue::kIdleMessage) == 2; }, kPatience));
    std::vector<std::uint32_t> announced = b.Numbers();
    // Drops the other numbers, such as progress messages, which depend on the file and would hide
    // the pattern.
    std::erase_if(announced, [](std::uint32_t n) {
        return n != WipeQueue::kIdleMessage && n != WipeQueue::kWorkingMessage;
    });
    // Written as plain numbers, so that changing the constants fails here too: 4025 is idle and
    // 4026 working. The list reads idle at the start, three files, idle again.
    EXPECT_EQ(announced, (std::vector<std::uint32_t>{4025, 4026, 4026, 4026, 4025}));
    EXPECT_EQ(wiper.wiped().size(), 3u);
    b.manager.Stop();
    b.manager.SetWiper(nullptr);
}

// Answers each wipe with the next outcome of its script and removes the file.
class ScriptedWiper final : public FileWiper
{
public:
    // One outcome for each expected wipe, used in the order of the calls. Calls beyond the end of
    // the list get Wiped.
    explicit ScriptedWiper(std::vector<WipeOutcome> outcomes) : outcomes_(std::move(outcomes)) {}
    // The file is removed whatever outcome is returned, so even a scripted failure leaves nothing
    // behind in the wipe folder. The text goes along with every outcome, Wiped included, which
    // lets the test see when the queue logs it.
    WipeResult Wipe(const std::string& path, const WipeJob&) override
    {
        ::unlink(path.c_str());
        const std::lock_guard<std::mutex> guard(mutex_);
        const WipeOutcome outcome = next_ < outcomes_.size() ? outcomes_[next_++] : WipeOutcome::Wiped;
        return {outcome, "the wipe's own text"};
    }

private:
    std::mutex mutex_;
    std::vector<WipeOutcome> outcomes_;
    std::size_t next_ = 0;
};

// Maps outcomes to messages and log lines over two files in one busy spell. Failed and NotSecure
// both post the error message but differ in the logged line; NotPrivileged has its own message,
// sent once although it happens twice.
TEST(SecureDeleteManager, WipeResultsAreReportedByKindAndMissingRightsOncePerBusySpell)
{
    const struct
    {
        const char* what;
        std::vector<WipeOutcome> outcomes;
        std::size_t errors;         // 4027
        std::size_t not_privileged; // 4028
        const char* logged;         // empty: nothing
    } cases[] = {
        {"wiped", {WipeOutcome::Wiped, WipeOutcome::Wiped}, 0, 0, ""},
        {"failed",
         {WipeOutcome::Failed, WipeOutcome::Wiped},
         1,
         0,
         "SecureDeleteThread: secure delete error"},
        {"not secure",
         {WipeOutcome::NotSecure, WipeOutcome::Wiped},
         1,
         0,
         "SecureDeleteThread: secure delete warning"},
        {"no rights twice",
         {WipeOutcome::NotPrivileged, WipeOutcome::NotPrivileged},
         0,
         1,
         "SecureDeleteThread: secure delete warning"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedWiper wiper(c.outcomes);
        ManagerBench b;
        // Leftovers, so both are queued before the worker looks: one busy spell.
        QDir().mkpath(b.Wipe());
        b.Write(b.Wipe() + "first.wipe", "1");
        b.Write(b.Wipe() + "second.wipe", "2");
        b.manager.SetWiper(&wiper);
        // Set up before the start, since the worker may wipe and log a leftover before Start
        // returns.
        const LogCapture log;
        b.manager.Start(b.Wipe(), 3, 1);
        ASSERT_TRUE(b.Flush());
        EXPECT_EQ(b.Count(WipeQueue::kErrorMessage), c.errors);
        EXPECT_EQ(b.Count(WipeQueue::kNotPrivilegedMessage), c.not_privileged);
        // Both files are announced in each case, whatever becomes of them.
        EXPECT_EQ(b.Count(WipeQueue::kWorkingMessage), 2u);
        if (*c.logged != '\0') {
            const std::vector<std::string> lines = log.messages();
            // The queue logs its own line first and the wiper's text directly after it, so the
            // text is looked up at the next position.
            const auto at = std::find(lines.begin(), lines.end(), c.logged);
            ASSERT_NE(at, lines.end());
            ASSERT_NE(at + 1, lines.end());
            EXPECT_EQ(*(at + 1), "the wipe's own text");
            // Both wipes return this text, yet it may appear only once: a Wiped result logs
            // nothing, and a second NotPrivileged in the same spell is passed over.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "the wipe's own text"), 1);
        }
        b.manager.Stop();
        b.manager.SetWiper(nullptr);
    }
}

// The program's wipe, held at its first progress step until the queue asks
// it to stop: the stop then meets a wipe under way, deterministically.
class HeldAtFirstStepWiper final : public FileWiper, public MessageTarget
{
public:
    // Runs the real wipe but puts itself in place of the progress window, so each progress message
    // passes through post_message below on the worker's thread. The window and the abort flag are
    // kept first, because the first message may need both.
    WipeResult Wipe(const std::string& path, const WipeJob& job) override
    {
        window_ = job.progress_window;
        abort_ = job.abort;
        const WipeResult result =
            real_.Wipe(path, {job.generator, job.procedure, job.passes, job.abort, this});
        const std::lock_guard<std::mutex> guard(mutex_);
        outcomes_.push_back(result.outcome);
        return result;
    }
    // Blocks the worker inside the wipe at the first progress above zero, once some of the work is
    // done. It does so only once in the object's life, so the wipe after the restart runs through.
    // Messages are then passed on to the real window.
    bool post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t second) override
    {
        if (message == WipeQueue::kProgressMessage && first > 0 && hold_) {
            hold_ = false;
            {
                // The lock ends with this block. Held across the wait below, it would keep
                // WaitUntilHeld from returning, the test would not reach Stop, and the abort flag
                // would not be set.
                const std::lock_guard<std::mutex> guard(mutex_);
                held_ = true;
            }
            changed_.notify_all();
            // Sleeps while the flag is false. It needs the stop to notify the atomic as well as
            // set it, since a plain store does not wake a waiter.
            abort_->wait(false);
        }
        return window_ == nullptr || window_->post_message(message, first, second);
    }
    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // held_ stays true once set, so a hold that began before this call is seen as well. The
        // result is false if none comes within kPatience.
        return changed_.wait_for(lock, std::chrono::milliseconds(kPatience), [this] { return held_; });
    }
    std::vector<WipeOutcome> outcomes() const
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        return outcomes_;
    }

private:
    vc::shell::SecureFileWiper real_;
    MessageTarget* window_ = nullptr;
    const std::atomic<bool>* abort_ = nullptr;
    bool hold_ = true; // the worker's only
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    std::vector<WipeOutcome> outcomes_;
};

// Stops the queue in the middle of a wipe, looks at what is left on the disk, then starts again on
// the same folder and expects the file to be finished as a leftover.
TEST(SecureDeleteManager, StopEndsTheWipeInHandBeforeItsNextWriteAndTheNextStartFinishesIt)
{
    constexpr int kMiB = 1024 * 1024;
    HeldAtFirstStepWiper wiper;
    ManagerBench b;
    const QString path = b.Docs() + "large.iso";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray mebibyte(kMiB, 'L');
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(file.write(mebibyte), kMiB);
    }
    b.manager.SetWiper(&wiper);
    b.manager.Start(b.Wipe(), 3, 1);
    ASSERT_TRUE(b.manager.EnqueueFile(path));
    ASSERT_TRUE(wiper.WaitUntilHeld());

    // Sets off the whole chain: the abort flag wakes the held progress call, the wipe gives up,
    // and its outcome is on record by the time Stop returns.
    b.manager.Stop();
    EXPECT_EQ(wiper.outcomes(), std::vector<WipeOutcome>{WipeOutcome::Aborted});
    const QStringList left = ManagerBench::Entries(b.Wipe());
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].endsWith(".wipe"));
    QFile file(b.Wipe() + left[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 64 * kMiB);
    // Three quarters into the 64 MiB. Old bytes here show that the wipe did not run on after the
    // abort, and the unchanged size that the file was not cut short.
    ASSERT_TRUE(file.seek(48 * kMiB));
    EXPECT_EQ(file.read(4096), QByteArray(4096, 'L')) << "the wipe went no further than its first step";
    file.close();
    // Polled because the message may reach the window after Stop has returned.
    ASSERT_TRUE(WaitUntil(
        [&] { return !b.Numbers().empty() && b.Numbers().back() == WipeQueue::kErrorMessage; }, kPatience))
        << "the stop is reported";

    b.manager.Start(b.Wipe(), 3, 1);
    // The whole 64 MiB file is written over and synced, pass after pass: on
    // a busy disk that takes long, and the deadline only guards a hang.
    ASSERT_TRUE(b.Flush(kLargeWipePatience));
    EXPECT_TRUE(ManagerBench::Entries(b.Wipe()).isEmpty());
    // One aborted and one completed wipe, in that order: the restart took up the same file once
    // and was not held again.
    EXPECT_EQ(wiper.outcomes(), (std::vector<WipeOutcome>{WipeOutcome::Aborted, WipeOutcome::Wiped}));
    b.manager.Stop();
    b.manager.SetWiper(nullptr);
}

// A file on another file system cannot move into the wipe folder; it is
// wiped where it lies instead of staying there under its clear name (the
// restart is held by the wipe queue's own tests, with a stand-in for the
// other file system).
TEST(SecureDeleteManager, AFileOnAnotherFileSystemIsWipedInItsOwnFolder)
{
    // Uses /dev/shm as the second file system and skips where that is not possible. The wiper is
    // held, so the new name beside the old place can be read before the file goes.
    RecordingWiper wiper;
    ManagerBench b;
    QTemporaryDir shared_memory(QStringLiteral("/dev/shm/vc-wipe-XXXXXX"));
    if (!shared_memory.isValid())
        GTEST_SKIP() << "no /dev/shm to write to";
    QDir().mkpath(b.Wipe());
    // The keyword is needed, because stat names both a type and the function called below, and the
    // function hides the type.
    struct stat memory_status
    {
    };
    struct stat wipe_status
    {
    };
    ASSERT_EQ(stat(shared_memory.path().toStdString().c_str(), &memory_status), 0);
    ASSERT_EQ(stat(b.Wipe().toStdString().c_str(), &wipe_status), 0);
    // Equal device numbers mean that a plain rename would work, so the path under test would not
    // be taken.
    if (memory_status.st_dev == wipe_status.st_dev)
        GTEST_SKIP() << "the wipe folder and /dev/shm share one file system";

    b.manager.SetWiper(&wiper);
    b.manager.Start(b.Wipe(), 1, 1);
    const QString path = shared_memory.path() + "/plan.odt";
    b.Write(path, QByteArray(5000, 'p'));
    wiper.Close();
    ASSERT_TRUE(b.manager.EnqueueFile(path));
    ASSERT_TRUE(wiper.WaitUntilHeld(kPatience));
    const QStringList beside = ManagerBench::Entries(shared_memory.path());
    ASSERT_EQ(beside.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{16}\\.wipe$")).match(beside[0]).hasMatch())
        << beside[0].toStdString();
    // While the file waits elsewhere, the wipe folder holds only the record, and not a copy of the
    // file.
    EXPECT_EQ(ManagerBench::Entries(b.Wipe()), QStringList{vc::shell::WipeFoldersElsewhere::kRecordName})
        << "the folder is named for the next start";

    wiper.Open();
    ASSERT_TRUE(b.Flush());
    EXPECT_TRUE(ManagerBench::Entries(shared_memory.path()).isEmpty());
    const std::vector<RecordingWiper::Wiped> wiped = wiper.wiped();
    ASSERT_EQ(wiped.size(), 1u);
    // The same path that was seen while the wiper was held, so the file was renamed once and not
    // moved again before the wipe.
    EXPECT_EQ(wiped[0].path, (shared_memory.path() + "/" + beside[0]).toStdString());
    EXPECT_EQ(wiped[0].before, QByteArray(5000, 'p'));
    EXPECT_FALSE(wiped[0].after.contains(QByteArray(64, 'p'))) << "overwritten where it lay";
    b.manager.Stop();
    b.manager.SetWiper(nullptr);
}

// Goes through the refusals one after the other with a single file, which must still have its
// content at the end: no start, a wipe folder that cannot be made, and paths that cannot be moved.
TEST(SecureDeleteManager, NothingIsTakenWithoutASessionOrAWipeFolder)
{
    ManagerBench b;
    const QString file = b.Docs() + "kept.doc";
    b.Write(file, "clear");
    const LogCapture log;
    EXPECT_FALSE(b.manager.EnqueueFile(file)) << "not started";
    EXPECT_TRUE(log.contains("SecureDeleteManager::EnqueueFile: no session's queue runs"));

    // A regular file has the name the folder needs, so creating the folder fails whatever rights
    // the user has.
    b.Write(b.dir.path() + "/blocked", "a file where the wipe folder must go");
    b.manager.Start(b.dir.path() + "/blocked/", 1, 1);
    EXPECT_FALSE(b.manager.EnqueueFile(file));
    EXPECT_TRUE(log.contains_prefix("SecureDeleteManager::EnqueueFile: cannot make the wipe folder"));
    b.manager.Start(b.Wipe(), 1, 1);
    // A folder, a name that does not exist, and a name of 261 characters, above the 255 a folder
    // entry may have. Each is refused although the queue is now running.
    for (const QString& odd :
         {b.Docs(), b.Docs() + "missing.doc", b.Docs() + QString(261, QLatin1Char('n'))}) {
        SCOPED_TRACE(odd.toStdString());
        EXPECT_FALSE(b.manager.EnqueueFile(odd));
    }
    EXPECT_TRUE(log.contains_prefix("SecureDeleteManager::EnqueueFile: MoveFile failed ("));
    EXPECT_EQ(ManagerBench::Read(file), "clear");
}

// A tree may go only if it holds nothing but folders, at any depth. A file two levels down or a
// link is enough to keep it.
TEST(SecureDeleteManager, RemoveDirectoryTakesOnlyTreesOfFolders)
{
    ManagerBench b;
    const QString base = b.dir.path() + "/trees/";
    QDir().mkpath(base + "empty/a/b");
    QDir().mkpath(base + "full/a");
    b.Write(base + "full/a/file", "x");
    QDir().mkpath(base + "linked");
    // Points to a folder that exists, so code that follows links would take it for a subfolder and
    // go into it.
    ASSERT_EQ(symlink("/tmp", (base + "linked/l").toStdString().c_str()), 0);
    const struct
    {
        const char* folder;
        bool removed;
    } cases[] = {{"empty/", true}, {"full", false}, {"linked", false}, {"missing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(b.manager.SecureRemoveDirectory(base + c.folder), c.removed);
        // What was not removed must still be there, except for the folder that did not exist:
        // "full" gives true, "empty/" and "missing" give false.
        EXPECT_EQ(QFileInfo::exists(base + c.folder), !c.removed && std::string(c.folder) != "missing");
    }
    EXPECT_TRUE(QFile::exists(base + "full/a/file"));
    EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"full", "linked"}));
}

// The dangling link separates the two questions: it exists as an entry, because the link itself is
// looked at, yet it is not free, as there is no file behind it.
TEST(LocalFileProbe, ExistsSeesLinksAndFreeMeansNobodyHoldsIt)
{
    ManagerBench b;
    const QString docs = b.Docs();
    b.Write(docs + "file", "x");
    ASSERT_EQ(symlink("nowhere", (docs + "dangling").toStdString().c_str()), 0);
    const vc::shell::LocalFileProbe probe;
    EXPECT_TRUE(probe.Exists(docs + "dangling"));
    EXPECT_FALSE(probe.Exists(docs + "nowhere"));
    EXPECT_TRUE(probe.IsFileFree(docs + "file"));
    EXPECT_FALSE(probe.IsFileFree(docs + "dangling"));
    EXPECT_TRUE(probe.CanSecureDeleteIfCompressed(docs + "file"));
}

} // namespace vc::test::secure_delete_manager_test
