// The steady scroll bar: a change of range or value repaints the bar only when
// the handle's place or length, or the value's being at an end, changes; the
// bar on screen always shows its current state.
#include "ui/components/scrolling/steady_scroll_bar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>

namespace steady_scroll_bar_test {

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Runs what a change queued: the comparison of the picture, then the repaint
// it may ask for.
void Settle()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::sendPostedEvents();
}

struct Case
{
    const char* what;
    int maximum;
    int value;
    std::function<void(QScrollBar&)> change;
    bool repaints;
};

TEST(SteadyScrollBar, RepaintsWhenTheHandleOrAnEndChanges)
{
    const Case cases[] = {
        {"a long list grows by a row and scrolls to it", 1000, 1000,
         [](QScrollBar& bar) {
             bar.setRange(0, 1001);
             bar.setValue(1001);
         },
         false},
        {"the value leaves the end", 1000, 1000, [](QScrollBar& bar) { bar.setValue(999); }, true},
        {"the value reaches the end", 1000, 999, [](QScrollBar& bar) { bar.setValue(1000); }, true},
        {"the handle moves", 10, 0, [](QScrollBar& bar) { bar.setValue(5); }, true},
        {"the handle grows", 100, 0, [](QScrollBar& bar) { bar.setRange(0, 5); }, true},
        {"the value moves and comes back before the loop runs", 10, 5,
         [](QScrollBar& bar) {
             bar.setValue(6);
             bar.setValue(5);
         },
         false},
    };
    for (const Case& c : cases) {
        CSteadyScrollBar bar(Qt::Vertical);
        bar.setRange(0, c.maximum);
        bar.setPageStep(8);
        bar.setValue(c.value);
        bar.resize(16, 120);
        PaintCounter counter;
        bar.installEventFilter(&counter);
        bar.show();
        ASSERT_TRUE(bar.windowHandle() != nullptr) << c.what;
        Settle();
        ASSERT_GT(counter.paints, 0) << c.what;
        const int before = counter.paints;
        c.change(bar);
        Settle();
        EXPECT_EQ(counter.paints > before, c.repaints) << c.what;
        // What the screen shows is the bar as it now draws itself.
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(bar.winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage drawn = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, drawn) << c.what;
    }
}

} // namespace steady_scroll_bar_test
