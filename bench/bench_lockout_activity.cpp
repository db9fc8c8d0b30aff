// What the idle lockout's activity check adds to every event the program
// delivers: a mix of pointer moves to new places, key presses, paints and the
// engine's posted codes, marked as the desktop's, sent to one object, plainly, through an event filter
// that does nothing (the reference), and through a filter that asks the
// lockout's activity table and notes the time, as the main window's does.
// Figures in nanoseconds per event, the best of five; VC_BENCH_EVENTS sets
// another number of events.
#include "bench_support.h"
#include "ui/components/messages/window_message.h"
#include "ui/shell/lockout/lockout_activity.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int kEvents = qEnvironmentVariableIsSet("VC_BENCH_EVENTS")
                        ? qEnvironmentVariableIntValue("VC_BENCH_EVENTS")
                        : 1'000'000;
constexpr int kRepetitions = 5;
constexpr int kMixSize = 64;

class NothingFilter final : public QObject
{
protected:
    bool eventFilter(QObject*, QEvent*) override { return false; }
};

class ActivityFilter final : public QObject
{
public:
    std::int64_t last_activity = 0;
    std::int64_t now = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (table_.IsUserActivity(*event))
            last_activity = ++now;
        return false;
    }

private:
    vc::shell::LockoutActivityTable table_;
};

// The mix: every fourth event a move to a new place, then a key, a paint and an engine code.
std::vector<std::unique_ptr<QEvent>> MakeMix()
{
    std::vector<std::unique_ptr<QEvent>> mix;
    for (int i = 0; i < kMixSize / 4; ++i) {
        mix.push_back(std::make_unique<QMouseEvent>(QEvent::MouseMove, QPointF(i, i), QPointF(i, 2 * i),
                                                    Qt::NoButton, Qt::NoButton, Qt::NoModifier));
        mix.push_back(std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
        mix.push_back(std::make_unique<QPaintEvent>(QRect(0, 0, 10, 10)));
        mix.push_back(std::make_unique<WindowMessageEvent>(3025 + 0x11, 1, 2));
    }
    for (const std::unique_ptr<QEvent>& event : mix)
        QSpontaneKeyEvent::setSpontaneous(event.get());
    return mix;
}

double BestNanosecondsPerEvent(QObject& receiver, const std::vector<std::unique_ptr<QEvent>>& mix)
{
    double best = 1e300;
    for (int r = 0; r < kRepetitions; ++r) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kEvents; ++i)
            // As the desktop's events arrive: sendEvent would make them the program's own.
            QCoreApplication::instance()->notify(&receiver,
                                                 mix[static_cast<std::size_t>(i % kMixSize)].get());
        best = std::min(best, vc::bench::seconds(Clock::now() - start) * 1e9 / kEvents);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QObject receiver;
    const std::vector<std::unique_ptr<QEvent>> mix = MakeMix();

    const double plain = BestNanosecondsPerEvent(receiver, mix);
    double nothing = 0;
    {
        NothingFilter filter;
        application.installEventFilter(&filter);
        nothing = BestNanosecondsPerEvent(receiver, mix);
        application.removeEventFilter(&filter);
    }
    double activity = 0;
    {
        ActivityFilter filter;
        application.installEventFilter(&filter);
        activity = BestNanosecondsPerEvent(receiver, mix);
        application.removeEventFilter(&filter);
        vc::bench::require(filter.now > 0, "no input counted as activity");
    }
    std::printf("events: %d (mix of %d)\n", kEvents, kMixSize);
    std::printf("plain delivery:          %8.1f ns/event\n", plain);
    std::printf("do-nothing filter:       %8.1f ns/event\n", nothing);
    std::printf("lockout activity filter: %8.1f ns/event (%.2f x the do-nothing filter)\n", activity,
                activity / nothing);
    return 0;
}
