// What counts as the user's activity, and the idle period the options and
// the policy give.
#include "support/ui/manual_clock.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/session_ports/office_options.h"
#include "ui/components/session_ports/user_options.h"
#include "ui/shell/lockout/lockout_activity.h"
#include "ui/shell/lockout/lockout_period.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTimerEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vc::test {
namespace {

using vc::shell::IdleLockoutMinutes;
using vc::shell::LockoutActivityTable;

// Tests the two decisions behind the idle lockout without a window or a session: how many idle
// minutes the options and the policy give together, and whether a single Qt event counts as the
// user's activity. The period test fills both settings objects for each row and compares the
// optional that comes back. The activity tests build their events through two helpers, one that
// places a mouse event on the screen and one that marks an event as the desktop's own, and hand
// them to a LockoutActivityTable. That table remembers where the pointer was, so the order of
// calls on one table matters.
TEST(IdleLockoutPeriod, UserMinutesCappedByThePolicyWhichAlsoOverridesTheOption)
{
    const struct
    {
        bool option_on;
        std::uint32_t user_minutes;
        std::int32_t policy_maximum;
        std::optional<std::uint32_t> minutes;
    } cases[] = {
        {true, 15, 10, 10},           // the policy caps the user's period
        {true, 5, 10, 5},             // below the cap the user's period holds
        {true, 10, 10, 10},           // at the cap: the policy's
        {false, 15, 10, 10},          // option off: the policy still locks
        {false, 15, 0, std::nullopt}, // option off, no policy maximum: never
        {true, 15, 0, 15},            // no policy maximum: the user's own
        {true, 90, -1, 90},           // a negative maximum forces nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.option_on << " " << c.user_minutes << " " << c.policy_maximum);
        COptions options;
        options.SetItem(&COptions::StoredItems::idle_lockout, c.option_on);
        options.SetItem(&COptions::StoredItems::idle_minutes, c.user_minutes);
        COfficeOptions policy;
        policy.InactivityTimeoutMaximum = c.policy_maximum;
        EXPECT_EQ(IdleLockoutMinutes(options, policy), c.minutes);
    }
}

// Makes spontaneous() true for the event, which Qt otherwise does only for events from the window
// system. There is no public setter, so the helper in the Qt Test header is used. Ownership goes
// in and comes back out, so a call can wrap make_unique directly.
std::unique_ptr<QEvent> Spontaneous(std::unique_ptr<QEvent> event)
{
    QSpontaneKeyEvent::setSpontaneous(event.get());
    return event;
}

// The local position is (1, 1) for every event and only the global one varies. Two moves that the
// table tells apart must therefore differ in their place on the screen, not in the widget.
std::unique_ptr<QEvent> MouseAt(QEvent::Type type, QPointF global)
{
    return std::make_unique<QMouseEvent>(type, QPointF(1, 1), global, Qt::LeftButton, Qt::LeftButton,
                                         Qt::NoModifier);
}

// The type alone does not decide. The same press of A counts when it is spontaneous and not when
// the program sent it, and a spontaneous move does not count when Qt synthesised it.
TEST(LockoutActivity, UserInputFromTheDesktopCountsEngineCodesPaintsAndTimersDoNot)
{
    const struct
    {
        const char* name;
        // A factory, so the event is made when its row runs and the loop owns it. Rows that return
        // a pointer to a derived event rely on std::function converting it to a QEvent pointer.
        std::function<std::unique_ptr<QEvent>()> make;
        bool activity;
    } cases[] = {
        {"key press",
         [] { return Spontaneous(std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier)); },
         true},
        {"key release",
         [] {
             return Spontaneous(std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier));
         },
         true},
        {"back button",
         [] {
             return Spontaneous(std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, QPointF(1, 1),
                                                              QPointF(7, 7), Qt::BackButton, Qt::BackButton,
                                                              Qt::NoModifier));
         },
         true},
        {"double click",
         [] {
             return Spontaneous(MouseAt(QEvent::MouseButtonDblClick, {3, 4}));
         },
         true},
        {"wheel",
         [] {
             // Qt gives the wheel angle in eighths of a degree, so 120 is 15 degrees, one notch of
             // a common wheel. The pixel delta is left null, as with a plain mouse.
             return Spontaneous(std::make_unique<QWheelEvent>(QPointF(1, 1), QPointF(9, 9), QPoint(),
                                                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                                              Qt::NoScrollPhase, false));
         },
         true},
        {"move the desktop reports",
         [] {
             // The table has seen no position yet, so the first move counts wherever it lands.
             return Spontaneous(MouseAt(QEvent::MouseMove, {6, 6}));
         },
         true},
        {"touch",
         [] {
             return Spontaneous(
                 std::make_unique<QTouchEvent>(QEvent::TouchBegin, QPointingDevice::primaryPointingDevice()));
         },
         true},
        {"frame click",
         [] {
             // Clicks on the title bar and border have event types of their own, so they must be
             // recognised apart from those inside the window.
             return Spontaneous(MouseAt(QEvent::NonClientAreaMouseButtonPress, {5, 5}));
         },
         true},
        // What comes when a window appears, vanishes or takes the focus under
        // a resting pointer: a balloon at a colleague's connect or a message.
        {"pointer entering",
         [] {
             return Spontaneous(std::make_unique<QEnterEvent>(QPointF(1, 1), QPointF(1, 1), QPointF(9, 9)));
         },
         false},
        {"pointer leaving", [] { return Spontaneous(std::make_unique<QEvent>(QEvent::Leave)); }, false},
        {"activation", [] { return Spontaneous(std::make_unique<QEvent>(QEvent::WindowActivate)); }, false},
        {"deactivation", [] { return Spontaneous(std::make_unique<QEvent>(QEvent::WindowDeactivate)); },
         false},
        {"focus in", [] { return Spontaneous(std::make_unique<QFocusEvent>(QEvent::FocusIn)); }, false},
        {"focus out", [] { return Spontaneous(std::make_unique<QFocusEvent>(QEvent::FocusOut)); }, false},
        {"hover move",
         [] {
             return Spontaneous(std::make_unique<QHoverEvent>(QEvent::HoverMove, QPointF(1, 1), QPointF(9, 9),
                                                              QPointF(1, 1)));
         },
         false},
        {"move Qt made up",
         [] {
             // The source is what marks this move as Qt's own. It is spontaneous and at a position
             // new to the table, so without a look at the source it would count like the desktop's
             // move to (6, 6).
             return Spontaneous(std::make_unique<QMouseEvent>(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1),
                                                              QPointF(6, 6), Qt::NoButton, Qt::NoButton,
                                                              Qt::NoModifier, Qt::MouseEventSynthesizedByQt));
         },
         false},
        {"key the program sent itself",
         [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier); }, false},
        {"focus the program moved", [] { return std::make_unique<QFocusEvent>(QEvent::FocusIn); }, false},
        {"paint", [] { return Spontaneous(std::make_unique<QPaintEvent>(QRect(0, 0, 5, 5))); }, false},
        {"timer", [] { return Spontaneous(std::make_unique<QTimerEvent>(7)); }, false},
        {"engine code 3025", [] { return Spontaneous(std::make_unique<WindowMessageEvent>(3025, 0, 0)); },
         false},
        {"engine code 3076", [] { return Spontaneous(std::make_unique<WindowMessageEvent>(3076, 0, 0)); },
         false},
        {"pump message", [] { return Spontaneous(std::make_unique<WindowMessageEvent>(2034, 0, 0)); }, false},
        {"window message 6", [] { return Spontaneous(std::make_unique<WindowMessageEvent>(6, 0, 0)); },
         false},
        {"update request", [] { return Spontaneous(std::make_unique<QEvent>(QEvent::UpdateRequest)); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A table that had already seen (6, 6) would turn down a move there, so no row may inherit
        // another row's table.
        LockoutActivityTable table;
        const std::unique_ptr<QEvent> event = c.make();
        EXPECT_EQ(table.IsUserActivity(*event), c.activity);
    }
}

// One table serves the whole test, and each expectation rests on the position the calls before it
// left behind: (10, 10), then (11, 10), then (12, 10).
TEST(LockoutActivity, OnlyAMoveToANewPositionCounts)
{
    LockoutActivityTable table;
    // The table is filled on the first question, not on construction.
    EXPECT_FALSE(table.IsBuilt());
    EXPECT_TRUE(table.IsUserActivity(*Spontaneous(MouseAt(QEvent::MouseMove, {10, 10}))));
    EXPECT_TRUE(table.IsBuilt());
    EXPECT_FALSE(table.IsUserActivity(*Spontaneous(MouseAt(QEvent::MouseMove, {10, 10}))));
    EXPECT_TRUE(table.IsUserActivity(*Spontaneous(MouseAt(QEvent::MouseMove, {11, 10}))));
    // A click where the pointer rests counts, the move that follows it does not.
    EXPECT_TRUE(table.IsUserActivity(*Spontaneous(MouseAt(QEvent::MouseButtonPress, {11, 10}))));
    EXPECT_FALSE(table.IsUserActivity(*Spontaneous(MouseAt(QEvent::MouseMove, {11, 10}))));
    // Moves over the frame and moves inside the window share one remembered position. (11, 10) was
    // seen inside, so it is no news here, while (12, 10) on the next line is.
    EXPECT_FALSE(table.IsUserActivity(*Spontaneous(MouseAt(QEvent::NonClientAreaMouseMove, {11, 10}))));
    EXPECT_TRUE(table.IsUserActivity(*Spontaneous(MouseAt(QEvent::NonClientAreaMouseMove, {12, 10}))));
}

TEST(LockoutActivity, APointerEnteringAWindowWhereItRestsCountsNeitherItselfNorTheMoveThatFollows)
{
    // The pointer was last seen at (10, 10) and left the program's windows;
    // a balloon then appeared under it where it rests, at (300, 200).
    LockoutActivityTable table;
    EXPECT_TRUE(table.IsUserActivity(*Spontaneous(MouseAt(QEvent::MouseMove, {10, 10}))));
    EXPECT_FALSE(table.IsUserActivity(*Spontaneous(std::make_unique<QEvent>(QEvent::Leave))));
    // The enter event does not count, yet its global position has to be remembered. Otherwise the
    // move to (300, 200) below would be compared with (10, 10) and pass for the user's.
    EXPECT_FALSE(table.IsUserActivity(
        *Spontaneous(std::make_unique<QEnterEvent>(QPointF(4, 4), QPointF(4, 4), QPointF(300, 200)))));
    EXPECT_FALSE(table.IsUserActivity(*Spontaneous(MouseAt(QEvent::MouseMove, {300, 200}))));
    // Moving on over the balloon is the person's doing.
    EXPECT_TRUE(table.IsUserActivity(*Spontaneous(MouseAt(QEvent::MouseMove, {301, 200}))));
}

} // namespace
} // namespace vc::test
