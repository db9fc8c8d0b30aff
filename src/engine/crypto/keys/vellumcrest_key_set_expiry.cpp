#include "engine/crypto/keys/vellumcrest_key_set_expiry.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"

#include <ctime>
#include <limits>

std::int32_t KeySetLifetimeMonths(std::int32_t expiry_months, std::int32_t maximum_months)
{
    if (maximum_months == -1)
        return expiry_months;
    if (expiry_months == -1)
        return maximum_months;
    return maximum_months < expiry_months ? maximum_months : expiry_months;
}

std::int64_t AddCalendarMonthsAtMidnight(std::int64_t creation_time, std::int32_t months)
{
    const std::time_t created = static_cast<std::time_t>(creation_time);
    std::tm date{};
    if (localtime_r(&created, &date) == nullptr)
        return std::numeric_limits<std::int64_t>::min();
    // Months counted from year 0 so that the carry into the year (and, for a
    // negative lifetime read from a damaged record, the borrow) is one division.
    const std::int64_t month_number = (static_cast<std::int64_t>(date.tm_year) + 1900) * 12 + date.tm_mon +
                                      static_cast<std::int64_t>(months);
    std::int64_t year = month_number / 12;
    std::int64_t month = month_number % 12;
    if (month < 0) {
        month += 12;
        year -= 1;
    }
    if (year < 1 || year - 1900 > std::numeric_limits<int>::max())
        return year < 1 ? 0 : std::numeric_limits<std::int64_t>::max();
    int day = date.tm_mday;
    EnsureValidMonthDay(static_cast<int>(year), &day, static_cast<int>(month) + 1);
    std::tm midnight{};
    midnight.tm_year = static_cast<int>(year - 1900);
    midnight.tm_mon = static_cast<int>(month);
    midnight.tm_mday = day;
    midnight.tm_isdst = -1; // daylight saving as the system knows it for that day
    const std::time_t result = std::mktime(&midnight);
    if (result == static_cast<std::time_t>(-1))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(result);
}
