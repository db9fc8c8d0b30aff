/*
 * Runs the local state dialog against a scripted engine and checks what DoModal answers, whether
 * the window was ever shown and which engine calls were made. The script's work function takes the
 * place of reading or writing the work files; it runs on the dialog's worker thread and talks to
 * the test through captured flags. The dialog's first second is passed by hand through the delay
 * timer, so a test decides whether it ends before or after the work. Scripts, expected windows and
 * zero timers have to be set up before DoModal, which blocks until the dialog has ended.
 */
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "support/shell/shell_harness.h"
#include "support/ui/manual_delay_timer.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/shell/dialogs/local_state_dialog.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace vc::test {
namespace {

const QString kRestoreTitle = QStringLiteral("Vellumcrest - Restore Work Files");
const QString kStoreTitle = QStringLiteral("Vellumcrest - Store Work Files");
// The scripted worker reports its progress under this code, and the dialog's bar is expected to
// follow it.
constexpr std::int32_t kEngineProgressCode = 0x21;

// Blocks the engine's worker until the flag is set (bounded, so a broken
// dialog fails instead of hanging).
bool WaitFor(const std::atomic<bool>& flag)
{
    // 5000 rounds of 2 ms give the flag at least ten seconds before the wait is given up.
    for (int i = 0; i < 5000 && !flag.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Read once more, because the flag may have been set during the last sleep; false means the
    // time ran out.
    return flag.load();
}

class LocalStateDialogTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // started session.
    void SetUp() override { ASSERT_TRUE(shell.StartOnline()); }

    std::unique_ptr<CLocalStateDialog> Restore()
    {
        auto dialog =
            std::make_unique<CLocalStateDialog>(CLocalStateDialog::Template::RestoreWorkFiles, nullptr);
        dialog->SetServices(shell.prompter, shell.waits, delay);
        // The dialog gets the address of the fixture's pointer, so it must not outlive the
        // fixture; the tests keep it in a local.
        dialog->PrepareLoad(shell.engine, 3, CLocalStateDialog::LoadArguments{&loaded, nullptr});
        return dialog;
    }

    std::unique_ptr<CLocalStateDialog> Store(bool cancellable)
    {
        auto dialog =
            std::make_unique<CLocalStateDialog>(CLocalStateDialog::Template::StoreWorkFiles, nullptr);
        dialog->SetServices(shell.prompter, shell.waits, delay);
        // The state is passed by address too and has to stay alive while the worker may use it.
        dialog->PrepareStore(shell.engine, 3,
                             CLocalStateDialog::StoreArguments{&state, false, nullptr, nullptr}, cancellable);
        return dialog;
    }

    // Lets the first second pass as soon as the dialog runs its loop.
    void PassTheFirstSecondOnceRunning()
    {
        // A zero timer fires once an event loop runs. Queued before DoModal, it advances the clock
        // inside the dialog's own loop, when its delay can already be running.
        QTimer::singleShot(0, [this] { delay.Advance(kLocalStateShowDelayMilliseconds); });
    }

    ShellHarness shell;
    // Declared after the shell, and so destroyed before it, because it refers to the shell's
    // registry; the delay timer below depends on the shell's clock in the same way.
    ScopedPopupRegistry installed{shell.frame.popups};
    ManualDelayTimer delay{shell.clock};
    std::unique_ptr<vellumcrest_serialized_object> loaded;
    vellumcrest_user state;
};

TEST_F(LocalStateDialogTest, WorkDoneWithinTheFirstSecondShowsNothing)
{
    // A plain string will do: the worker writes it and the test reads it after DoModal has
    // returned.
    std::string worker_name;
    shell.engine.script.local_state_work = [&](const std::atomic<bool>*, vellumcrest_notification_callback,
                                               std::uintptr_t, std::string&) {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        worker_name = name;
        return true;
    };
    auto dialog = Restore();
    // Counted after the dialog is prepared, so that the comparison below covers just the calls
    // made from DoModal on.
    const std::size_t calls_before = shell.engine.calls().size();
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    EXPECT_TRUE(dialog->result());
    EXPECT_FALSE(dialog->was_shown());
    EXPECT_FALSE(delay.running());
    // The system keeps the first 15 characters of the name.
    EXPECT_EQ(worker_name, std::string(kLocalStateThreadName).substr(0, 15));
    // The whole list is compared, order included: the key question comes before the load, and an
    // extra call would fail the test.
    const std::vector<std::string> expected{"user_has_null_key", "get_local_persistent_state"};
    EXPECT_EQ(
        std::vector<std::string>(shell.engine.calls().begin() + static_cast<std::ptrdiff_t>(calls_before),
                                 shell.engine.calls().end()),
        expected);
    // A second passing afterwards changes nothing.
    delay.Advance(kLocalStateShowDelayMilliseconds);
    EXPECT_FALSE(dialog->was_shown());
}

TEST_F(LocalStateDialogTest, ShowsWithProgressOnceTheFirstSecondPassed)
{
    std::atomic<bool> release{false};
    shell.engine.script.local_state_work = [&](const std::atomic<bool>* cancel,
                                               vellumcrest_notification_callback progress,
                                               std::uintptr_t data, std::string&) {
        // A restore hands the engine no cancel flag, so the work cannot be asked to stop.
        EXPECT_EQ(cancel, nullptr);
        // The one report made; nothing moves the bar afterwards, so it must still stand at 400
        // once the dialog has ended.
        progress(kEngineProgressCode, data, 400, 0);
        return WaitFor(release);
    };
    shell.modal.Expect(kRestoreTitle).Run([&](QWidget* window) {
        // The restore offers no button.
        auto* cancel = qobject_cast<QPushButton*>(FindControl(window, kIdCancel));
        ASSERT_NE(cancel, nullptr);
        EXPECT_FALSE(cancel->isVisible());
        EXPECT_FALSE(cancel->isEnabled());
        // Neither does Escape stop a restore.
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible());
        // The worker returns after this, which lets the dialog end by itself once the window has
        // been looked at.
        release = true;
    });
    auto dialog = Restore();
    // While unseen the dialog is modal all the same: other windows get no keys.
    QLineEdit other;
    other.show();
    // The keys are sent from inside the dialog's loop but before the clock moves, while its window
    // is still hidden.
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(&other, "typed");
        delay.Advance(kLocalStateShowDelayMilliseconds);
    });
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    EXPECT_TRUE(other.text().isEmpty());
    // The same keys arrive now, which shows that the dialog held them back before and not some
    // fault of the line edit.
    QTest::keyClicks(&other, "typed");
    EXPECT_EQ(other.text(), "typed");
    EXPECT_TRUE(dialog->was_shown());
    EXPECT_TRUE(dialog->result());
    EXPECT_EQ(dialog->ProgressControl().maximum(), kLocalStateProgressRange);
    EXPECT_EQ(dialog->ProgressControl().value(), 400);
}

TEST_F(LocalStateDialogTest, SkipStopsTheStoreAndAnswersCancelAfterTheWorkerEnded)
{
    std::atomic<bool> worker_ended{false};
    shell.engine.script.local_state_work = [&](const std::atomic<bool>* cancel,
                                               vellumcrest_notification_callback, std::uintptr_t,
                                               std::string&) {
        EXPECT_NE(cancel, nullptr);
        const bool cancelled = cancel != nullptr && WaitFor(*cancel);
        // Widens the gap between the request and the worker's end, so a dialog that answered
        // without waiting would be caught with worker_ended still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        worker_ended = true;
        return !cancelled;
    };
    shell.modal.Expect(kStoreTitle).Press("Skip");
    auto dialog = Store(true);
    // Without this the window would stay hidden and there would be no Skip button to press.
    PassTheFirstSecondOnceRunning();
    EXPECT_EQ(dialog->DoModal(), kIdCancel);
    EXPECT_TRUE(worker_ended.load());
    EXPECT_TRUE(dialog->cancel_requested());
    EXPECT_FALSE(dialog->result());
    EXPECT_EQ(shell.waits.begun, 1);
    EXPECT_TRUE(shell.engine.Called("set_local_persistent_state"));
}

TEST_F(LocalStateDialogTest, EngineErrorsAreShownAndTheDialogStillAnswersOk)
{
    const struct
    {
        const char* name;
        bool null_key;
        bool calls_engine;
        const char* text;
    } cases[] = {
        {"restore error", false, true, "The work files could not be read."},
        {"user without a key", true, false, "The current user has no key yet."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new prompter for each case, so that the count of questions asked starts at zero.
        ScriptedPrompter prompter;
        prompter.Answer(PromptAnswer::Ok);
        shell.engine.script.user_answers["user_has_null_key"] = c.null_key;
        bool engine_called = false;
        shell.engine.script.local_state_work = [&](const std::atomic<bool>*,
                                                   vellumcrest_notification_callback, std::uintptr_t,
                                                   std::string& error_text) {
            engine_called = true;
            error_text = "The work files could not be read.";
            return false;
        };
        auto dialog = Restore();
        // Replaces the prompter that Restore() passed in; it has to happen before DoModal.
        dialog->SetServices(prompter, shell.waits, delay);
        // The answer is Ok even though the work failed; result() and error_text() carry the
        // failure.
        EXPECT_EQ(dialog->DoModal(), kIdOk);
        EXPECT_FALSE(dialog->result());
        EXPECT_EQ(dialog->error_text(), c.text);
        EXPECT_EQ(engine_called, c.calls_engine);
        // Fatal on purpose, since the next line reads the first element.
        ASSERT_EQ(prompter.asked().size(), 1u);
        EXPECT_EQ(prompter.asked()[0].text.toStdString(), c.text);
    }
}

TEST_F(LocalStateDialogTest, UnansweredKeyQuestionEndsQuietlyWithFalse)
{
    shell.engine.stop_online();
    shell.engine.EndOnlineSession(false, false);
    auto dialog = Store(false);
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    EXPECT_FALSE(dialog->result());
    // A false result with no error text tells this ending apart from failed work, which leaves a
    // text.
    EXPECT_TRUE(dialog->error_text().empty());
    EXPECT_FALSE(shell.engine.Called("set_local_persistent_state"));
}

TEST_F(LocalStateDialogTest, KilledBeforeItRunsAnswersMinusTwoAndCallsNothing)
{
    auto dialog = Store(true);
    const std::size_t calls_before = shell.engine.calls().size();
    // The kill comes before DoModal, so the dialog has to remember it and answer at once.
    shell.frame.popups.KillAllPopups();
    EXPECT_EQ(dialog->DoModal(), kKilledResult);
    // Not even the key question is asked.
    EXPECT_EQ(shell.engine.calls().size(), calls_before);
    EXPECT_FALSE(dialog->was_shown());
}

TEST_F(LocalStateDialogTest, KilledWhileStoringWaitsForTheWorker)
{
    std::atomic<bool> worker_ended{false};
    shell.engine.script.local_state_work = [&](const std::atomic<bool>* cancel,
                                               vellumcrest_notification_callback, std::uintptr_t,
                                               std::string&) {
        const bool cancelled = cancel != nullptr && WaitFor(*cancel);
        worker_ended = true;
        return !cancelled;
    };
    // Still hidden: the session ends under it in its first second.
    QTimer::singleShot(0, [this] { shell.frame.popups.KillAllPopups(); });
    auto dialog = Store(false);
    EXPECT_EQ(dialog->DoModal(), kKilledResult);
    // The work function refers to locals of this test, so DoModal must not return while the worker
    // still runs, even when killed.
    EXPECT_TRUE(worker_ended.load());
    EXPECT_FALSE(dialog->was_shown());
}

TEST(LocalStateDialogDeathTest, OpeningAnUnpreparedDialogIsFatal)
{
    // In this style the child process runs the test binary again from the start instead of going
    // on from a bare fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    // The statement runs in the child, and the pattern is matched against its stderr; that is why
    // the hook writes the report there.
    EXPECT_DEATH_IF_SUPPORTED(
        {
            SetFatalReportHook([](const char* text) { std::fputs(text, stderr); });
            CLocalStateDialog dialog(CLocalStateDialog::Template::RestoreWorkFiles, nullptr);
            dialog.DoModal();
        },
        "CLocalStateDialog::OnInitDialog");
}

} // namespace
} // namespace vc::test
