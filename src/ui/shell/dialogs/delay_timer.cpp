#include "ui/shell/dialogs/delay_timer.h"

QtDelayTimer::QtDelayTimer()
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // A copy: what runs may stop or restart the timer.
        const std::function<void()> fired = fired_;
        if (fired)
            fired();
    });
}

void QtDelayTimer::Start(int milliseconds, std::function<void()> fired)
{
    fired_ = std::move(fired);
    timer_.start(milliseconds);
}

void QtDelayTimer::Stop()
{
    timer_.stop();
    fired_ = nullptr;
}
