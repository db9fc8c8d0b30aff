/*
 * Alternates between checking the condition and short rounds of Qt event processing until the
 * condition holds or the deadline passes.
 */
#include "support/ui/wait_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace vc::test {

bool WaitUntil(const std::function<bool()>& condition, int timeout_milliseconds)
{
    const QDeadlineTimer deadline(timeout_milliseconds);
    // The condition is checked before the deadline, so even a timeout of zero tests it once.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace vc::test
