// The steady scroll bar: a change of range or value repaints the bar only when
// the handle's place or length, or the value's being at an end, changes, and
// a bar that does not repaint draws just what it drew before.
#include "support/ui/paint_counter.h"
#include "support/ui/wait_until.h"
#include "ui/components/scrolling/steady_scroll_bar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>

namespace steady_scroll_bar_test {

using vc::test::PaintCounter;

QImage Drawn(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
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
        QWidget window;
        auto* bar = new CSteadyScrollBar(Qt::Vertical, &window);
        bar->setRange(0, c.maximum);
        bar->setPageStep(8);
        bar->setValue(c.value);
        bar->setGeometry(0, 0, 16, 120);
        window.resize(40, 140);
        PaintCounter counter;
        bar->installEventFilter(&counter);
        window.show();
        window.activateWindow();
        // Becoming the active window repaints the bar as well.
        ASSERT_TRUE(vc::test::WaitUntil([&] { return counter.paints > 0 && window.isActiveWindow(); }))
            << c.what;
        vc::test::SettleRepaints();
        // A grab paints the bar too: it is made before counting.
        const QImage drawn_before = Drawn(*bar);
        const int before = counter.paints;
        c.change(*bar);
        vc::test::SettleRepaints();
        const bool repainted = counter.paints > before;
        EXPECT_EQ(repainted, c.repaints) << c.what;
        if (!repainted)
            EXPECT_EQ(Drawn(*bar), drawn_before) << c.what;
    }
}

} // namespace steady_scroll_bar_test
