#pragma once
// Turning a benchmark's event loop until what it waits for has happened.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace vc::bench {

// Turns the event loop until the condition holds (false at the deadline),
// looking after each batch of events. A wake timer of wake_milliseconds
// bounds the rest between looks; a slow one leaves the processor to other
// threads.
inline bool RunUntil(const std::function<bool()>& condition, int milliseconds, int wake_milliseconds = 5)
{
    QTimer wake;
    wake.start(wake_milliseconds);
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace vc::bench
