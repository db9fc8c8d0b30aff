// The main window's status bar: what each connection state shows and clears,
// the blinking of a running transaction, the byte counts in the user's
// locale, the progress strips, the status menu click, and long texts that
// leave the window's width alone.
#include "ui/shell/frame_parts/client_status_bar.h"

#include "support/ui/layout_request_counter.h"
#include "ui/shell/frame_parts/status_pane.h"

#include <QFont>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vc::shell {
namespace {

using Icon = std::optional<StatusIcon>;

// Drives the status bar through its setters and compares what it stores with what it shows. The
// first tests use a bar that is never shown and call OnTimer themselves, so the blinking phases do
// not depend on real time. ShownStatusBar shows a bar alone for clicks, geometry and paint counts,
// while BarInWindow puts one into a main window to see how long texts affect the layout. PaneText
// is the text as written and ShownText is what the pane displays, possibly cut. Panes go by
// number: 3 and 4 hold the byte counts, 5 the connection, 6 the secure delete state.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(previous_); }

private:
    // A default-constructed QLocale is the current default, and members are initialised before the
    // constructor's body runs, so this keeps the locale that was in force before setDefault.
    QLocale previous_;
};

// Every pane written, every bar half full: what a state does not clear stays.
void FillEverything(CClientStatusBar& bar)
{
    for (int pane = 0; pane < CClientStatusBar::kPaneCount; ++pane) {
        // SetConnectionState writes this pane itself, so a filler here would prove nothing.
        if (pane == CClientStatusBar::kConnectionPane)
            continue;
        // The pane's number is part of the text, so a text that turns up in the wrong pane fails
        // the comparison too.
        bar.SetPaneText(pane, QStringLiteral("text %1").arg(pane));
        bar.SetPaneTip(pane, QStringLiteral("tip %1").arg(pane));
    }
    bar.SetPaneIcon(3, StatusIcon::BytesSent);
    bar.SetPaneIcon(4, StatusIcon::BytesReceived);
    bar.SetPaneIcon(6, StatusIcon::SecureDeleteIdle);
    // The bars run to 1000, so 500 is half and a reset to 0 is visible.
    for (int index = 0; index < 3; ++index)
        bar.ProgressBar(index).setValue(500);
}

TEST(ClientStatusBar, EachConnectionStateSetsItsPaneAndClearsWhatItOwns)
{
    struct Case
    {
        std::int32_t state;
        QString text;
        Icon icon;
        // Panes whose text the state clears; a pane not listed must still hold its "text N" from
        // FillEverything. The tips below work the same way.
        std::vector<int> emptied_texts;
        std::vector<int> emptied_tips;
        Icon sent_icon;
        Icon received_icon;
        Icon secure_delete_icon;
        bool blinking;
    };
    const Icon sent = StatusIcon::BytesSent;
    const Icon received = StatusIcon::BytesReceived;
    const Icon idle = StatusIcon::SecureDeleteIdle;
    // State 0 clears the most, yet pane 6 keeps its text while losing its tip and picture. State 1
    // keeps the text of pane 1 and the idle picture. State 2 drops only the tip of pane 0, and
    // state 3 leaves the texts, tips and pictures of the other panes as they were.
    const Case cases[] = {
        {0,
         "Disconnected",
         StatusIcon::Disconnected,
         {0, 1, 3, 4},
         {0, 1, 6},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false},
        {1,
         "Working Offline/Read-only",
         StatusIcon::Offline,
         {0, 3, 4},
         {0},
         std::nullopt,
         std::nullopt,
         idle,
         false},
        {2, "Online", StatusIcon::Online, {}, {0}, sent, received, idle, false},
        {3, "Transaction in progress...", StatusIcon::TransactionFirst, {}, {}, sent, received, idle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CClientStatusBar bar;
        FillEverything(bar);

        // The user status is "Online" in every case, but only state 2 shows it: the other three
        // have fixed texts.
        bar.SetConnectionState(c.state, QStringLiteral("Online"));

        EXPECT_EQ(bar.PaneText(5), c.text);
        EXPECT_EQ(bar.PaneIcon(5), c.icon);
        // Pane 5 was compared above, and pane 2 is not compared here.
        for (int pane : {0, 1, 3, 4, 6}) {
            const bool emptied =
                std::find(c.emptied_texts.begin(), c.emptied_texts.end(), pane) != c.emptied_texts.end();
            EXPECT_EQ(bar.PaneText(pane), emptied ? QString() : QStringLiteral("text %1").arg(pane)) << pane;
            const bool tip_emptied =
                std::find(c.emptied_tips.begin(), c.emptied_tips.end(), pane) != c.emptied_tips.end();
            EXPECT_EQ(bar.PaneTip(pane), tip_emptied ? QString() : QStringLiteral("tip %1").arg(pane))
                << pane;
        }
        EXPECT_EQ(bar.PaneIcon(3), c.sent_icon);
        EXPECT_EQ(bar.PaneIcon(4), c.received_icon);
        EXPECT_EQ(bar.PaneIcon(6), c.secure_delete_icon);
        EXPECT_EQ(bar.IsTimerRunning(CClientStatusBar::kConnectionTimer), c.blinking);
        // Unlike the texts, the bars go back to 0 in all four states, also when a transaction
        // begins.
        for (int index = 0; index < 3; ++index)
            EXPECT_EQ(bar.ProgressBar(index).value(), 0) << index;
    }
}

TEST(ClientStatusBar, TheOnlineTextNamesAUserStatusOtherThanOnline)
{
    const struct
    {
        // Only the exact word "Online" stands without brackets. The comparison minds the case, so
        // "online" gives "Online (online)", and an empty status still gets its brackets.
        QString status;
        QString text;
    } cases[] = {
        {"Online", "Online"}, {"Busy", "Online (Busy)"}, {"", "Online ()"}, {"online", "Online (online)"}};
    for (const auto& c : cases) {
        CClientStatusBar bar;
        bar.SetConnectionState(ConnectionDisplay::Online, c.status);
        EXPECT_EQ(bar.PaneText(5), c.text) << c.status.toStdString();
    }
}

TEST(ClientStatusBar, ATransactionBlinksWithoutRestartingAndAnyOtherStateStopsIt)
{
    CClientStatusBar bar;
    bar.SetConnectionState(ConnectionDisplay::Transaction, {});
    // Phase 0 goes with the first picture, so the first tick below must already show the second.
    ASSERT_EQ(bar.ConnectionAnimationPhase(), 0);

    std::vector<Icon> shown;
    // Three ticks take the phase from 0 to 1, 0 and 1, which shows the second, first and second
    // picture. An odd number of ticks leaves phase 1, which the next check can tell from a restart
    // at 0.
    for (int tick = 0; tick < 3; ++tick) {
        bar.OnTimer(CClientStatusBar::kConnectionTimer);
        shown.push_back(bar.PaneIcon(5));
    }
    EXPECT_EQ(shown, (std::vector<Icon>{StatusIcon::TransactionSecond, StatusIcon::TransactionFirst,
                                        StatusIcon::TransactionSecond}));
    EXPECT_EQ(bar.ConnectionAnimationPhase(), 1);

    bar.SetConnectionState(ConnectionDisplay::Transaction, {});
    EXPECT_EQ(bar.ConnectionAnimationPhase(), 1) << "the second request keeps the blinking going";
    EXPECT_TRUE(bar.IsTimerRunning(CClientStatusBar::kConnectionTimer));

    // 4 and -1 lie outside the states 0 to 3 and must end the blinking as well. The transaction is
    // started anew in each round because the round before has stopped it.
    for (std::int32_t other : {0, 1, 2, 4, -1}) {
        bar.SetConnectionState(ConnectionDisplay::Transaction, {});
        bar.SetConnectionState(other, QStringLiteral("Online"));
        EXPECT_FALSE(bar.IsTimerRunning(CClientStatusBar::kConnectionTimer)) << other;
        EXPECT_EQ(bar.ConnectionAnimationPhase(), -1) << other;
    }
    const Icon before = bar.PaneIcon(5);
    // A timer event may already be waiting when the timer is stopped, so a tick without a running
    // animation must not bring a transaction picture back.
    bar.OnTimer(CClientStatusBar::kConnectionTimer);
    EXPECT_EQ(bar.PaneIcon(5), before) << "a late tick after stopping changes nothing";
}

TEST(ClientStatusBar, TheSecureDeletePictureAlternatesWhileItsAnimationRuns)
{
    CClientStatusBar bar;
    // The animation starts at the first picture, so one tick leads to the second.
    bar.StartSecureDeleteAnimation();
    bar.OnTimer(CClientStatusBar::kSecureDeleteTimer);
    EXPECT_EQ(bar.PaneIcon(6), StatusIcon::SecureDeleteWorkingSecond);
    // Starting again while it runs must keep the phase. Were it reset, the next tick would show
    // the second picture again instead of the first.
    bar.StartSecureDeleteAnimation();
    bar.OnTimer(CClientStatusBar::kSecureDeleteTimer);
    EXPECT_EQ(bar.PaneIcon(6), StatusIcon::SecureDeleteWorkingFirst);
    bar.StopSecureDeleteAnimation();
    EXPECT_FALSE(bar.IsTimerRunning(CClientStatusBar::kSecureDeleteTimer));
    // As with the connection pane, -1 means that no animation runs.
    EXPECT_EQ(bar.SecureDeleteAnimationPhase(), -1);
}

TEST(ClientStatusBar, ByteCountsAreGroupedInTheUsersLocale)
{
    const struct
    {
        QLocale locale;
        // Only selects the unit. The count is not divided: 1000000 with this flag reads "1,000,000
        // KB".
        bool kilobytes;
        std::uint32_t count;
        // 4294967295 is the largest 32-bit unsigned value; passed through a signed 32-bit number
        // it would come out as -1.
        QString text;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), true, 1000000, "1,000,000 KB"},
        {QLocale(QLocale::German, QLocale::Germany), true, 1000000, "1.000.000 KB"},
        {QLocale(QLocale::English, QLocale::UnitedStates), false, 512, "512 bytes"},
        {QLocale(QLocale::English, QLocale::UnitedStates), false, 4294967295u, "4,294,967,295 bytes"},
        {QLocale(QLocale::English, QLocale::UnitedStates), false, 0, "0 bytes"},
    };
    for (const auto& c : cases) {
        // Has to live while the texts are written, since the grouping follows the default locale.
        // It puts the previous one back at the end of the round, before the next case sets its
        // own.
        LocaleScope locale(c.locale);
        CClientStatusBar bar;
        bar.SetSentText(c.kilobytes, c.count);
        bar.SetReceivedText(c.kilobytes, c.count);
        EXPECT_EQ(bar.PaneText(3), c.text);
        EXPECT_EQ(bar.PaneText(4), c.text);
    }
}

class ShownStatusBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Takes the place of the real menu: the points at which it would open are collected, so a
        // test can count them and compare the position.
        bar_.SetStatusMenuHandler([this](const QPoint& global) { menus_.push_back(global); });
        bar_.resize(900, 26);
        bar_.show();
        // A fatal failure in SetUp keeps the test body from running, so no test measures or clicks
        // a bar that is not on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar_));
    }

    // Clicks whatever child lies under the bar's point, as the user would.
    void Click(int pane, Qt::MouseButton button)
    {
        const QPoint point = bar_.PaneRect(pane).center();
        QWidget* target = bar_.childAt(point);
        // This only leaves Click, and the calling test runs on; its own check of the number of
        // menus comes next.
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, button, {}, target->mapFrom(&bar_, point));
    }

    CClientStatusBar bar_;
    std::vector<QPoint> menus_;
};

// Counts the paint events of every widget under a status bar pane.
class PanePaints : public QObject
{
public:
    explicit PanePaints(const CClientStatusBar& bar)
        : panes_(bar.findChildren<StatusPane*>(Qt::FindDirectChildrenOnly))
    {
        // The direct children come in the order of the pane numbers, so the counts returned by
        // Take can be indexed by pane.
        for (StatusPane* pane : panes_) {
            pane->installEventFilter(this);
            // Only children that exist now are watched. Text and picture may be drawn by child
            // widgets, whose paints would not pass through the pane's own filter.
            for (QWidget* child : pane->findChildren<QWidget*>())
                child->installEventFilter(this);
        }
    }
    // The paints of the pane and its children since the last call.
    std::vector<int> Take()
    {
        std::vector<int> counts;
        // Indexing the map creates a zero for a pane that was not painted, so the result has an
        // entry for each pane.
        for (const StatusPane* pane : panes_)
            counts.push_back(painted_[pane]);
        painted_.clear();
        return counts;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            // A child's paint counts for the pane above it. The cast holds because the filter is
            // installed on widgets only.
            for (StatusPane* pane : panes_)
                if (watched == pane || pane->isAncestorOf(static_cast<QWidget*>(watched)))
                    ++painted_[pane];
        }
        // The event goes on to its widget, so counting does not suppress the painting.
        return false;
    }

private:
    QList<StatusPane*> panes_;
    std::map<const StatusPane*, int> painted_;
};

void Settle()
{
    // Handling one round of events can post further ones, such as a repaint after a layout, so a
    // single turn may not be enough.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

TEST_F(ShownStatusBar, ATextOrPictureWrittenAgainPaintsNothingAndAChangePaintsOnlyItsPane)
{
    bar_.SetPaneText(0, QStringLiteral("Message sent"));
    bar_.SetConnectionState(ConnectionDisplay::Online, QStringLiteral("Online"));
    // The first paints must be over before the counting begins, or they would be taken for paints
    // caused by the repeated texts.
    Settle();
    PanePaints paints(bar_);

    bar_.SetPaneText(0, QStringLiteral("Message sent"));
    bar_.SetConnectionState(ConnectionDisplay::Online, QStringLiteral("Online"));
    Settle();
    EXPECT_EQ(paints.Take(), std::vector<int>(CClientStatusBar::kPaneCount, 0)) << "nothing changed";

    bar_.SetPaneText(0, QStringLiteral("Sending message to bob..."));
    Settle();
    std::vector<int> painted = paints.Take();
    EXPECT_GT(painted[0], 0) << "the new text shows";
    // Counts the zeros from pane 1 on; there must be as many as there are panes besides pane 0.
    EXPECT_EQ(std::count(painted.begin() + 1, painted.end(), 0), CClientStatusBar::kPaneCount - 1)
        << "the other panes stay as they were";
    EXPECT_EQ(bar_.findChildren<StatusPane*>(Qt::FindDirectChildrenOnly)[0]->ShownText(),
              QStringLiteral("Sending message to bob..."));

    // Through a transaction and back: the picture follows each change.
    bar_.SetConnectionState(ConnectionDisplay::Transaction, QString());
    // No events are handled between the two changes, so this picture is checked as stored and need
    // not have been painted.
    EXPECT_EQ(bar_.PaneIcon(CClientStatusBar::kConnectionPane), Icon(StatusIcon::TransactionFirst));
    bar_.SetConnectionState(ConnectionDisplay::Online, QStringLiteral("Online"));
    Settle();
    painted = paints.Take();
    EXPECT_GT(painted[CClientStatusBar::kConnectionPane], 0);
    EXPECT_EQ(bar_.PaneIcon(CClientStatusBar::kConnectionPane), Icon(StatusIcon::Online));
    EXPECT_EQ(bar_.PaneText(CClientStatusBar::kConnectionPane), QStringLiteral("Online"));
    const QLabel* picture =
        bar_.findChildren<StatusPane*>(Qt::FindDirectChildrenOnly)[CClientStatusBar::kConnectionPane]
            ->findChildren<QLabel*>()
            .first();
    EXPECT_TRUE(picture->isVisible());
    // Compares the pixels, because two pixmaps with the same picture need not be the same object.
    EXPECT_EQ(picture->pixmap().toImage(), DrawStatusIcon(StatusIcon::Online).toImage());
}

TEST_F(ShownStatusBar, PanesHaveTheirWidthsAndTheFirstStretches)
{
    // At least these; wider where the pane's longest text needs it.
    const int widths[] = {90, 90, 90, 90, 150, 60};
    // The list begins with pane 1, hence the index one lower: pane 5 is held to 150 and pane 6 to
    // 60.
    for (int pane = 1; pane < CClientStatusBar::kPaneCount; ++pane)
        EXPECT_GE(bar_.PaneRect(pane).width(), widths[pane - 1]) << pane;
    const int stretching = bar_.PaneRect(0).width();
    const int connection = bar_.PaneRect(5).width();
    bar_.resize(1200, 26);
    QCoreApplication::processEvents();
    // The bar grew from 900 to 1200, and pane 0 must take the whole 300.
    EXPECT_EQ(bar_.PaneRect(0).width(), stretching + 300);
    EXPECT_EQ(bar_.PaneRect(5).width(), connection);
}

TEST_F(ShownStatusBar, TheFixedPanesShowTheStatesTheyAreMadeForWhole)
{
    const struct
    {
        int pane;
        std::function<void(CClientStatusBar&)> write;
    } cases[] = {
        {3, [](CClientStatusBar& bar) { bar.SetSentText(true, 999999); }},
        {4, [](CClientStatusBar& bar) { bar.SetReceivedText(true, 999999); }},
        {5, [](CClientStatusBar& bar) { bar.SetConnectionState(ConnectionDisplay::Disconnected, {}); }},
        {5, [](CClientStatusBar& bar) { bar.SetConnectionState(ConnectionDisplay::Offline, {}); }},
        {5, [](CClientStatusBar& bar) { bar.SetConnectionState(ConnectionDisplay::Transaction, {}); }},
        {6,
         [](CClientStatusBar& bar) {
             // The picture takes room from the text, so both are set to test the pane at its
             // fullest.
             bar.SetPaneIcon(6, StatusIcon::SecureDeleteWorkingFirst);
             bar.SetPaneText(6, QStringLiteral("Deleting"));
         }},
    };
    for (const auto& c : cases) {
        c.write(bar_);
        QCoreApplication::processEvents();
        const StatusPane* pane = bar_.findChildren<StatusPane*>(Qt::FindDirectChildrenOnly)[c.pane];
        // Equal texts mean that nothing was cut off; a cut text would end in an ellipsis.
        EXPECT_EQ(pane->ShownText(), bar_.PaneText(c.pane)) << c.pane;
    }
}

TEST_F(ShownStatusBar, TheThreeProgressBarsShareTheirPaneInEqualStrips)
{
    const QRect first = bar_.ProgressBar(0).geometry();
    ASSERT_GT(first.height(), 0);
    for (int index = 1; index < 3; ++index) {
        const QRect strip = bar_.ProgressBar(index).geometry();
        EXPECT_EQ(strip.height(), first.height());
        // The strips lie directly under one another: with a first top of 2 and a height of 6, the
        // next ones start at 8 and 14.
        EXPECT_EQ(strip.top(), first.top() + index * first.height());
        EXPECT_EQ(strip.width(), first.width());
    }
    EXPECT_EQ(bar_.ProgressBar(0).maximum(), 1000);
}

TEST_F(ShownStatusBar, EitherButtonOnTheConnectionPaneOpensTheStatusMenuThereAndNowhereElse)
{
    const struct
    {
        int pane;
        Qt::MouseButton button;
        bool opens;
    } cases[] = {
        {5, Qt::LeftButton, true},  {5, Qt::RightButton, true},  {5, Qt::MiddleButton, false},
        {4, Qt::LeftButton, false}, {0, Qt::RightButton, false},
    };
    for (const auto& c : cases) {
        // The cases share one bar, so the menus of the case before must go first.
        menus_.clear();
        Click(c.pane, c.button);
        // Fatal, because menus_[0] is read below and must exist.
        ASSERT_EQ(menus_.size(), c.opens ? 1u : 0u) << c.pane << " " << c.button;
        if (c.opens) {
            // Click presses the centre of the pane, so the handler must receive that point in
            // screen coordinates.
            EXPECT_EQ(menus_[0], bar_.mapToGlobal(bar_.PaneRect(5).center()));
        }
    }
}

// A main window 780 pixels wide, shown, with the bar at its foot.
struct BarInWindow
{
    BarInWindow() : bar(new CClientStatusBar(&window))
    {
        window.setStatusBar(bar);
        window.resize(780, 300);
        window.show();
    }
    // Declared before bar, because the constructor passes its address as the parent, and the
    // window must be built by then.
    QMainWindow window;
    // Owned by the window, which deletes it as its child; nothing here may delete it.
    CClientStatusBar* bar;
};

TEST(ClientStatusBar, LongTextsAreCutToTheirPanesAndLeaveTheWindowsWidthAlone)
{
    const QString long_text = QStringLiteral("Synchronizing Document and Message Changes... ").repeated(4);
    const struct
    {
        int pane;
        std::function<void(CClientStatusBar&)> write;
    } cases[] = {
        {0, [&](CClientStatusBar& bar) { bar.SetPaneText(0, long_text); }},
        {1, [&](CClientStatusBar& bar) { bar.SetPaneText(1, long_text); }},
        {3, [](CClientStatusBar& bar) { bar.SetSentText(false, 4294967295u); }},
        {5, [&](CClientStatusBar& bar) { bar.SetConnectionState(ConnectionDisplay::Online, long_text); }},
        {6, [&](CClientStatusBar& bar) { bar.SetPaneText(6, long_text); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pane);
        BarInWindow shown;
        QMainWindow& window = shown.window;
        CClientStatusBar* bar = shown.bar;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Taken while the panes are still empty. A text that raised this minimum would make the
        // main window grow to fit it, which the comparison further down rules out.
        const int empty_minimum = bar->minimumSizeHint().width();

        c.write(*bar);
        QCoreApplication::processEvents();
        // A picture that comes lays the bar out again, as changes of state do.
        bar->SetPaneIcon(CClientStatusBar::kSecureDeletePane, StatusIcon::SecureDeleteIdle);
        QCoreApplication::processEvents();

        EXPECT_EQ(window.width(), 780) << "the window keeps the width it was given";
        EXPECT_LE(bar->minimumSizeHint().width(), empty_minimum);
        const QString written = bar->PaneText(c.pane);
        const StatusPane* pane = bar->findChildren<StatusPane*>(Qt::FindDirectChildrenOnly)[c.pane];
        // The bar keeps the text as written and only the pane's display is shortened, so the two
        // must differ.
        EXPECT_NE(pane->ShownText(), written) << "cut to the pane";
        // 0x2026 is the ellipsis character, a single character and not three dots.
        EXPECT_TRUE(pane->ShownText().endsWith(QChar(0x2026))) << pane->ShownText().toStdString();
        EXPECT_LE(pane->fontMetrics().horizontalAdvance(pane->ShownText()), bar->PaneRect(c.pane).width());
    }
}

TEST(ClientStatusBar, ACutTextComesBackWholeWhenItsPaneGrows)
{
    BarInWindow shown;
    QMainWindow& window = shown.window;
    CClientStatusBar* bar = shown.bar;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString text = QStringLiteral("Document modified by alice: Survey of the year.txt");
    bar->SetPaneText(0, text);
    const StatusPane* message = bar->findChildren<StatusPane*>(Qt::FindDirectChildrenOnly)[0];
    // The text has to be cut at 780 pixels first, or its return after the resize would show
    // nothing.
    ASSERT_NE(message->ShownText(), text);

    window.resize(1600, 300);
    QCoreApplication::processEvents();

    EXPECT_EQ(message->ShownText(), text);
    // The full text is kept beside the cut one, which is what allows it to come back without being
    // written again.
    EXPECT_EQ(bar->PaneText(0), text);
}

TEST(ClientStatusBar, ATextShownAgainIsCutToThePanesPresentWidthAndFont)
{
    BarInWindow shown;
    QMainWindow& window = shown.window;
    CClientStatusBar* bar = shown.bar;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString sending =
        QStringLiteral("Sending the message to bob, carol and the whole of the office...");
    const QString sent = QStringLiteral("Message sent");
    StatusPane* message = bar->findChildren<StatusPane*>(Qt::FindDirectChildrenOnly)[0];
    // Another text goes in between, since writing a text the pane already holds counts as no
    // change, and the cut would not be tried anew.
    const auto show = [&](const QString& text) {
        bar->SetPaneText(0, sent);
        bar->SetPaneText(0, text);
        QCoreApplication::processEvents();
        return message->ShownText();
    };
    const auto fits = [&](const QString& shown) {
        return message->fontMetrics().horizontalAdvance(shown) <= bar->PaneRect(0).width();
    };

    const QString cut = show(sending);
    ASSERT_NE(cut, sending);
    // Leaves enough characters for the cut with the larger font to be clearly shorter.
    ASSERT_GT(cut.size(), 8) << cut.toStdString();
    // Guards against a remembered cut that differs from a newly made one, while width and font are
    // unchanged.
    EXPECT_EQ(show(sending), cut) << "the same text at the same width";

    QFont larger = message->font();
    // A font given in pixels reports a point size of -1, so the size is doubled in the unit the
    // font really uses.
    if (larger.pointSizeF() > 0)
        larger.setPointSizeF(larger.pointSizeF() * 2);
    else
        larger.setPixelSize(larger.pixelSize() * 2);
    message->setFont(larger);
    QCoreApplication::processEvents();
    // The sentence is the one shown before, so a cut kept from the smaller font would come out too
    // long here.
    const QString larger_cut = show(sending);
    EXPECT_LT(larger_cut.size(), cut.size()) << larger_cut.toStdString();
    EXPECT_TRUE(fits(larger_cut));

    // Wide enough for the sentence even in the doubled font, which stays set.
    window.resize(2400, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(show(sending), sending) << "the pane now holds it whole";
}

TEST(ClientStatusBar, ANewTextLaysOutNothingAgainUnlessItsPaneAsksForOtherRoom)
{
    BarInWindow shown;
    QMainWindow& window = shown.window;
    CClientStatusBar* bar = shown.bar;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bar->SetPaneText(0, QStringLiteral("Ready"));
    bar->SetPaneText(1, QStringLiteral("Online"));
    Settle();
    StatusPane* message = bar->findChildren<StatusPane*>(Qt::FindDirectChildrenOnly)[0];
    // Made after Settle, so that the requests of the first layout are not counted.
    vc::test::LayoutRequestCounter requests({&window, bar, message});

    // A short text, a shorter one, one too long for its pane and one with markup characters: none
    // of them may cause a new layout.
    const QString texts[] = {
        QStringLiteral("Sending message to bob..."), QStringLiteral("Message sent"),
        QStringLiteral("Sending the message to bob, carol and the whole office... ").repeated(3),
        QStringLiteral("<b>alice</b> & bob")};
    for (const QString& text : texts) {
        bar->SetPaneText(0, text);
        bar->SetPaneText(1, text);
        Settle();
        EXPECT_EQ(requests.Take(), 0) << text.toStdString();

        // What shows is what a bar given this text from the start shows.
        QMainWindow fresh_window;
        // Goes through the same start texts at the same window size, so a difference in the
        // pictures below can only come from what the long-used bar kept from earlier texts.
        auto* fresh = new CClientStatusBar(&fresh_window);
        fresh_window.setStatusBar(fresh);
        fresh_window.resize(window.size());
        fresh->SetPaneText(0, QStringLiteral("Ready"));
        fresh->SetPaneText(1, QStringLiteral("Online"));
        fresh_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh_window));
        fresh->SetPaneText(0, text);
        fresh->SetPaneText(1, text);
        Settle();
        // Skipping the layout must not leave anything stale behind, so the whole bar is compared
        // pixel by pixel.
        EXPECT_EQ(bar->grab().toImage(), fresh->grab().toImage()) << text.toStdString();
        EXPECT_EQ(message->sizeHint(),
                  fresh->findChildren<StatusPane*>(Qt::FindDirectChildrenOnly)[0]->sizeHint());
    }

    // A pane that needs another height asks for its room again.
    QFont larger = message->font();
    if (larger.pointSizeF() > 0)
        larger.setPointSizeF(larger.pointSizeF() * 3);
    else
        larger.setPixelSize(larger.pixelSize() * 3);
    // Read before the font changes, as the base for the comparison at the end.
    const int height = message->sizeHint().height();
    message->setFont(larger);
    bar->SetPaneText(0, QStringLiteral("Sending message to bob..."));
    Settle();
    // The counterpart to the zeros above: a pane that grows taller must still ask for its room, or
    // the larger text would be clipped.
    EXPECT_GT(requests.Take(), 0);
    EXPECT_GT(message->sizeHint().height(), height);
}

} // namespace
} // namespace vc::shell
