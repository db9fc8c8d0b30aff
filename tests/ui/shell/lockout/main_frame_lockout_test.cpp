// The idle check, the lockout and its end, on the main window's session
// logic over the shell harness.
#include "lockout_fixture.h"
#include "support/ui/wait_until.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/notifier/taskbar_notifier.h"
#include "ui/shell/lockout/lockout_activity_filter.h"

#include <QCursor>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace vc::test {
namespace {

using vc::shell::CMainFrameLockout;
using vc::shell::LockoutDialog;

// Drives the idle lockout from the check that starts it to the resume, quit or forced end that
// finishes it, on a fake engine and a clock moved by hand. Input passes an application filter and
// sets the time of the last activity; the idle check compares that time with the clock and opens
// the modal dialog once the period is over. Lockout and the idle check return only after the
// dialog has ended, so a test scripts the dialog's steps and the prompt answers first, then makes
// the call, then reads what the fakes recorded.
const QString kIncorrect = QStringLiteral("Lockout password incorrect");
// The tests compare the whole list of recorded texts, so a text too many or out of order fails as
// well as a missing one.
const QString kLocked = QStringLiteral("Session locked out");
const QString kResumed = QStringLiteral("Lockout session resumed");

// Delivers the event as the desktop would, through the application's filters
// (sendEvent would make it the program's own).
void Deliver(QObject& target, QEvent& event)
{
    // The mark sits on the event itself, so it has to be there before notify lets the filters see
    // it.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(&target, &event);
}

// The user's fifteen minutes are capped to ten by the policy. Without input the dialog is due at
// minute ten; input at minute five moves that to minute fifteen.
TEST(IdleLockout, LocksWhenThePeriodHasPassedAndUserInputPostponesIt)
{
    const struct
    {
        const char* name;
        std::function<void(QWidget&)> at_minute_five;
        bool postpones;
    } cases[] = {
        {"typing", [](QWidget& w) { QTest::keyClick(&w, Qt::Key_A); }, true},
        {"a click", [](QWidget& w) { QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(3, 3)); }, true},
        {"a move",
         [](QWidget& w) {
             // The constructor without a source leaves the event marked as not synthesised, so it
             // passes for a movement of the real pointer.
             QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), QPointF(40, 40), Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
             // Moves reach the window first; the widget sees them only while tracking.
             ASSERT_NE(w.windowHandle(), nullptr);
             Deliver(*w.windowHandle(), move);
         },
         true},
        {"an engine code",
         [](QWidget& w) {
             // The code sent is 3025 + 17 = 3042. It is only posted here, so the events must be
             // processed before the test looks at the last activity.
             PostWindowMessage(&w, 3025 + 0x11, 1, 2);
             QCoreApplication::processEvents();
         },
         false},
        {"a timer",
         [](QWidget& w) {
             QTimerEvent timer(1);
             Deliver(w, timer);
         },
         false},
        {"a repaint",
         [](QWidget& w) {
             QPaintEvent paint(QRect(0, 0, 10, 10));
             Deliver(w, paint);
             w.repaint();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LockoutFixture f;
        f.LogIn();
        f.harness.frame.options.SetItem(&COptions::StoredItems::idle_minutes, std::uint32_t{15});
        f.harness.frame.policy.InactivityTimeoutMaximum = 10;
        // Declared after the fixture, so it is destroyed first and does not outlive the lockout it
        // was given.
        const vc::shell::LockoutActivityFilter filter(f.lockout);
        QWidget widget;
        widget.resize(50, 50);
        widget.show();
        QCoreApplication::processEvents(); // the desktop's own events of the show, at the start
        // The clock moves only by hand, so whatever activity the show caused is stamped with the
        // start and cannot be taken for input at minute five.
        ASSERT_EQ(f.harness.clock.Now(), LockoutFixture::kStart);

        f.MinutesLater(5);
        c.at_minute_five(widget);
        // The clock counts seconds: a row that postpones expects 100'000 + 300 = 100'300, the
        // others still 100'000.
        EXPECT_EQ(f.lockout.LastActivity(), LockoutFixture::kStart + (c.postpones ? 5 * 60 : 0));
        f.MinutesLater(5);
        int dialogs = 0;
        // Scripted before the check, because the check blocks while the dialog is up. The first
        // step counts the dialog and the second resumes the session, which lets the call return.
        f.harness.modal.Expect(kLockoutTitle)
            .Run([&](QWidget*) { ++dialogs; })
            .Run(f.Enter(f.RightPassphrase()));
        f.lockout.OnIdleCheckTimer(); // ten minutes: the policy's cap of the user's fifteen
        EXPECT_EQ(dialogs, c.postpones ? 0 : 1);
        if (c.postpones) {
            // Minute fifteen is exactly ten minutes after the input at minute five. The script
            // that was not used at minute ten is used now.
            f.MinutesLater(5);
            f.lockout.OnIdleCheckTimer();
            EXPECT_EQ(dialogs, 1) << "ten minutes after the input";
        }
        EXPECT_TRUE(f.harness.modal.finished());
    }
}

// A balloon comes at every colleague's connect or disconnect and every
// message, often under a pointer nobody has touched: the desktop then tells
// the program that the pointer entered it, and may add a move where it rests.
TEST(IdleLockout, ABalloonAppearingUnderTheRestingPointerDoesNotPostponeIt)
{
    LockoutFixture f;
    f.LogIn();
    const vc::shell::LockoutActivityFilter filter(f.lockout);
    CTaskbarNotifier balloon;
    balloon.Create(nullptr);
    QImage skin(200, 100, QImage::Format_RGB32);
    skin.fill(QColor(Qt::white));
    ASSERT_TRUE(balloon.SetSkin(QPixmap::fromImage(skin)));
    // The balloon comes out in an animation, so the wait runs in real time until it stands still.
    // Its geometry is read only after that.
    const auto show_balloon = [&balloon] {
        balloon.Show(QStringLiteral("A colleague connected"), 0x8101, 0x8102, 0, 0, 10, 60000, 10);
        return WaitUntil([&balloon] { return balloon.state() == NotifierAnimation::State::Waiting; });
    };
    // The pointer comes to rest where the balloon comes out, while none is shown.
    ASSERT_TRUE(show_balloon());
    // Measured from a first showing, so that the second one comes out under a pointer already in
    // place. The centre also leaves room for the move one pixel to the right at the end.
    const QPoint rest = balloon.geometry().center();
    balloon.Hide();
    // This moves the real pointer. The events it causes are processed while the clock still shows
    // the start, so they cannot look like activity at minute five.
    QCursor::setPos(rest);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.lockout.LastActivity(), LockoutFixture::kStart);

    f.MinutesLater(5);
    ASSERT_TRUE(show_balloon());
    // Guards the premise: if the second balloon came out elsewhere, the pointer would not be under
    // it and the checks below would prove nothing.
    ASSERT_TRUE(balloon.geometry().contains(rest));
    QWindow* window = balloon.windowHandle();
    ASSERT_NE(window, nullptr);
    const QPointF local = window->mapFromGlobal(QPointF(rest));
    // Made by hand, so the test does not depend on the desktop sending an enter event by itself.
    QEnterEvent enter(local, local, QPointF(rest));
    Deliver(*window, enter);
    QMouseEvent resting(QEvent::MouseMove, local, local, QPointF(rest), Qt::NoButton, Qt::NoButton,
                        Qt::NoModifier);
    // Carries the same global position as the enter event before it, so it reports no new place.
    Deliver(*window, resting);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.lockout.LastActivity(), LockoutFixture::kStart);

    // Moving the pointer over the balloon is the person's doing.
    QMouseEvent moved(QEvent::MouseMove, local + QPointF(1, 0), local + QPointF(1, 0),
                      QPointF(rest + QPoint(1, 0)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // One pixel is enough, because the position last remembered is the resting point itself.
    Deliver(*window, moved);
    EXPECT_EQ(f.lockout.LastActivity(), LockoutFixture::kStart + 5 * 60);
    balloon.Hide();
}

// The user's five minutes are below the policy's ten and hold, so the lockout is due at 100'000 +
// 300 = 100'300. The check at 100'299 must do nothing.
TEST(IdleLockout, TheCheckLocksAtThePeriodNotASecondBefore)
{
    LockoutFixture f;
    f.LogIn();
    f.harness.frame.options.SetItem(&COptions::StoredItems::idle_minutes, std::uint32_t{5});
    f.harness.frame.policy.InactivityTimeoutMaximum = 10;
    f.harness.clock.SetNow(LockoutFixture::kStart + 5 * 60 - 1);
    // Runs before the dialog is scripted, so a lockout one second early would meet no expectation.
    f.lockout.OnIdleCheckTimer();
    f.harness.modal.Expect(kLockoutTitle).Run(f.Enter(f.RightPassphrase()));
    f.harness.clock.SetNow(LockoutFixture::kStart + 5 * 60);
    f.lockout.OnIdleCheckTimer();
    EXPECT_TRUE(f.harness.modal.finished());
}

struct OpenPopup : RegisteredPopup
{
    void Kill() override {}
};

TEST(IdleLockout, NoLockoutWhileSomethingElseHoldsTheSession)
{
    const struct
    {
        const char* name;
        std::function<void(LockoutFixture&)> arrange;
    } cases[] = {
        {"a pop-up is open", [](LockoutFixture& f) { f.harness.frame.popups.RegisterPopup(nullptr); }},
        {"a transaction runs", [](LockoutFixture& f) { f.harness.frame.BeginTransaction("Working..."); }},
        {"the profile remembers the pass phrase",
         [](LockoutFixture& f) { f.profile.remember_password = true; }},
        {"no options are loaded", [](LockoutFixture& f) { f.harness.frame.user_data_loaded = false; }},
        {"option off and no policy maximum",
         [](LockoutFixture& f) {
             // Both settings are needed for this row. With the option off alone, a policy maximum
             // above zero would still lock the session.
             f.harness.frame.options.SetItem(&COptions::StoredItems::idle_lockout, false);
             f.harness.frame.policy.InactivityTimeoutMaximum = 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LockoutFixture f;
        f.LogIn();
        // Arranged after the login, so the obstacle meets a session that is already running.
        c.arrange(f);
        // A full day, 1440 minutes without input, so that too short a wait cannot be what keeps
        // the dialog away.
        f.MinutesLater(24 * 60);
        f.lockout.OnIdleCheckTimer(); // a modal window here fails the script
        EXPECT_FALSE(f.lockout.IsLockedOut());
        // An empty list shows that the views were not locked even for a moment, which the flag
        // above cannot tell once the call has returned.
        EXPECT_TRUE(f.window.lockout_views.empty());
        f.harness.frame.popups.UnregisterPopup(nullptr);
    }
}

TEST(IdleLockout, FourWrongEntriesThenTheRightOneResumeTheSessionWithItsStatus)
{
    LockoutFixture f;
    f.LogIn();
    // Kept to count what the lockout adds to the queue: one entry when it locks and one when it
    // resumes.
    const std::vector<std::string> queued_before = f.Queued();
    f.ForgetStatusTexts();
    // Steps added to this script run in the order given, and only once Lockout opens the dialog.
    // Nothing in the step below happens at this point.
    auto& script = f.harness.modal.Expect(kLockoutTitle);
    script.Run([&](QWidget* modal) {
        EXPECT_TRUE(f.lockout.IsLockedOut());
        EXPECT_EQ(f.lockout.GetLockoutDialog(), modal);
        // The stepped timer notes the interval and waits for the test to fire it, so no engine
        // check comes between the entries here.
        EXPECT_EQ(f.engine_check.started_with, LockoutDialog::kEngineCheckMilliseconds);
        auto* user = qobject_cast<QLabel*>(FindControl(modal, LockoutDialog::kIdUserName));
        auto* office = qobject_cast<QLabel*>(FindControl(modal, LockoutDialog::kIdOfficeName));
        ASSERT_TRUE(user != nullptr && office != nullptr);
        EXPECT_EQ(user->text(), "alice");
        EXPECT_EQ(office->text(), "office");
        // "Away" went to the head of the queue.
        ASSERT_FALSE(f.Queued().empty());
        EXPECT_EQ(f.Queued().front(), "1:Away");
    });
    for (int attempt = 1; attempt <= 4; ++attempt) {
        // The attempt is captured by value, because the steps run inside Lockout, when the loop
        // variable no longer exists. What is captured by reference lives until the end of the
        // test.
        script.Run(f.Enter("wrong " + std::to_string(attempt))).Run([&, attempt](QWidget* modal) {
            LockoutDialog* dialog = LockoutFixture::DialogOf(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->Attempts(), attempt);
            EXPECT_EQ(dialog->LastHintTitle(), "Incorrect Password");
            EXPECT_EQ(dialog->LastHintText(), "Please enter the correct password");
            EXPECT_TRUE(dialog->PassphraseField().SecureText().IsEmpty()) << "the wrong entry is wiped";
        });
    }
    script.Run(f.Enter(f.RightPassphrase()));

    f.lockout.Lockout();

    EXPECT_TRUE(f.harness.modal.finished());
    EXPECT_FALSE(f.lockout.IsLockedOut());
    EXPECT_EQ(f.lockout.GetLockoutDialog(), nullptr);
    EXPECT_EQ(f.harness.frame.status_messages,
              (std::vector<QString>{kLocked, kIncorrect, kIncorrect, kIncorrect, kIncorrect, kResumed}));
    // One lock and one unlock for the window, the messages and the chat alike; a repeated call
    // would make a list longer.
    EXPECT_EQ(f.window.lockout_views, (std::vector<bool>{true, false}));
    EXPECT_EQ(f.lockout_messages.changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(f.lockout_chat.changes, (std::vector<bool>{true, false}));
    const auto& calls = f.harness.engine.calls();
    // Each press of OK asks the engine once: four wrong entries and the right one make five.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "check_current_user_passphrase"), 5);
    // The status in force before the lockout comes back, ahead of "Away".
    const std::vector<std::string> queued = f.Queued();
    // Both new entries went to the head of the queue, so the later one, the return to Online,
    // stands before Away.
    ASSERT_EQ(queued.size(), queued_before.size() + 2);
    EXPECT_EQ(queued[0], "1:Online");
    EXPECT_EQ(queued[1], "1:Away");
    EXPECT_EQ(f.session.UserStatus(), "Online");
    EXPECT_FALSE(f.harness.frame.Called("Disconnect"));
    EXPECT_TRUE(f.window.Called("BringToForeground"));
    EXPECT_FALSE(f.window.Called("RestoreWindow")) << "the window was not minimised";
}

// Five is the limit. The fourth wrong entry still leaves a dialog that can resume, as the test
// before shows, while the fifth brings a message box and the disconnect.
TEST(IdleLockout, TheFifthWrongEntryEndsTheSessionAndClosesTheWindowAfterTheDisconnect)
{
    LockoutFixture f;
    f.LogIn();
    f.ForgetStatusTexts();
    // Prompts asked before the lockout are left out of the count, so the test does not depend on
    // what the login asks.
    const std::size_t prompts_before = f.harness.prompter.asked().size();
    // Given in advance, because the box opens inside Lockout, where the test has no turn to answer
    // it.
    f.harness.prompter.Answer(PromptAnswer::Ok);
    auto& script = f.harness.modal.Expect(kLockoutTitle);
    for (int attempt = 1; attempt <= 5; ++attempt)
        script.Run(f.Enter("wrong"));

    f.lockout.Lockout();

    ASSERT_EQ(f.harness.prompter.asked().size(), prompts_before + 1);
    const AskedPrompt& box = f.harness.prompter.asked().back();
    EXPECT_EQ(box.text,
              "The password entered is incorrect.\n\nAs you have failed to enter the correct password "
              "after five attempts, this Vellumcrest session will be terminated.");
    EXPECT_EQ(box.buttons, PromptButtons::Ok);
    EXPECT_TRUE(f.harness.frame.Called("Disconnect"));
    EXPECT_TRUE(f.harness.frame.disconnect_close_after);
    // Five wrong entries but only four texts: the last one is reported by the message box instead
    // of the status bar.
    EXPECT_EQ(f.harness.frame.status_messages,
              (std::vector<QString>{kLocked, kIncorrect, kIncorrect, kIncorrect, kIncorrect}));
    // No false follows, so the views stay locked while the session is being ended.
    EXPECT_EQ(f.window.lockout_views, (std::vector<bool>{true}));
    EXPECT_FALSE(f.lockout.IsLockedOut());
}

TEST(IdleLockout, QuitAsksFirstNamingTheDocumentsStillLocked)
{
    const struct
    {
        vc::shell::DocumentsArea::Ids locked;
        const char* note;
    } cases[] = {
        {{}, ""},
        {{7}, "Note that you have 1 document still locked.\n\n"},
        {{7, 8}, "Note that you have 2 documents still locked.\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        LockoutFixture f;
        f.LogIn();
        f.documents.locally_locked = c.locked;
        const std::size_t prompts_before = f.harness.prompter.asked().size();
        // The answers are used in order. No has to come first, since it keeps the dialog up for
        // the second press of Quit.
        f.harness.prompter.Answer(PromptAnswer::No).Answer(PromptAnswer::Yes);
        f.harness.modal.Expect(kLockoutTitle)
            .Press("Quit")
            .Run([&](QWidget* modal) {
                EXPECT_TRUE(modal->isVisible()) << "No keeps the dialog";
                EXPECT_FALSE(f.harness.frame.Called("Disconnect"));
            })
            .Press("Quit");

        f.lockout.Lockout();

        // The note brings its own blank line, so with no documents locked the empty note leaves no
        // gap in the text. One document takes the singular and two the plural.
        const QString question =
            QStringLiteral("Quitting the application in this manner may result in loss of "
                           "data.\n\n%1Are you sure you wish to quit?")
                .arg(QString::fromUtf8(c.note));
        const auto& asked = f.harness.prompter.asked();
        ASSERT_EQ(asked.size(), prompts_before + 2);
        // Starts after the earlier prompts and covers both questions, the one answered No and the
        // one answered Yes, which must be the same.
        for (std::size_t i = prompts_before; i < asked.size(); ++i) {
            EXPECT_EQ(asked[i].text, question);
            EXPECT_EQ(asked[i].buttons, PromptButtons::YesNo);
            EXPECT_EQ(asked[i].icon, PromptIcon::Warning);
        }
        EXPECT_TRUE(f.harness.frame.Called("Disconnect"));
        EXPECT_TRUE(f.harness.frame.disconnect_close_after);
    }
}

TEST(IdleLockout, AComparisonThatCannotBeMadeTakesTheQuitPath)
{
    LockoutFixture f;
    f.LogIn();
    // The engine call fails instead of answering that the pass phrase is wrong. The entry is
    // therefore not treated as an incorrect one, and the question of the Quit button comes up.
    f.harness.engine.script.failing_calls.insert("check_current_user_passphrase");
    const std::size_t prompts_before = f.harness.prompter.asked().size();
    f.harness.prompter.Answer(PromptAnswer::Yes);
    // The entry is the right one, so only the failed call can keep the session from resuming.
    f.harness.modal.Expect(kLockoutTitle).Run(f.Enter(f.RightPassphrase()));

    f.lockout.Lockout();

    ASSERT_EQ(f.harness.prompter.asked().size(), prompts_before + 1);
    EXPECT_TRUE(f.harness.prompter.asked().back().text.startsWith("Quitting the application"));
    EXPECT_TRUE(f.harness.frame.Called("Disconnect"));
    EXPECT_EQ(f.window.lockout_views, (std::vector<bool>{true}));
}

// The session ended under the dialog: the next engine check, OK and Quit all
// end it with Cancel, which leaves the locked views and disconnects nothing.
TEST(IdleLockout, ASessionThatEndedUnderTheDialogEndsItWithoutResuming)
{
    const struct
    {
        const char* name;
        // Runs with the dialog still open and the engine's session already gone. It is the
        // script's last step, so it has to bring the dialog to its end.
        std::function<void(LockoutFixture&, QWidget*)> after_the_end;
    } cases[] = {
        {"the 500 ms check",
         [](LockoutFixture& f, QWidget* modal) {
             // Takes the place of the interval running out. The dialog must close within this
             // call, since its visibility is looked at on the next line.
             f.engine_check.Fire();
             EXPECT_FALSE(modal->isVisible());
         }},
        {"OK with the right pass phrase", // once ended with IDOK and resumed
         [](LockoutFixture& f, QWidget* modal) { LockoutFixture::Enter(f.RightPassphrase())(modal); }},
        {"Quit",
         [](LockoutFixture&, QWidget* modal) {
             FindControl(modal, LockoutDialog::kIdQuit)->setFocus(),
                 qobject_cast<QPushButton*>(FindControl(modal, LockoutDialog::kIdQuit))->click();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LockoutFixture f;
        f.LogIn();
        f.ForgetStatusTexts();
        const std::size_t prompts_before = f.harness.prompter.asked().size();
        f.harness.modal.Expect(kLockoutTitle).Run([&](QWidget* modal) {
            f.engine_check.Fire(); // still online: the dialog stays, checking again
            EXPECT_TRUE(modal->isVisible());
            // Fire empties the timer before it calls back, so a running timer here means that the
            // dialog started it again.
            EXPECT_TRUE(f.engine_check.Running());
            // The test ends only the engine's session here and leaves the frame alone; the test
            // after this one resets the frame too.
            f.harness.engine.EndOnlineSession(true, true);
            c.after_the_end(f, modal);
        });

        f.lockout.Lockout();

        EXPECT_TRUE(f.harness.modal.finished());
        EXPECT_FALSE(f.lockout.IsLockedOut());
        EXPECT_EQ(f.window.lockout_views, (std::vector<bool>{true}));
        EXPECT_EQ(f.harness.frame.status_messages, (std::vector<QString>{kLocked}));
        // Quit does not ask its question here either, unlike with a session that is still online.
        EXPECT_EQ(f.harness.prompter.asked().size(), prompts_before);
        EXPECT_FALSE(f.harness.frame.Called("Disconnect"));
        EXPECT_EQ(f.window.closes_posted, 0);
        // OK finds out that the session is gone before it would compare the pass phrase, so even
        // the right one is not passed to the engine.
        EXPECT_FALSE(f.harness.engine.Called("check_current_user_passphrase"));
    }
}

TEST(IdleLockout, ADialogKilledByTheSessionsEndClosesTheWindow)
{
    LockoutFixture f;
    f.LogIn();
    f.harness.modal.Expect(kLockoutTitle).Run([&](QWidget*) {
        f.harness.engine.EndOnlineSession(true, true);
        // Resetting the frame takes the dialog down from outside, with no button pressed and no
        // engine check fired.
        f.harness.frame.ResetToDisconnected();
    });

    f.lockout.Lockout();

    // Here a close is posted to the window, whereas the ends in the test before post none.
    EXPECT_EQ(f.window.closes_posted, 1);
    EXPECT_TRUE(f.session.CloseNow());
    EXPECT_FALSE(f.lockout.IsLockedOut());
}

TEST(IdleLockout, MinimisingTakesTheWindowAlongAndRestoreBringsBothBack)
{
    LockoutFixture f;
    f.LogIn();
    EXPECT_FALSE(f.lockout.RestoreLockoutDialog()) << "no dialog up";
    f.harness.modal.Expect(kLockoutTitle)
        .Run([&](QWidget* modal) {
            // The state is changed on the dialog alone. That the main window follows is the
            // dialog's reaction, and it has to come before this call returns.
            modal->setWindowState(Qt::WindowMinimized);
            EXPECT_TRUE(f.window.Called("MinimizeWindow"));
            EXPECT_TRUE(f.window.minimized);
            EXPECT_TRUE(f.lockout.RestoreLockoutDialog());
            EXPECT_FALSE(modal->isMinimized());
            EXPECT_FALSE(f.window.minimized);
            // Set on the fake directly, so the dialog stays up while the window is down, and the
            // resume has to restore the window itself.
            f.window.minimized = true; // minimised again before the resume
        })
        .Run(f.Enter(f.RightPassphrase()));

    f.lockout.Lockout();

    const auto& calls = f.window.calls();
    // One restore comes from RestoreLockoutDialog and one from the resume, 1 + 1 = 2.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "RestoreWindow"), 2);
    EXPECT_FALSE(f.window.minimized);
}

TEST(IdleLockout, AnOfflineSessionLocksWithoutAStatusChangeAndStillResumesOrQuits)
{
    const struct
    {
        const char* name;
        bool quit;
    } cases[] = {{"resume", false}, {"quit", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LockoutFixture f;
        // The connect dialog is answered with OK and the choice to work offline, so OnConnect
        // leads to an offline session instead of the online one the other tests use.
        f.dialogs.connect_answers = {kIdOk};
        f.dialogs.work_offline = true;
        f.session.OnConnect();
        ASSERT_EQ(f.harness.frame.session_state, vc::shell::FrameSessionState::Offline);
        // Read after connecting, so the comparison below covers the lockout alone.
        const std::vector<std::string> queued_before = f.Queued();
        const QString status_before = f.session.UserStatus();
        if (c.quit) {
            f.harness.prompter.Answer(PromptAnswer::Yes);
            f.harness.modal.Expect(kLockoutTitle).Press("Quit");
        } else {
            f.harness.modal.Expect(kLockoutTitle).Run(f.Enter(f.RightPassphrase()));
        }

        f.lockout.Lockout();

        EXPECT_EQ(f.Queued(), queued_before) << "offline there is no status to send";
        EXPECT_EQ(f.session.UserStatus(), status_before);
        // Resuming unlocks the views again, while quitting leaves them locked, just as in an
        // online session.
        EXPECT_EQ(f.window.lockout_views,
                  c.quit ? std::vector<bool>{true} : (std::vector<bool>{true, false}));
        EXPECT_EQ(f.harness.frame.Called("Disconnect"), c.quit);
    }
}

// Tests the rule by itself, so no fixture is needed. While locked, an empty text is held back like
// any other, and so is the text that announces the lockout. Once unlocked, texts pass again, among
// them the one about the resumed session.
TEST(IdleLockout, WhileLockedOnlyTheWrongPassphraseTextReachesTheStatusBar)
{
    const struct
    {
        bool locked_out;
        const char* text;
        bool shown;
    } cases[] = {
        {true, "Lockout password incorrect", true}, {true, "Session locked out", false},
        {true, "Download complete", false},         {true, "", false},
        {false, "Download complete", true},         {false, "Lockout session resumed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vc::shell::StatusMessageReachesStatusBar(c.locked_out, c.text), c.shown);
    }
}

} // namespace
} // namespace vc::test
