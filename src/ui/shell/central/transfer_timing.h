#pragma once
// The two timing rules of running transfers: how often a progress report is
// passed on to the areas, and how a finished transfer's duration reads in
// the status bar. Ticks are 32-bit milliseconds that may wrap.
#include <QString>

#include <cstdint>

namespace vc::shell {

// A report within this many milliseconds of the last one passed on is dropped.
inline constexpr std::uint32_t kProgressReportInterval = 1000;

// Whether a progress report goes on to the area. The final report (exactly
// 1.0) always does; otherwise only when more than the interval has passed
// since last_tick. A report that goes on moves last_tick to now.
bool PassProgressReport(double progress, std::uint32_t now, std::uint32_t& last_tick);

// " (%d ms)" below a second, " (%0.1f secs)" below a minute, " (%0.1f mins)"
// below an hour, else " (%0.1f hrs)".
QString ElapsedText(std::uint32_t elapsed_milliseconds);

} // namespace vc::shell
