/*
 * Tests the dialog that compares work files with their recorded checksum lists on a worker thread,
 * the checker built on it and the throttle for its progress messages. The fixture collects ids,
 * names, descriptors and lists in parallel arrays and hands them to a dialog whose worker posts
 * pass through a tap first. The tap counts blocks and can hold the worker at a chosen one, which
 * makes cancelling and killing repeatable. Time stands still unless a test advances the manual
 * timer, so the window stays unseen by default. Files have to be added before the dialog is made.
 */
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/utilities/vellumcrest_file_checksum.h"
#include "engine/storage/streams/vellumcrest_data_streams_checksum.h"
#include "support/fatal_cases.h"
#include "support/shell/shell_harness.h"
#include "support/temp_dir.h"
#include "support/ui/manual_delay_timer.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/checksum/checksum_dialog.h"
#include "ui/documents/checksum/dialog_work_file_checker.h"
#include "ui/documents/checksum/progress_throttle.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace vc::test {
namespace checksum_dialog_test {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;
const QString kDialogTitle = QStringLiteral("Vellumcrest - Detecting Changes");

// Polls for at least 5000 times 2 ms, about ten seconds, so a worker that hangs fails the test
// instead of blocking it. The last load also catches a flag set during the final sleep.
bool WaitForFlag(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 5000 && !flag.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return flag.load();
}

// The same size and seed give the same bytes on every run, so a test can build the content again
// instead of keeping it.
std::vector<std::uint8_t> Bytes(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = seed * 2654435761u + 7;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23 of the state, because the low bits of such a generator repeat after
        // very short periods. The unsigned arithmetic wraps by definition.
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

// The list a written version records, fed in the engine's 64 KiB chunks.
std::vector<std::uint32_t> RecordedList(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint32_t> list;
    ChecksumOutputStream recorder(&list);
    constexpr std::size_t kChunk = 64 * kKiB;
    // Only the last piece is flagged as final. 300 KiB, for example, go in as four chunks of 64
    // KiB and one of 44 KiB, and the flag is set on the fifth.
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        const std::size_t size = std::min(kChunk, bytes.size() - at);
        recorder.AppendData(bytes.data() + at, static_cast<std::uint32_t>(size), at + size == bytes.size());
    }
    // Also what completes the list for empty content, where the loop above does not run at all.
    recorder.SetEndOfData();
    return list;
}

// What the worker posts, in order, as it posts it; optionally holds the
// worker inside the post of one block until the dialog's cancel is set.
class TappedChecksumDialog : public CChecksumDialog
{
public:
    using CChecksumDialog::CChecksumDialog;

    struct Tap : MessageTarget
    {
        explicit Tap(TappedChecksumDialog& dialog) : dialog(dialog) {}
        bool post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t second) override
        {
            {
                // The worker writes the counts on its own thread. The lock covers just this
                // bookkeeping and is released before the hold below, which may last a while.
                const std::lock_guard<std::mutex> guard(mutex);
                // An item message names the file that the following blocks belong to. A progress
                // value of -1 is no block and is left out of the count.
                if (message == kChecksumItemMessage)
                    current_file = static_cast<std::intptr_t>(first);
                else if (static_cast<std::intptr_t>(first) != -1)
                    ++blocks_per_file[current_file];
            }
            // The hold comes before the message is passed on, so the dialog has not yet heard of
            // the block at which its worker is stopped.
            if (message == kChecksumProgressMessage && hold_at_block >= 0 &&
                static_cast<std::intptr_t>(first) == hold_at_block) {
                held = true;
                while (!dialog.cancel_requested())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // Still inside the worker: the dialog must wait for this.
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                // Set only after the extra sleep. A test that finds it true once DoModal has
                // returned knows that the dialog waited for its worker.
                left_hold = true;
            }
            // Everything is passed on unchanged, so the dialog behaves as it would without the
            // tap.
            return dialog.message_target()->post_message(message, first, second);
        }
        TappedChecksumDialog& dialog;
        std::mutex mutex;
        std::intptr_t current_file = -1;
        // Read by the tests without the lock, which is fine only after DoModal has returned and
        // the worker is done.
        std::map<std::intptr_t, int> blocks_per_file;
        // -1 switches the hold off. The number is compared for every file, so a test has to make
        // sure that only the intended file has that many blocks.
        std::intptr_t hold_at_block = -1;
        std::atomic<bool> held{false};
        std::atomic<bool> left_hold{false};
    };

    Tap tap{*this};

protected:
    // Puts the tap between the worker and the dialog's own message target.
    MessageTarget& WorkerTarget() override { return tap; }
};

class ChecksumDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(shell.StartOnline()); }
    ~ChecksumDialogTest() override
    {
        // The descriptors belong to the fixture. The dialog leaves them open, which lets tests
        // look at the read positions after a run.
        for (const int fd : fds)
            ::close(fd);
    }

    // A work file of object 100 + index with the content, and its list.
    void AddFile(const std::vector<std::uint8_t>& content, std::vector<std::uint32_t> list)
    {
        const std::string path = (folder / ("work" + std::to_string(fds.size()) + ".doc")).string();
        // The temporary stream is flushed and closed at the end of this statement, so the content
        // is in the file before it is opened for reading below.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        // The number of descriptors serves as the index of the new file, so the id and the path
        // must be formed before the descriptor is added.
        ids.push_back(static_cast<std::int64_t>(100 + fds.size()));
        names.push_back(path);
        fds.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        // Each list has its own allocation, so the plain pointers handed to the dialog stay valid
        // while the outer vector grows.
        lists.push_back(std::make_unique<std::vector<std::uint32_t>>(std::move(list)));
        list_pointers.push_back(lists.back().get());
    }
    void AddUnreadable()
    {
        // A pipe has no position to seek to and no content once its write end is closed, which
        // makes it a descriptor that opens fine but cannot be examined like a file.
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[1]);
        ids.push_back(static_cast<std::int64_t>(100 + fds.size()));
        names.push_back("/pipe");
        fds.push_back(ends[0]);
        // The list must not be empty: a file with an empty list counts as changed without being
        // read, and the failure would not come up.
        lists.push_back(std::make_unique<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 0, 1}));
        list_pointers.push_back(lists.back().get());
    }

    // With compare off the dialog fills the lists instead of checking against them. The worker
    // services are set before DoModal so that the show delay follows the manual timer.
    std::unique_ptr<TappedChecksumDialog> MakeDialog(bool compare = true, bool delta = false)
    {
        auto dialog = std::make_unique<TappedChecksumDialog>(shell.engine, ids, names, fds, list_pointers,
                                                             compare, delta, nullptr);
        dialog->SetWorkerServices(shell.waits, delay);
        return dialog;
    }

    ShellHarness shell;
    // Declared after the shell whose registry it installs, and so taken down before the shell is
    // destroyed.
    ScopedPopupRegistry installed{shell.frame.popups};
    ManualDelayTimer delay{shell.clock};
    TempDir folder;
    std::vector<std::int64_t> ids;
    std::vector<std::string> names;
    std::vector<int> fds;
    std::vector<std::unique_ptr<std::vector<std::uint32_t>>> lists;
    std::vector<std::vector<std::uint32_t>*> list_pointers;
};

// Runs 28 files through one dialog: three variants of the empty file and five of each other size.
// Besides the result it checks how much was read, since some changes must be found without reading
// any content.
TEST_F(ChecksumDialogTest, RecordedListsMatchOnlyTheContentTheyWereRecordedFor)
{
    struct Case
    {
        std::size_t size;
        const char* variant;
        bool changed;
        bool reads_blocks;
    };
    std::vector<Case> cases;
    // The sizes lie on and just past multiples of 256 KiB and 1 MiB, where a mistake in splitting
    // the content would show.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, 256 * kKiB, kMiB, kMiB + 256 * kKiB, kMiB + 256 * kKiB + 1}) {
        cases.push_back({size, "unchanged", false, size != 0});
        // Flipping needs at least one byte. With a size of 1 the first and last byte are the same,
        // but the two variants flip different bits of it.
        if (size != 0) {
            cases.push_back({size, "first byte flipped", true, true});
            cases.push_back({size, "last byte flipped", true, true});
        }
        // The length alone gives this away, so no block is read.
        cases.push_back({size, "one byte longer", true, false});
        // Holds for size 0 too. The same empty file is unchanged with its recorded list and
        // changed with an emptied one, so the list recorded for empty content has entries.
        cases.push_back({size, "emptied list", true, false});
    }
    for (const Case& c : cases) {
        const auto original = Bytes(c.size, static_cast<std::uint8_t>(c.size));
        auto content = original;
        // Recorded from the original before the content is altered, so each list describes what
        // the file used to be.
        auto list = RecordedList(original);
        const std::string variant = c.variant;
        if (variant == "first byte flipped")
            content.front() ^= 0x01;
        else if (variant == "last byte flipped")
            content.back() ^= 0x80;
        else if (variant == "one byte longer")
            content.push_back(0);
        else if (variant == "emptied list")
            list.clear();
        AddFile(content, list);
    }
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    ASSERT_TRUE(dialog->completed());
    EXPECT_FALSE(dialog->was_shown());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::to_string(cases[i].size) + " " + cases[i].variant);
        EXPECT_EQ(dialog->GetChanged(i), cases[i].changed);
        const int blocks = dialog->tap.blocks_per_file[static_cast<std::intptr_t>(i)];
        // The dialog reads through the fixture's descriptor, so the position shows how far it got.
        const off_t position = ::lseek(fds[i], 0, SEEK_CUR);
        if (!cases[i].reads_blocks) {
            // Found changed (or not) without a block read.
            EXPECT_EQ(blocks, 0);
            EXPECT_EQ(position, 0);
        } else if (!cases[i].changed) {
            // Read to the end, then back at the start.
            EXPECT_EQ(blocks,
                      static_cast<int>((cases[i].size + kChecksumChunkSize - 1) / kChecksumChunkSize));
            EXPECT_EQ(position, 0);
        } else {
            // The descriptor of a file found changed is not put back to the start.
            EXPECT_GT(position, 0);
        }
    }
    EXPECT_FALSE(shell.engine.Called("test_delta"));
}

// The other direction: the lists start empty and the dialog has to produce exactly what the
// recording stream produces, also for the empty file.
TEST_F(ChecksumDialogTest, ComputingFillsEmptyListsAsTheWriterRecordsThem)
{
    const std::size_t sizes[] = {0, 256 * kKiB, kMiB + 256 * kKiB};
    for (const std::size_t size : sizes)
        AddFile(Bytes(size, 3), {});
    auto dialog = MakeDialog(false);
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    EXPECT_TRUE(dialog->completed());
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        EXPECT_EQ(*lists[i], RecordedList(Bytes(sizes[i], 3))) << sizes[i];
}

// Of four files the second is edited and the fourth has no recorded list. Only these two count as
// changed, and only they may reach the delta test.
TEST_F(ChecksumDialogTest, OnlyChangedFilesReachTheDeltaTest)
{
    const auto content = Bytes(300 * kKiB, 1);
    AddFile(content, RecordedList(content));
    auto edited = content;
    edited[1000] ^= 1;
    AddFile(edited, RecordedList(content));
    AddFile(content, RecordedList(content));
    // The content is the same as in the first file, but without a recorded list there is nothing
    // to compare with, so it counts as changed.
    AddFile(content, {});
    std::vector<std::int64_t> asked;
    shell.engine.script.test_delta = [&](std::int64_t id, int fd, bool& worthwhile) {
        EXPECT_EQ(fd, fds[static_cast<std::size_t>(id - 100)]);
        asked.push_back(id);
        // The return value says that the test itself worked; the verdict goes into the reference.
        // Id 103 is therefore tested successfully and still no candidate.
        worthwhile = id == 101;
        return true;
    };
    auto dialog = MakeDialog(true, true);
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    ASSERT_TRUE(dialog->completed());
    EXPECT_EQ(asked, (std::vector<std::int64_t>{101, 103}));
    const bool changed[] = {false, true, false, true};
    const bool candidate[] = {false, true, false, false};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog->GetChanged(i), changed[i]) << i;
        EXPECT_EQ(dialog->GetDeltaCandidate(i), candidate[i]) << i;
    }
}

// A failure at the second file has to stop the run. The result is still OK, so callers must ask
// completed() before they trust the flags.
TEST_F(ChecksumDialogTest, AFailingFileOrDeltaTestEndsTheRunIncomplete)
{
    const auto content = Bytes(5000, 2);
    struct Case
    {
        const char* what;
        bool second_unreadable;
        bool delta_fails;
    };
    const Case cases[] = {
        {"the second file cannot be read", true, false},
        {"the delta test of the second fails", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first file matches its list, so it causes no delta test. The single call expected in
        // the second row comes from the second file.
        AddFile(content, RecordedList(content));
        if (c.second_unreadable)
            AddUnreadable();
        else
            AddFile(Bytes(5000, 9), RecordedList(content));
        AddFile(Bytes(5000, 9), RecordedList(content));
        shell.engine.script.test_delta = [&](std::int64_t, int, bool&) { return !c.delta_fails; };
        shell.engine.ClearCalls();
        auto dialog = MakeDialog(true, true);
        EXPECT_EQ(dialog->DoModal(), kIdOk);
        EXPECT_FALSE(dialog->completed());
        EXPECT_TRUE(dialog->finished());
        EXPECT_FALSE(dialog->cancel_requested());
        // The third file was never examined.
        EXPECT_EQ(dialog->FileCounter().text(), QStringLiteral("File 2 of 3:"));
        // The third file does differ from its list. The flag is false only because the run ended
        // before reaching it.
        EXPECT_FALSE(dialog->GetChanged(2));
        EXPECT_EQ(std::count(shell.engine.calls().begin(), shell.engine.calls().end(), "test_delta"),
                  c.delta_fails ? 1 : 0);
        // The dialog goes first, before the descriptors and lists it was given are closed and
        // freed.
        dialog.reset();
        for (const int fd : fds)
            ::close(fd);
        // Clearing keeps the destructor from closing the descriptors twice and lets the ids of the
        // next row start at 100 again.
        fds.clear();
        ids.clear();
        names.clear();
        lists.clear();
        list_pointers.clear();
    }
}

// Holds the worker inside block 3 of the second file, looks at the visible window and then
// cancels. The read position afterwards shows that no further block was started.
TEST_F(ChecksumDialogTest, ShowsAfterTheFirstSecondAndCancelEndsWithinOneBlock)
{
    // Its bytes do not matter here; a fill is quick to make.
    const std::vector<std::uint8_t> content(64 * kMiB, 0x5a);
    // Short enough for a single block, so the hold at block 3 can only happen in the large second
    // file.
    AddFile(Bytes(100, 1), RecordedList(Bytes(100, 1)));
    AddFile(content, RecordedList(content));
    std::unique_ptr<TappedChecksumDialog> dialog = MakeDialog();
    dialog->tap.hold_at_block = 3;
    shell.modal.Expect(kDialogTitle)
        .Run([&](QWidget* window) {
            EXPECT_TRUE(WaitForFlag(dialog->tap.held));
            auto* item = qobject_cast<QLabel*>(FindControl(window, kIdChecksumItemText));
            auto* counter = qobject_cast<QLabel*>(FindControl(window, kIdChecksumFileCounter));
            auto* bar = qobject_cast<QProgressBar*>(FindControl(window, kIdChecksumProgress));
            ASSERT_NE(item, nullptr);
            ASSERT_NE(counter, nullptr);
            ASSERT_NE(bar, nullptr);
            // The message for block 3 is still stuck in the tap, so 2 is the last value that can
            // reach the bar.
            EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 2; }, 10000)) << bar->value();
            // 64 MiB in 256 steps makes 256 KiB for each step.
            EXPECT_EQ(bar->maximum(), 256);
            EXPECT_EQ(item->text(), QStringLiteral("Examining work1.doc...\n"));
            EXPECT_EQ(counter->text(), QStringLiteral("File 2 of 2:"));
            // Enter does not end the check.
            QTest::keyClick(window, Qt::Key_Return);
            EXPECT_TRUE(window->isVisible());
        })
        .Press("Cancel");
    // Fires once the event loop of DoModal runs and moves the manual clock to the show delay;
    // without it the window would not appear.
    QTimer::singleShot(0, [this] { delay.Advance(kWorkerDialogShowDelayMilliseconds); });
    EXPECT_EQ(dialog->DoModal(), kIdCancel);
    EXPECT_TRUE(dialog->was_shown());
    EXPECT_TRUE(dialog->tap.left_hold.load());
    EXPECT_TRUE(dialog->cancel_requested());
    EXPECT_FALSE(dialog->completed());
    EXPECT_EQ(shell.waits.begun, 1);
    // Cancel came in the post after block 3: nothing past it was read.
    EXPECT_EQ(::lseek(fds[1], 0, SEEK_CUR), static_cast<off_t>(4 * kChecksumChunkSize));
}

// Closing all popups must not let DoModal return while the worker still uses the descriptor and
// the list. The hold makes sure that the worker is in the middle of the file at that moment.
TEST_F(ChecksumDialogTest, KilledItAnswersMinusTwoOnlyAfterTheWorkerLeftTheFile)
{
    const auto content = Bytes(2 * kMiB, 5);
    AddFile(content, RecordedList(content));
    std::unique_ptr<TappedChecksumDialog> dialog = MakeDialog();
    dialog->tap.hold_at_block = 1;
    // The session ends under it in its first second, while it reads.
    QTimer::singleShot(0, [&] {
        // Blocks the dialog's thread until the worker sits in its hold, so the kill cannot come
        // before the reading has begun.
        EXPECT_TRUE(WaitForFlag(dialog->tap.held));
        shell.frame.popups.KillAllPopups();
    });
    EXPECT_EQ(dialog->DoModal(), kKilledResult);
    EXPECT_TRUE(dialog->tap.left_hold.load());
    EXPECT_FALSE(dialog->was_shown());
    EXPECT_FALSE(dialog->completed());
}

// Without files the run counts as completed, not as failed or cancelled, even with both checks
// requested.
TEST_F(ChecksumDialogTest, NoFilesEndsAtOnceUnseen)
{
    auto dialog = MakeDialog(true, true);
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    EXPECT_TRUE(dialog->completed());
    EXPECT_FALSE(dialog->was_shown());
}

TEST_F(ChecksumDialogTest, AsTheDocumentStatesCheckerItReportsTheFlagsAndLeavesTheListsAlone)
{
    const auto content = Bytes(2 * kMiB + 5, 4);
    AddFile(content, RecordedList(content));
    auto edited = content;
    edited.back() ^= 1;
    AddFile(edited, RecordedList(content));
    std::vector<vc::documents::WorkFileToCheck> files;
    for (std::size_t i = 0; i < fds.size(); ++i)
        files.push_back({ids[i], names[i], fds[i], *lists[i]});
    // The assignment sets the verdict and also gives the return value, so each test succeeds and
    // finds a delta worthwhile.
    shell.engine.script.test_delta = [](std::int64_t, int, bool& worthwhile) { return worthwhile = true; };
    DialogWorkFileChecker checker(shell.engine, shell.waits, nullptr, &delay);
    // The second round reuses the descriptors as the first one left them, so the result must not
    // depend on where the reading stopped.
    for (const bool test_delta : {false, true}) {
        SCOPED_TRACE(test_delta);
        vc::documents::WorkFileCheckOutcome outcome;
        EXPECT_EQ(checker.CheckWorkFiles(files, test_delta, outcome), vc::documents::WorkFileChecker::kRan);
        EXPECT_TRUE(outcome.completed);
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_EQ(outcome.changed, (std::vector<bool>{false, true}));
        // Without the delta test the candidates stay empty rather than filled with false, so they
        // must not be indexed then.
        const std::vector<bool> candidates =
            test_delta ? std::vector<bool>{false, true} : std::vector<bool>{};
        EXPECT_EQ(outcome.delta_candidates, candidates);
        // The caller's recorded list has to survive the check; it still describes the version
        // before the edit.
        EXPECT_EQ(files[1].checksums, RecordedList(content));
    }
}

TEST(ChecksumProgressThrottle, PassesBlocksAtMostOncePerIntervalAndEverythingElse)
{
    struct Recorder : MessageTarget
    {
        bool post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t) override
        {
            passed.emplace_back(message, static_cast<std::intptr_t>(first));
            return true;
        }
        std::vector<std::pair<std::uint32_t, std::intptr_t>> passed;
    } recorder;
    // The throttle reads its time through the lambda, so the loop sets the clock simply by
    // changing this number.
    int now_ms = 0;
    ProgressThrottle throttle(recorder, std::chrono::milliseconds(16),
                              [&] { return ProgressThrottle::TimePoint(std::chrono::milliseconds(now_ms)); });
    const struct
    {
        int at_ms;
        std::uint32_t message;
        std::intptr_t first;
        // Block 1 comes 4 ms after block 0 and is dropped; block 2 comes exactly 16 ms after it
        // and passes. Block 0 of the next file passes at 23 although only 6 ms have gone by since
        // 17, so the interval does not carry over to a new file.
        bool passes;
    } posts[] = {
        {0, kChecksumItemMessage, 0, true},       {1, kChecksumProgressMessage, 0, true},
        {5, kChecksumProgressMessage, 1, false},  {17, kChecksumProgressMessage, 2, true},
        {20, kChecksumProgressMessage, 3, false}, {21, kChecksumProgressMessage, -1, true},
        {22, kChecksumItemMessage, 1, true},      {23, kChecksumProgressMessage, 0, true},
        {24, kChecksumItemMessage, -1, true},
    };
    std::vector<std::pair<std::uint32_t, std::intptr_t>> expected;
    for (const auto& post : posts) {
        now_ms = post.at_ms;
        // A dropped message also reports success, so the worker cannot mistake the throttling for
        // a failed post.
        EXPECT_TRUE(throttle.post_message(post.message, static_cast<std::uintptr_t>(post.first), 0));
        if (post.passes)
            expected.emplace_back(post.message, post.first);
    }
    EXPECT_EQ(recorder.passed, expected);
}

// A slash at the end is ignored and a backslash is an ordinary character. The root and the empty
// path both give an empty name.
TEST(ChecksumDialogItemName, IsThePartAfterTheLastSlash)
{
    const struct
    {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/a/work/Reports/Q1.doc", "Q1.doc"},
        {"plan.doc", "plan.doc"},
        {"/work/back\\slash.doc", "back\\slash.doc"},
        {"/work/trailing/", "trailing"},
        {"/", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CChecksumDialog::ItemName(c.path), c.shown) << c.path;
}

// Each case pairs a misuse with the function that has to report it. None of the dialogs is run, so
// the descriptor number 0 is just a filler.
TEST(ChecksumDialogMisuse, BrokenInvariantsAreFatal)
{
    const FatalCase cases[] = {
        {"arrays of different counts",
         [] {
             ShellHarness shell;
             ScopedPopupRegistry installed{shell.frame.popups};
             const std::vector<std::int64_t> ids{1, 2};
             // One name against two ids. The worker goes through the arrays side by side, so the
             // constructor has to refuse unequal lengths.
             const std::vector<std::string> names{"a"};
             const std::vector<int> fds{0, 0};
             std::vector<std::uint32_t> list;
             const std::vector<std::vector<std::uint32_t>*> lists{&list, &list};
             CChecksumDialog dialog(shell.engine, ids, names, fds, lists, true, false, nullptr);
         },
         "CChecksumDialog::CChecksumDialog"},
        {"changed flags of a dialog that computed",
         [] {
             ShellHarness shell;
             ScopedPopupRegistry installed{shell.frame.popups};
             const std::vector<std::int64_t> ids{1};
             const std::vector<std::string> names{"a"};
             const std::vector<int> fds{0};
             std::vector<std::uint32_t> list;
             const std::vector<std::vector<std::uint32_t>*> lists{&list};
             // Compare is off, so no changed flags exist. Asking for them is fatal instead of
             // answering false, which would read as unchanged.
             CChecksumDialog dialog(shell.engine, ids, names, fds, lists, false, false, nullptr);
             (void)dialog.GetChanged(0);
         },
         "CChecksumDialog::GetChanged"},
        {"delta candidates of a dialog without the delta flag",
         [] {
             ShellHarness shell;
             ScopedPopupRegistry installed{shell.frame.popups};
             const std::vector<std::int64_t> ids{1};
             const std::vector<std::string> names{"a"};
             const std::vector<int> fds{0};
             std::vector<std::uint32_t> list;
             const std::vector<std::vector<std::uint32_t>*> lists{&list};
             // Compare is on but the delta test is off, so only the changed flags may be asked
             // for.
             CChecksumDialog dialog(shell.engine, ids, names, fds, lists, true, false, nullptr);
             (void)dialog.GetDeltaCandidate(0);
         },
         "CChecksumDialog::GetDeltaCandidate"},
    };
    expect_fatal_cases(cases);
}

} // namespace checksum_dialog_test
} // namespace vc::test
