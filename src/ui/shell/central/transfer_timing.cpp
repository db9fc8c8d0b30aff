/*
 * Throttles progress reports and words elapsed times, with no state of its own: the caller keeps
 * last_tick.
 */
#include "ui/shell/central/transfer_timing.h"

namespace vc::shell {

bool PassProgressReport(double progress, std::uint32_t now, std::uint32_t& last_tick)
{
    // Unsigned subtraction keeps the interval right across the tick's wrap.
    if (progress != 1.0 && now - last_tick <= kProgressReportInterval)
        return false;
    // Dropped reports leave last_tick alone, so frequent ones cannot keep pushing the next one
    // back.
    last_tick = now;
    return true;
}

QString ElapsedText(std::uint32_t elapsed_milliseconds)
{
    const double elapsed = elapsed_milliseconds;
    // The integer limits choose the unit before any rounding: 90000 gives " (1.5 mins)".
    if (elapsed_milliseconds < 1000)
        return QString::asprintf(" (%d ms)", static_cast<int>(elapsed_milliseconds));
    if (elapsed_milliseconds < 60000)
        return QString::asprintf(" (%0.1f secs)", elapsed * 0.001);
    if (elapsed_milliseconds < 3600000)
        return QString::asprintf(" (%0.1f mins)", elapsed / 60000.0);
    return QString::asprintf(" (%0.1f hrs)", elapsed / 3600000.0);
}

} // namespace vc::shell
