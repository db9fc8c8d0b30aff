// The steady tool bar: greying the bar repaints its buttons, and its panel
// only where the panel's look changes; every pixel of the window whose
// drawing changed is repainted.
#include "support/ui/layout_request_counter.h"
#include "support/ui/wait_until.h"
#include "ui/components/menus/steady_tool_bar.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

namespace steady_tool_bar_test {

// The regions painted in a window's widgets, in the window's coordinates.
class PaintRecorder : public QObject
{
public:
    // Only the window and the children that exist now are watched. A widget added later would
    // paint unrecorded, so build the recorder once the window has all its content.
    explicit PaintRecorder(QWidget& window) : window_(window)
    {
        window.installEventFilter(this);
        for (QWidget* widget : window.findChildren<QWidget*>())
            widget->installEventFilter(this);
    }

    QRegion painted;
    // Kept in the bar's own coordinates, unlike the region above, so that it can be set directly
    // against the bar's rect() and its buttons' geometry().
    QRegion bar_painted;
    // While this is null no widget matches, and bar_painted stays empty.
    const QWidget* bar = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            // A paint event's region is relative to the widget that receives it. Moving it by the
            // widget's origin in the window lets paints of nested widgets add up in one region.
            painted += region.translated(widget->mapTo(&window_, QPoint()));
            if (widget == bar)
                bar_painted += region;
        }
        // The base class answers false, so the event still reaches the widget and the window is
        // really drawn while being recorded.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& window_;
};

void Settle()
{
    // Handling one event can post another, such as a layout request that leads to a repaint, so a
    // single turn could return with work still queued.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

QImage Drawn(QWidget& window)
{
    // One fixed format without alpha makes the drawings comparable pixel by pixel.
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels that differ between two drawings of the window.
QRegion Changed(const QImage& before, const QImage& after)
{
    QRegion changed;
    // The bounds come from the first drawing alone, so both must have the same size; the window is
    // not resized between them.
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                changed += QRect(x, y, 1, 1);
    return changed;
}

TEST(SteadyToolBar, GreyingRepaintsThePanelOnlyWhereItsLookChanges)
{
    struct Case
    {
        const char* what;
        bool panel_greys;
    } const cases[] = {
        {"a panel that looks the same greyed", false},
        {"a panel whose colour greys", true},
    };
    for (const Case& c : cases) {
        QMainWindow window;
        if (c.panel_greys) {
            QPalette palette = window.palette();
            // Only the disabled group's colour changes. The enabled panel looks as before, and
            // greying the bar then alters the panel itself and not just its buttons.
            palette.setColor(QPalette::Disabled, QPalette::Window, QColor(90, 20, 20));
            window.setPalette(palette);
        }
        auto* bar = new CSteadyToolBar(QStringLiteral("Toolbar"), &window);
        bar->setMovable(false);
        window.addToolBar(Qt::TopToolBarArea, bar);
        for (const QString& text : {QStringLiteral("One"), QStringLiteral("Two")})
            bar->addAction(text);
        window.setCentralWidget(new QLabel(QStringLiteral("text")));
        window.resize(400, 200);
        PaintRecorder recorder(window);
        recorder.bar = bar;
        window.show();
        window.activateWindow();
        // Becoming the active window repaints the bar as well.
        ASSERT_TRUE(vc::test::WaitUntil([&] {
            return !recorder.painted.isEmpty() && window.isActiveWindow();
        })) << c.what;
        Settle();

        // The bar starts out enabled, so disabling it first makes both rounds a real change;
        // setting the state it already has would repaint nothing.
        for (const bool enabled : {false, true}) {
            // A grab paints the window too: it is made before recording.
            const QImage before = Drawn(window);
            recorder.painted = {};
            recorder.bar_painted = {};
            bar->setEnabled(enabled);
            Settle();
            // Copied before the second grab below, whose own paints would otherwise be recorded
            // too and hide a missing repaint.
            const QRegion painted = recorder.painted;
            const QRegion bar_painted = recorder.bar_painted;
            EXPECT_EQ(bar->isEnabled(), enabled) << c.what;
            QRegion buttons;
            for (QToolButton* button : bar->findChildren<QToolButton*>()) {
                EXPECT_EQ(button->isEnabled(), enabled) << c.what;
                // A tool bar also holds a hidden extension button. Its geometry must not count as
                // button area, or stray painting of the panel there would go unnoticed.
                if (button->isVisible())
                    buttons += button->geometry();
            }
            // Nothing left after taking the painted region from the bar's rectangle means that
            // every pixel of the bar was repainted.
            const bool whole_bar = (QRegion(bar->rect()) - bar_painted).isEmpty();
            EXPECT_EQ(whole_bar, c.panel_greys) << c.what << " enabled " << enabled;
            // Where the panel looks the same greyed, any painted pixel outside the visible buttons
            // is needless work and fails the case.
            if (!c.panel_greys)
                EXPECT_TRUE((bar_painted - buttons).isEmpty()) << c.what << " enabled " << enabled;
            // Checked in one direction only: painting more than changed is allowed here, but a
            // changed pixel outside the painted region would have stayed stale on screen.
            EXPECT_TRUE((Changed(before, Drawn(window)) - painted).isEmpty())
                << c.what << " enabled " << enabled;
        }
    }
}

// A window with a tool bar of three actions, showing their texts too.
struct BarWindow
{
    // Takes a bar made without a parent. The window becomes its parent and deletes it, so the
    // caller must not.
    explicit BarWindow(QToolBar* made) : bar(made)
    {
        bar->setParent(&window);
        bar->setMovable(false);
        // With text and icon side by side, a change to either one alters the room the button
        // needs.
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        window.addToolBar(Qt::TopToolBarArea, bar);
        for (const QString& text : {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}) {
            QAction* action = bar->addAction(text);
            // Without this, setChecked would have no effect and the "checked" case would test
            // nothing.
            action->setCheckable(true);
            actions.push_back(action);
        }
        window.setCentralWidget(new QLabel(QStringLiteral("text")));
        window.resize(500, 200);
        window.show();
    }
    // Where each action's button lies and how it shows.
    std::vector<std::tuple<QRect, bool, bool, bool>> Buttons() const
    {
        std::vector<std::tuple<QRect, bool, bool, bool>> buttons;
        for (QAction* action : actions) {
            const auto* button = qobject_cast<const QToolButton*>(bar->widgetForAction(action));
            buttons.emplace_back(button->geometry(), button->isVisible(), button->isEnabled(),
                                 button->isChecked());
        }
        return buttons;
    }

    QMainWindow window;
    QToolBar* bar;
    // In the order they were added, so index 1 is "Two", the middle button.
    std::vector<QAction*> actions;
};

// A plain QToolBar given the same change serves as the reference: the steady bar may save layouts,
// but must end up with the same buttons and the same geometry.
TEST(SteadyToolBar, AnActionsChangeLaysTheWindowOutOnlyWhenItsButtonsRoomChanges)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::darkGreen);
    struct Case
    {
        const char* what;
        std::function<void(QAction&)> change;
        bool lays_out;
    } const cases[] = {
        {"disabled", [](QAction& action) { action.setEnabled(false); }, false},
        {"checked", [](QAction& action) { action.setChecked(true); }, false},
        {"a tip", [](QAction& action) { action.setToolTip(QStringLiteral("Another tip")); }, false},
        {"hidden", [](QAction& action) { action.setVisible(false); }, true},
        {"a longer text", [](QAction& action) { action.setText(QStringLiteral("A much longer text")); },
         true},
        {"a picture", [&](QAction& action) { action.setIcon(QIcon(picture)); }, true},
        {"a larger font",
         [](QAction& action) {
             QFont font = action.font();
             font.setPixelSize(40);
             action.setFont(font);
         },
         true},
    };
    // Each case gets a fresh pair of windows, so that one change cannot add to the next.
    for (const Case& c : cases) {
        BarWindow steady(new CSteadyToolBar(QStringLiteral("Toolbar")));
        BarWindow plain(new QToolBar(QStringLiteral("Toolbar")));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&steady.window));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain.window));
        Settle();
        // Created after settling, so that the layout requests of the first showing are not taken
        // for the change's.
        vc::test::LayoutRequestCounter requests({&steady.window, steady.bar});

        // Changing the middle action also shows whether its neighbour follows: when "Two" grows,
        // "Three" has to move, which the comparison of the buttons catches.
        c.change(*steady.actions[1]);
        c.change(*plain.actions[1]);
        Settle();
        // Only whether a layout was requested matters, not how many requests one change leads to.
        EXPECT_EQ(requests.Take() > 0, c.lays_out) << c.what;
        EXPECT_EQ(steady.Buttons(), plain.Buttons()) << c.what;
        EXPECT_EQ(steady.bar->geometry(), plain.bar->geometry()) << c.what;
    }
}

} // namespace steady_tool_bar_test
