#pragma once
// Calendar arithmetic of a key set's lifetime: months are added to the local
// calendar date of its creation, and the key set expires at the local midnight
// that starts the resulting day.
#include <cstdint>

// The lifetime in months from the key set's own lifetime and the policy's
// maximum, either -1 for "unlimited": the smaller of the two limited values,
// or -1 when both are unlimited.
std::int32_t KeySetLifetimeMonths(std::int32_t expiry_months, std::int32_t maximum_months);

// Local midnight starting the day that lies months calendar months after the
// local date of creation_time (31 January + 1 month = the last day of
// February). A date beyond what the system calendar can represent comes back
// as the largest time value; a creation time without a calendar date (from a
// damaged or hostile record) as the smallest, so that it counts as expired.
std::int64_t AddCalendarMonthsAtMidnight(std::int64_t creation_time, std::int32_t months);
