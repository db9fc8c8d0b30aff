// What the main window runs beside the session. In the program: the
// engine's transfer codes move their own progress bar and the secure-delete
// queue's messages set the secure-delete pane. Over the shell harness: timer
// 0 locks the session once it has been idle for the period (the clock and
// the timer stepped by hand) while a key press counts as activity, timer 1
// runs the backup controller's tick, the "&Lockout..." command keeps its
// condition, and a double click on the tray icon reaches the indicators
// through the window's messages.
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_background.h"
#include "app/main_frame_wiring.h"
#include "app/repeating_timer.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "support/ui/scripted_prompter.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/messages/window_message_target.h"
#include "ui/components/tray/system_tray.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/lockout/lockout_fixture.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace vc::app {
namespace {

using shell::CClientStatusBar;

// --- in the program ---

class ProgramWindow
{
public:
    // A failed start is recorded as a test failure but does not stop the test, since EXPECT in a
    // constructor cannot abort the caller.
    ProgramWindow() { EXPECT_TRUE(app.InitInstance()); }
    // Runs before app and prompter are destroyed, so the program shuts down while both still
    // exist.
    ~ProgramWindow() { app.ExitInstance(0); }

    // The cast is unchecked and the pointer is not tested for null, so call this only after
    // InitInstance has succeeded.
    CClientStatusBar& Bar() const { return *static_cast<CMainFrame*>(app.MainWindow())->StatusBar(); }
    // Returns copies of the three values, so a result taken before a message is posted can be
    // compared with one taken afterwards.
    std::array<int, 3> Bars() const
    {
        return {Bar().ProgressBar(0).value(), Bar().ProgressBar(1).value(), Bar().ProgressBar(2).value()};
    }
    // A message as the engine's and the secure-delete queue's threads post it.
    void Post(std::uint32_t number, std::uintptr_t first, std::intptr_t second)
    {
        // The message is queued for the wiring object here, not handled inside this call.
        PostWindowMessage(app.Wiring(), number, first, second);
        // Delivers the queued message before Post returns, so a test can check the window on its
        // next line.
        QCoreApplication::processEvents();
    }

    // Declared before app, which is built from it; in reverse order of declaration app is then
    // destroyed first.
    test::ScriptedPrompter prompter;
    CClientApp app{prompter};
};

TEST(MainFrameBackground, EachPostedTransferCodeMovesItsOwnBar)
{
    struct Case
    {
        std::int32_t code;
        std::uint32_t first; // progress per mille, top bit: kilobytes
        int bar;
        int shown;
    };
    // The second case sets the top bit beside 990 and still expects 990, so the flag must be
    // stripped before the value is shown. The third sends 1200 and expects 1000, so a value over
    // the full scale is capped.
    const Case cases[] = {
        {46, 980, 0, 980},
        {47, 0x80000000u | 990, 1, 990},
        {48, 1200, 2, 1000},
    };
    ProgramWindow program;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The expectation starts from what the bars show now, and one entry is replaced. The
        // program is shared by the cases, so in the second case bar 0 must still show the 980 of
        // the first; a code that moved a neighbouring bar would fail here.
        std::array<int, 3> expected = program.Bars();
        expected[static_cast<std::size_t>(c.bar)] = c.shown;
        // The message number is the base plus the code, so the first case posts base + 46. The
        // second argument is 4096 in all cases, and no expected value depends on it.
        program.Post(kEngineNotificationMessage + static_cast<std::uint32_t>(c.code), c.first, 4096);
        EXPECT_EQ(program.Bars(), expected);
    }
}

TEST(MainFrameBackground, TheSecureDeleteQueuesMessagesSetPaneSix)
{
    struct Step
    {
        std::uint32_t message;
        const char* text;
        const char* tip;
    };
    // The idle message comes last on purpose: its pane text is empty, which a pane that was never
    // set could show as well. After "Error" the empty text proves that the pane was cleared.
    const Step steps[] = {
        {4026, "Deleting", "Secure Delete Working"},
        {4027, "Error", "Secure Delete Error"},
        {4025, "", "Secure Delete Idle"},
    };
    ProgramWindow program;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.message);
        // Both arguments are zero, so the message number alone selects the text and the tip.
        program.Post(step.message, 0, 0);
        EXPECT_EQ(program.Bar().PaneText(CClientStatusBar::kSecureDeletePane), QString::fromUtf8(step.text));
        EXPECT_EQ(program.Bar().PaneTip(CClientStatusBar::kSecureDeletePane), QString::fromUtf8(step.tip));
    }
}

// --- over the shell harness ---

// A timer that fires only when the test fires it.
class SteppedRepeatingTimer : public RepeatingTimer
{
public:
    void Start(int period_milliseconds, std::function<void()> fired) override
    {
        period = period_milliseconds;
        // Keeping the callback is what makes the timer count as running; no real time is measured.
        fired_ = std::move(fired);
    }
    // Drops the callback, so a later Fire does nothing. The period stays readable.
    void Stop() override { fired_ = nullptr; }
    bool Running() const { return static_cast<bool>(fired_); }
    void Fire()
    {
        // Calls a copy, because the callback may itself stop or restart the timer, which would
        // replace fired_ while it is still executing. An empty callback is skipped.
        if (const std::function<void()> fired = fired_)
            fired();
    }
    int period = 0;

private:
    std::function<void()> fired_;
};

// Lets a test choose the unread count that the indicators read.
struct UnreadDocuments : test::FakeDocumentsArea
{
    std::int32_t GetNumDocumentsInFilter() const override { return unread; }
    std::int32_t unread = 0;
};

// The window's message handling as far as the background's share goes.
class BackgroundWindow : public QObject
{
public:
    // Null until the fixture's constructor body sets it; messages that arrive before that are
    // dropped.
    MainFrameBackground* background = nullptr;

protected:
    void customEvent(QEvent* event) override
    {
        // Events that are not window messages give null here and are ignored.
        if (const WindowMessageEvent* message = AsWindowMessage(event); message != nullptr && background)
            background->OnWindowMessage(message->number(), message->first(), message->second());
    }
};

class BackgroundFixture : public test::LockoutFixture
{
public:
    // The link is made in the constructor body because background is the last member built: its
    // ports need messages_target, which needs messages_window, so the window cannot be given the
    // background any earlier.
    BackgroundFixture() { messages_window.background = &background; }

    MainFrameBackgroundPorts Ports()
    {
        // Initialised by position, so the order must follow the struct's fields. The members named
        // here must be declared above background, whose initialiser calls this function during
        // construction.
        shell::MainFrameIndicatorsPorts indicators{harness.frame,
                                                   window,
                                                   *central,
                                                   bar,
                                                   unread_documents,
                                                   chat,
                                                   harness.sounds,
                                                   harness.secure_deleter,
                                                   harness.clock,
                                                   command_guard,
                                                   {},
                                                   {},
                                                   nullptr,
                                                   &messages_target,
                                                   true};
        // The two timers are passed by address and stay owned by the caller, so they must outlive
        // the background that starts and stops them.
        return {LockoutPorts(), indicators, backup, &idle_check, &maintenance};
    }
    // The user's ten minutes, under the policy's cap of sixty.
    void IdlePeriodOfTenMinutes()
    {
        // Ten lies under the cap of sixty set below, so the user's own period is the one in force.
        harness.frame.options.SetItem(&COptions::StoredItems::idle_minutes, std::uint32_t{10});
        harness.frame.policy.InactivityTimeoutMaximum = 60;
    }

    CClientStatusBar bar;
    UnreadDocuments unread_documents;
    bool command_guard = false;
    BackgroundWindow messages_window;
    WindowMessageTarget messages_target{&messages_window};
    SteppedRepeatingTimer idle_check;
    SteppedRepeatingTimer maintenance;
    // Declared last because Ports() hands out the members above. It is also destroyed first, while
    // the timers it stops still exist.
    MainFrameBackground background{Ports()};
};

TEST(MainFrameBackground, TheTimersRunAtTheirPeriodsUntilTheBackgroundGoes)
{
    {
        BackgroundFixture f;
        EXPECT_EQ(f.idle_check.period, 30000);
        EXPECT_EQ(f.maintenance.period, 60000);
        f.maintenance.Fire();
        f.maintenance.Fire();
        const auto& calls = f.backup.calls();
        // Counts by name, so other calls to the backup controller do not disturb the result: two
        // fires, two checks.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "MaintenanceCheck"), 2);

        // Separate timers that outlive the inner background, so their state can still be read once
        // it is gone.
        SteppedRepeatingTimer idle_check;
        SteppedRepeatingTimer maintenance;
        {
            // Borrows the fixture's ports but brings its own timers; the fixture's background
            // keeps running on the others.
            const MainFrameBackground background(
                {f.LockoutPorts(), f.Ports().indicators, f.backup, &idle_check, &maintenance});
            EXPECT_TRUE(idle_check.Running() && maintenance.Running());
        }
        // The inner background has just left its scope, and its destruction must have stopped both
        // timers.
        EXPECT_FALSE(idle_check.Running() || maintenance.Running());
    }
    // The program's own timer, on the event loop.
    QtRepeatingTimer timer;
    int fired = 0;
    // The event loop is not run before Stop, so the callback must not be called and fired stays 0.
    // Only the timer's settings are checked.
    timer.Start(30000, [&] { ++fired; });
    EXPECT_TRUE(timer.IsActive());
    EXPECT_EQ(timer.Period(), 30000);
    timer.Stop();
    EXPECT_FALSE(timer.IsActive());
    EXPECT_EQ(fired, 0);
}

TEST(MainFrameBackground, TimerZeroLocksOnceIdlePastThePeriodAndAKeyPressCountsAsActivity)
{
    BackgroundFixture f;
    f.LogIn();
    f.IdlePeriodOfTenMinutes();
    QWidget widget;
    widget.resize(50, 50);
    widget.show();
    // Processed while the clock still stands at the start, so any activity these events count as
    // is dated to minute 0 and cannot shift the times below.
    QCoreApplication::processEvents(); // the desktop's own events of the show, at the start
    ASSERT_EQ(f.harness.clock.Now(), test::LockoutFixture::kStart);

    // Minute 9: one minute short of the period, so the check must not lock.
    f.MinutesLater(9);
    f.idle_check.Fire(); // a modal window here fails the script
    EXPECT_TRUE(f.window.lockout_views.empty());
    // Moves the last activity to minute 9. Without it the next check would see eighteen idle
    // minutes and lock.
    QTest::keyClick(&widget, Qt::Key_A);
    f.MinutesLater(9);
    f.idle_check.Fire(); // eighteen minutes since the start, nine since the key
    EXPECT_TRUE(f.window.lockout_views.empty());

    // Minute 19 is ten minutes after the key press, so reaching the period exactly is enough to
    // lock.
    f.MinutesLater(1);
    // The script must be in place before the timer fires, because the lockout dialog runs inside
    // Fire. Its first step looks at the locked state, the second enters the passphrase that ends
    // it.
    f.harness.modal.Expect(test::kLockoutTitle)
        .Run([&](QWidget*) { EXPECT_TRUE(f.background.IsLockedOut()); })
        .Run(f.Enter(f.RightPassphrase()));
    f.idle_check.Fire();
    EXPECT_TRUE(f.harness.modal.finished());
    EXPECT_FALSE(f.background.IsLockedOut());
    // One change to the lockout view and one back, so neither the earlier checks nor the unlocking
    // switched it a further time.
    EXPECT_EQ(f.window.lockout_views, (std::vector<bool>{true, false}));
}

TEST(MainFrameBackground, TheLockoutCommandLocksOnlyAnIdleSessionAndTakesTheCommandGuard)
{
    const struct
    {
        const char* name;
        std::function<void(BackgroundFixture&)> arrange;
        bool locks;
    } cases[] = {
        {"online", [](BackgroundFixture&) {}, true},
        {"a transaction runs", [](BackgroundFixture& f) { f.harness.frame.BeginTransaction("Working..."); },
         false},
        {"another command runs", [](BackgroundFixture& f) { f.command_guard = true; }, false},
        {"already locked out", [](BackgroundFixture& f) { f.harness.frame.locked_out = true; }, false},
        {"disconnected",
         [](BackgroundFixture& f) { f.harness.frame.session_state = shell::FrameSessionState::Disconnected; },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so one case's transaction or guard cannot block the next.
        BackgroundFixture f;
        f.LogIn();
        c.arrange(f);
        // The refusing cases script no dialog, so for them the later check on finished() holds
        // with nothing expected.
        if (c.locks) {
            f.harness.modal.Expect(test::kLockoutTitle)
                .Run([&](QWidget*) { EXPECT_TRUE(f.command_guard) << "held while the dialog is up"; })
                .Run(f.Enter(f.RightPassphrase()));
        }
        // In the "another command runs" case the guard is already true and must stay true: a
        // refused command may not release a guard that it did not take. In the locking case it
        // must return to false.
        const bool guard_before = f.command_guard;
        f.background.RunLockoutCommand();
        EXPECT_TRUE(f.harness.modal.finished());
        EXPECT_EQ(f.window.lockout_views.empty(), !c.locks);
        EXPECT_EQ(f.command_guard, guard_before);
    }
}

TEST(MainFrameBackground, ADoubleClickOnTheTrayIconReachesTheIndicators)
{
    BackgroundFixture f;
    f.LogIn();
    // With two documents unread, the update below has to leave a tray icon to click on.
    f.unread_documents.unread = 2;
    f.background.UpdateUnreadIndicator();
    CSystemTray* tray = f.background.Indicators().TrayIcon();
    ASSERT_NE(tray, nullptr);
    // Starts from another area, so that the switch to Documents can be seen.
    f.views.active = shell::AreaType::Backup;

    tray->OnActivated(QSystemTrayIcon::Context); // only the double click opens anything
    QCoreApplication::processEvents();
    EXPECT_EQ(f.views.active, shell::AreaType::Backup);

    tray->OnActivated(QSystemTrayIcon::DoubleClick);
    // The click comes back as a queued message for messages_window, which passes it to the
    // background; without this pass nothing would have changed yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.views.active, shell::AreaType::Documents);
    EXPECT_EQ(f.views.filters[shell::AreaType::Documents], 107u);
    EXPECT_TRUE(f.window.Called("BringToForeground"));
}

} // namespace
} // namespace vc::app
