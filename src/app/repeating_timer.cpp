#include "app/repeating_timer.h"

namespace vc::app {

QtRepeatingTimer::QtRepeatingTimer()
{
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // A copy: what runs may stop or restart the timer, or run a modal
        // loop in which the timer fires again.
        const std::function<void()> fired = fired_;
        if (fired)
            fired();
    });
}

void QtRepeatingTimer::Start(int period_milliseconds, std::function<void()> fired)
{
    fired_ = std::move(fired);
    timer_.start(period_milliseconds);
}

void QtRepeatingTimer::Stop()
{
    timer_.stop();
    fired_ = nullptr;
}

} // namespace vc::app
