/*
 * Runs the dialog that rebuilds versions into files, with a scripted engine in place of the real
 * one and a delay timer moved by hand. A typical test fills the lists of outputs, sets the
 * engine's reconstruct script, makes the dialog and calls DoModal, which returns after the worker
 * has ended. The script runs on the worker thread, so it shares atomics with the window's side, or
 * plain data that is read only after DoModal. Whatever has to happen while the dialog runs, such
 * as time passing, a cancel or a kill, is queued before that call.
 */
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/utilities/vellumcrest_file_checksum.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "support/shell/shell_harness.h"
#include "support/temp_dir.h"
#include "support/ui/manual_delay_timer.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/versions/reconstruction_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace vc::test {
namespace {

// The code under which the scripted engine sends its progress; reports that carry it move the step
// text and both bars.
constexpr std::int32_t kReconstructionCode = 0x20;
const QString kTitle = QStringLiteral("Vellumcrest - Building Version");

// Polls every 2 ms for up to 5000 rounds, so it gives up after ten seconds or a little more
// instead of hanging the test. It blocks the calling thread without running its event loop. The
// last load also catches a flag set during the final sleep.
bool WaitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 5000 && !flag.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return flag.load();
}

// The same size and seed give the same bytes, so a test can compute the expected file again
// instead of keeping it. A shorter result is the beginning of a longer one with the same seed.
std::vector<std::uint8_t> Content(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    // The unsigned arithmetic wraps around by design, and the 1 keeps the state from starting at
    // zero for seed 0.
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after very short
        // periods.
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

// Feeds every output as the engine does: metadata first, chunks, the end.
bool WriteAll(OutputStreamArray& outputs, const std::vector<std::uint8_t>& data,
              const std::vector<std::uint8_t>& metadata = {})
{
    // With 64 KiB chunks, 1000 bytes go out as one chunk that is also the last, and 1536 * 1024 +
    // 100 bytes as 24 full chunks and one of 100.
    constexpr std::size_t kChunk = 64 * 1024;
    // One output gets everything before the next one starts. The first refusal ends it all, and
    // the false becomes the script's answer to the dialog.
    for (const auto& output : outputs) {
        if (!metadata.empty())
            output->SetMetadata(vc::platform::SecureBytes(metadata.data(), metadata.size()));
        // Empty data appends nothing at all, so such an output gets only its end.
        for (std::size_t at = 0; at < data.size(); at += kChunk) {
            const std::size_t size = std::min(kChunk, data.size() - at);
            if (!output->AppendData(data.data() + at, static_cast<std::uint32_t>(size),
                                    at + size == data.size()))
                return false;
        }
        if (!output->SetEndOfData())
            return false;
    }
    return true;
}

// A missing file reads as empty, just like an empty one; tests that need to know the difference
// ask the file system.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds the lists that describe the outputs and the services for the dialog. Entries with the same
// index in object_ids, versions and paths belong together, and names has to be empty or of the
// same length, since the dialog treats unequal counts as fatal.
class ReconstructionDialogTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a shell
    // that is not online.
    void SetUp() override { ASSERT_TRUE(shell.StartOnline()); }

    // Outputs 1..count of object 70 + i, version i + 1, in the temp folder.
    void Outputs(std::size_t count)
    {
        // Outputs(2) gives object 70 with version 1 into out0.bin and object 71 with version 2
        // into out1.bin. The files are not created here, so one that exists later was made by the
        // run.
        for (std::size_t i = 0; i < count; ++i) {
            object_ids.push_back(static_cast<std::int64_t>(70 + i));
            versions.push_back(static_cast<std::uint32_t>(i + 1));
            paths.push_back((folder / ("out" + std::to_string(i) + ".bin")).string());
        }
    }

    // Empty names are passed as a null pointer, which makes the dialog name its items after the
    // paths. The worker services are set before the dialog is returned, so that every run uses the
    // manual delay.
    std::unique_ptr<CReconstructionDialog> MakeDialog(bool raw = false, bool checksums = false)
    {
        auto dialog = std::make_unique<CReconstructionDialog>(shell.engine, object_ids, versions, paths,
                                                              names.empty() ? nullptr : &names, raw,
                                                              checksums, false, nullptr);
        dialog->SetWorkerServices(shell.waits, delay);
        return dialog;
    }

    // The zero timer fires when an event loop runs, which is first the one inside DoModal. The
    // delay therefore passes while the dialog is at work and not before it has started.
    void PassTheFirstSecondOnceRunning()
    {
        QTimer::singleShot(0, [this] { delay.Advance(kWorkerDialogShowDelayMilliseconds); });
    }

    // Stays first: the popup registry and the delay timer below refer to parts of the shell, and
    // members are destroyed in reverse order.
    ShellHarness shell;
    ScopedPopupRegistry installed{shell.frame.popups};
    ManualDelayTimer delay{shell.clock};
    TempDir folder;
    std::vector<std::int64_t> object_ids;
    std::vector<std::uint32_t> versions;
    std::vector<std::string> paths;
    std::vector<std::string> names;
};

// With nothing to rebuild the result is a success, and neither the engine nor the window is
// needed.
TEST_F(ReconstructionDialogTest, NoOutputsEndsAtOnceWithOkUnseen)
{
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    EXPECT_TRUE(dialog->success());
    EXPECT_TRUE(dialog->work_done());
    EXPECT_FALSE(dialog->was_shown());
    EXPECT_FALSE(shell.engine.Called("reconstruct_version"));
}

TEST_F(ReconstructionDialogTest, RebuildsEveryOutputIntoItsFileWithinTheFirstSecondUnseen)
{
    Outputs(2);
    // Filled on the worker thread and read after DoModal, when the worker has ended, so it needs
    // no lock.
    std::vector<std::pair<std::int64_t, std::uint32_t>> asked;
    shell.engine.script.reconstruct = [&](std::int64_t object_id, std::uint32_t version, bool full,
                                          OutputStreamArray& outputs, vellumcrest_notification_callback,
                                          std::uintptr_t, const std::atomic<bool>* cancel, bool&) {
        EXPECT_FALSE(full);
        EXPECT_NE(cancel, nullptr);
        // A dialog without checksums hands the engine the file alone; the checksum test sees two
        // outputs.
        EXPECT_EQ(outputs.size(), 1u);
        asked.emplace_back(object_id, version);
        // The size depends on the version, 1000 and 2000 bytes, so swapped files would show.
        return WriteAll(outputs, Content(1000 * version, static_cast<std::uint8_t>(version)));
    };
    // 900 ms pass while it works: still unseen.
    QTimer::singleShot(0, [this] { delay.Advance(900); });
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    EXPECT_FALSE(dialog->was_shown());
    EXPECT_TRUE(dialog->success());
    const std::vector<std::pair<std::int64_t, std::uint32_t>> expected{{70, 1}, {71, 2}};
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(FileBytes(paths[0]), Content(1000, 1));
    EXPECT_EQ(FileBytes(paths[1]), Content(2000, 2));
    EXPECT_FALSE(dialog->not_downloaded(0));
    EXPECT_FALSE(dialog->not_downloaded(1));
}

// The second of three outputs is not there yet. The first file stays, the third is never tried,
// and the result is still OK: the caller has to look at success and the flags to learn what
// happened.
TEST_F(ReconstructionDialogTest, AnOutputNotDownloadedEndsTheRunWithItsFlagSet)
{
    Outputs(3);
    names = {"Reports\\Q1.doc", "Plans\\2024\\Budget.xls\\\\", "x"};
    shell.engine.script.reconstruct = [&](std::int64_t object_id, std::uint32_t version, bool,
                                          OutputStreamArray& outputs, vellumcrest_notification_callback,
                                          std::uintptr_t, const std::atomic<bool>*, bool& download_needed) {
        // Object 71 is the second output. The flag tells a version that needs a download from any
        // other failure, as both answer false.
        if (object_id == 71) {
            download_needed = true;
            return false;
        }
        return WriteAll(outputs, Content(100, static_cast<std::uint8_t>(version)));
    };
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    EXPECT_FALSE(dialog->success());
    EXPECT_FALSE(dialog->not_downloaded(0));
    EXPECT_TRUE(dialog->not_downloaded(1));
    EXPECT_FALSE(dialog->not_downloaded(2));
    EXPECT_EQ(FileBytes(paths[0]), Content(100, 1));
    EXPECT_FALSE(std::filesystem::exists(paths[1]));
    EXPECT_FALSE(std::filesystem::exists(paths[2]));
    // The item line names the second output by its display name's last part.
    EXPECT_EQ(dialog->ItemText().text(), QStringLiteral("Building version 2 of Budget.xls...\n"));
    EXPECT_EQ(dialog->FileText().text(), QStringLiteral("File 2 of 3:"));
    // The script sent no progress, so this is the text the dialog starts with: for version 2 it
    // counts from 1 up to 2.
    EXPECT_EQ(dialog->StepText().text(), QStringLiteral("Reconstructing version 1 of 2..."));
}

// Both kinds of slash separate, whichever comes last. Separators at the end are dropped first, so
// "Folder\Report.doc\" still gives "Report.doc", and a name made of nothing else gives an empty
// one.
TEST_F(ReconstructionDialogTest, ItemNamesAreTheLastPartOfTheNameOrPath)
{
    const struct
    {
        const char* name;
        const char* shown;
    } cases[] = {
        {"Report.doc", "Report.doc"},
        {"Folder\\Sub\\Report.doc", "Report.doc"},
        {"/tmp/work/out.bin", "out.bin"},
        {"Mixed/Folder\\Name.txt", "Name.txt"},
        // Other users' names may end with a separator: dropped, not fatal.
        {"Folder\\Report.doc\\", "Report.doc"},
        {"Report\\\\/", "Report"},
        {"\\", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CReconstructionDialog::ItemName(c.name), c.shown) << c.name;
}

TEST_F(ReconstructionDialogTest, ItemLineShowsThePathsFileNameWithoutDisplayNames)
{
    Outputs(1);
    shell.engine.script.reconstruct =
        [&](std::int64_t, std::uint32_t, bool, OutputStreamArray& outputs, vellumcrest_notification_callback,
            std::uintptr_t, const std::atomic<bool>*, bool&) { return WriteAll(outputs, Content(10, 1)); };
    // Without names the item line falls back to the path, of which only out0.bin is shown and not
    // the temporary folder.
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    EXPECT_EQ(dialog->ItemText().text(), QStringLiteral("Building version 1 of out0.bin...\n"));
}

// Two flags hold worker and window in step: reported says that the progress is out, and release
// keeps the engine busy until the window has been checked.
TEST_F(ReconstructionDialogTest, ShowsAfterTheFirstSecondWithTheEnginesProgress)
{
    Outputs(1);
    std::atomic<bool> release{false};
    std::atomic<bool> reported{false};
    shell.engine.script.reconstruct = [&](std::int64_t, std::uint32_t, bool, OutputStreamArray& outputs,
                                          vellumcrest_notification_callback progress, std::uintptr_t data,
                                          const std::atomic<bool>*, bool&) {
        // The step sits in the low 16 bits and the number of steps in the high ones: 2 | (3 << 16)
        // is 196610, read as step 2 of 3. The last argument is the per mille of that step.
        progress(kReconstructionCode, data, 2 | (3 << 16), 250);
        progress(kReconstructionCode, data, 2 | (3 << 16), 500);
        reported = true;
        // If a failed ASSERT leaves the window's checks before release is set, the wait runs out
        // and the worker still ends.
        return WaitFor(release) && WriteAll(outputs, Content(10, 1));
    };
    shell.modal.Expect(kTitle).Run([&](QWidget* window) {
        // Blocks the window's thread, which works only because the progress calls do not wait for
        // that thread.
        EXPECT_TRUE(WaitFor(reported));
        auto* step = qobject_cast<QLabel*>(FindControl(window, kIdReconstructionStepText));
        ASSERT_NE(step, nullptr);
        // The progress is posted from the worker; one pass of the event loop
        // need not deliver it on a busy machine.
        const QString expected_step = QStringLiteral("Reconstructing version 2 of 3...");
        // qWaitFor runs the event loop while it waits, and without that the posted reports would
        // never arrive.
        EXPECT_TRUE(QTest::qWaitFor([&] { return step->text() == expected_step; }, 10000))
            << step->text().toStdString();
        auto* steps = qobject_cast<QProgressBar*>(FindControl(window, kIdReconstructionStepProgress));
        auto* per_mille = qobject_cast<QProgressBar*>(FindControl(window, kIdReconstructionPerMilleProgress));
        ASSERT_NE(steps, nullptr);
        ASSERT_NE(per_mille, nullptr);
        EXPECT_EQ(steps->maximum(), 3);
        EXPECT_EQ(steps->value(), 2);
        EXPECT_EQ(per_mille->maximum(), 1000);
        // The second report is a posted event of its own.
        EXPECT_TRUE(QTest::qWaitFor([&] { return per_mille->value() == 500; }, 10000)) << per_mille->value();
        // Enter does not end the work.
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_TRUE(window->isVisible());
        // Set last, since the work may finish and close the window as soon as the worker goes on.
        release = true;
    });
    auto dialog = MakeDialog();
    QTimer::singleShot(0, [this] { delay.Advance(kWorkerDialogShowDelayMilliseconds); });
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    EXPECT_TRUE(dialog->was_shown());
    EXPECT_TRUE(dialog->success());
}

// A cancel is a request: the engine notices it through the flag, and the dialog answers only when
// the worker is done. The second output must not be started.
TEST_F(ReconstructionDialogTest, CancelDuringTheFirstOutputAnswersCancelAfterTheWorkerEnded)
{
    Outputs(2);
    std::atomic<bool> entered{false};
    std::atomic<bool> worker_ended{false};
    shell.engine.script.reconstruct = [&](std::int64_t, std::uint32_t, bool, OutputStreamArray&,
                                          vellumcrest_notification_callback, std::uintptr_t,
                                          const std::atomic<bool>* cancel, bool&) {
        entered = true;
        // Plays an engine that stops when cancelled. Should no cancel come, the wait runs out and
        // the call reports success, which the checks on the result would catch.
        const bool cancelled = cancel != nullptr && WaitFor(*cancel);
        // Widens the gap between cancel and end, so that a DoModal returning too early would find
        // worker_ended still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        worker_ended = true;
        return !cancelled;
    };
    // The cancel must come while the first output is being rebuilt.
    shell.modal.Expect(kTitle).Run([&](QWidget*) { EXPECT_TRUE(WaitFor(entered)); }).Press("Cancel");
    auto dialog = MakeDialog();
    PassTheFirstSecondOnceRunning();
    EXPECT_EQ(dialog->DoModal(), kIdCancel);
    EXPECT_TRUE(worker_ended.load());
    EXPECT_TRUE(dialog->cancel_requested());
    EXPECT_FALSE(dialog->success());
    EXPECT_EQ(shell.waits.begun, 1);
    // One call for two outputs: the cancel also ended the loop over the rest.
    EXPECT_EQ(std::count(shell.engine.calls().begin(), shell.engine.calls().end(), "reconstruct_version"), 1);
    EXPECT_FALSE(std::filesystem::exists(paths[1]));
}

// The delay is never advanced here, so the window stays hidden and the kill has to reach a dialog
// that nobody has seen. It still has to cancel the engine and wait for the worker.
TEST_F(ReconstructionDialogTest, KilledWhileHiddenAnswersMinusTwoAfterTheWorkerEnded)
{
    Outputs(1);
    std::atomic<bool> started{false};
    std::atomic<bool> worker_ended{false};
    shell.engine.script.reconstruct = [&](std::int64_t, std::uint32_t, bool, OutputStreamArray&,
                                          vellumcrest_notification_callback, std::uintptr_t,
                                          const std::atomic<bool>* cancel, bool&) {
        started = true;
        const bool cancelled = cancel != nullptr && WaitFor(*cancel);
        worker_ended = true;
        return !cancelled;
    };
    // The session ends under it while the engine works, in its first second.
    QTimer::singleShot(0, [&] {
        // Waiting for the engine first makes sure that the kill meets running work and not a
        // dialog about to start.
        EXPECT_TRUE(WaitFor(started));
        shell.frame.popups.KillAllPopups();
    });
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->DoModal(), kKilledResult);
    EXPECT_TRUE(worker_ended.load());
    EXPECT_FALSE(dialog->was_shown());
    EXPECT_FALSE(dialog->success());
    EXPECT_EQ(shell.waits.begun, 1);
}

TEST_F(ReconstructionDialogTest, ChecksumListIsThatOfTheWrittenFile)
{
    Outputs(2);
    shell.engine.script.reconstruct = [&](std::int64_t, std::uint32_t version, bool,
                                          OutputStreamArray& outputs, vellumcrest_notification_callback,
                                          std::uintptr_t, const std::atomic<bool>*, bool&) {
        // The file and the checksum are separate outputs, and WriteAll feeds both the same bytes.
        EXPECT_EQ(outputs.size(), 2u);
        // Over a MiB boundary, so that the list has a checkpoint and an end.
        return WriteAll(outputs, Content(version == 1 ? 1536 * 1024 + 100 : 3000, 3));
    };
    auto dialog = MakeDialog(false, true);
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    ASSERT_TRUE(dialog->success());
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        std::vector<std::uint32_t> from_dialog;
        dialog->GetChecksum(i, from_dialog);
        const int fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::vector<std::uint32_t> from_file;
        std::atomic<bool> cancel{false};
        bool mismatch = false;
        // Computes the list a second time from the bytes on disk, so the comparison does not rest
        // on what the dialog saw going by.
        EXPECT_TRUE(file_checksum(fd, from_file, false, nullptr, cancel, mismatch));
        ::close(fd);
        EXPECT_EQ(from_dialog, from_file);
    }
}

TEST_F(ReconstructionDialogTest, RawOutputReadsBackAsDataAndMetadataApart)
{
    Outputs(1);
    // The zero in the middle would cut the metadata short if it were ever handled as a C string.
    const std::vector<std::uint8_t> metadata{'m', 'e', 't', 'a', 0, 1, 2};
    shell.engine.script.reconstruct = [&](std::int64_t, std::uint32_t, bool full, OutputStreamArray& outputs,
                                          vellumcrest_notification_callback, std::uintptr_t,
                                          const std::atomic<bool>*, bool&) {
        // A raw dialog asks the engine for the full form; the plain run above expects false here.
        EXPECT_TRUE(full);
        return WriteAll(outputs, Content(5000, 9), metadata);
    };
    auto dialog = MakeDialog(true);
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    ASSERT_TRUE(dialog->success());

    FileConstructorInputStream in(4096, 0, 0, 0, nullptr, paths[0], vc::platform::File{}, true);
    std::vector<std::uint8_t> data;
    while (!in.IsEndOfData()) {
        ASSERT_TRUE(in.ProcessNextChunk());
        // A step can succeed without yielding data, so the chunk is used only when it is valid.
        if (in.IsChunkValid())
            data.insert(data.end(), in.GetChunk(), in.GetChunk() + in.GetChunkSize());
    }
    EXPECT_EQ(data, Content(5000, 9));
    // Read once the data has ended. Both parts come out of the same file, so equal contents show
    // that neither ran into the other.
    EXPECT_EQ(std::vector<std::uint8_t>(in.GetMetadata(), in.GetMetadata() + in.GetMetadataSize()), metadata);
}

// Covers the calls the dialog treats as program errors: lists of unequal length, and checksums
// that were not asked for or do not exist. The process has to end with a report naming the
// function.
TEST(ReconstructionDialogDeathTest, MisuseIsFatal)
{
    // This style starts the test program anew for the child instead of only forking, which matters
    // when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<std::int64_t> ids{1, 2};
    const std::vector<std::uint32_t> versions{1, 2};
    const std::vector<std::uint32_t> one_version{1};
    const std::vector<std::string> paths{"a", "b"};
    const std::vector<std::string> one_name{"a"};
    const struct
    {
        const char* name;
        std::function<void(vc::shell::EnginePort&)> misuse;
        // Matched against what the dying child writes to its error output.
        const char* function;
    } cases[] = {
        {"version count differs",
         [&](vc::shell::EnginePort& engine) {
             CReconstructionDialog dialog(engine, ids, one_version, paths, nullptr, false, false, false,
                                          nullptr);
         },
         "CReconstructionDialog::CReconstructionDialog"},
        {"display name count differs",
         [&](vc::shell::EnginePort& engine) {
             CReconstructionDialog dialog(engine, ids, versions, paths, &one_name, false, false, false,
                                          nullptr);
         },
         "CReconstructionDialog::CReconstructionDialog"},
        {"checksums of a dialog without them",
         [&](vc::shell::EnginePort& engine) {
             CReconstructionDialog dialog(engine, ids, versions, paths, nullptr, false, false, false,
                                          nullptr);
             std::vector<std::uint32_t> out;
             dialog.GetChecksum(0, out);
         },
         "CReconstructionDialog::GetChecksum"},
        {"checksum index out of range",
         [&](vc::shell::EnginePort& engine) {
             CReconstructionDialog dialog(engine, ids, versions, paths, nullptr, false, true, false, nullptr);
             std::vector<std::uint32_t> out;
             // Two outputs have the indexes 0 and 1, so 2 is the first one past the end.
             dialog.GetChecksum(2, out);
         },
         "CReconstructionDialog::GetChecksum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The block runs in the child process. Its hook sends the report to stderr, where the
        // match looks for it, and the registry and the engine are made there too, so that each
        // case starts with its own.
        EXPECT_DEATH_IF_SUPPORTED(
            {
                SetFatalReportHook([](const char* text) { std::fputs(text, stderr); });
                PopupRegistry registry;
                ScopedPopupRegistry installed(registry);
                FakeEngine engine;
                c.misuse(engine);
            },
            c.function);
    }
}

} // namespace
} // namespace vc::test
