#include "ui/backup/jobs/backup_schedule_calendar.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"

#include <ctime>

namespace vc::backup {

namespace {

std::optional<std::tm> LocalFieldsOf(std::int64_t time)
{
    const std::time_t when = static_cast<std::time_t>(time);
    std::tm fields{};
    if (!localtime_r(&when, &fields))
        return std::nullopt;
    return fields;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysSinceEpoch(const LocalDate& date)
{
    const std::int64_t year = static_cast<std::int64_t>(date.year) - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t month_from_march = (date.month + 9) % 12;
    const std::int64_t day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

} // namespace

std::optional<LocalDate> LocalDateOf(std::int64_t time)
{
    const std::optional<std::tm> fields = LocalFieldsOf(time);
    // A year that does not fit an int has no date we could step through.
    if (!fields || fields->tm_year > 0x7FFFFFFF - 1900)
        return std::nullopt;
    return LocalDate{fields->tm_year + 1900, fields->tm_mon + 1, fields->tm_mday};
}

std::optional<LocalTimeOfDay> LocalTimeOfDayOf(std::int64_t time)
{
    const std::optional<std::tm> fields = LocalFieldsOf(time);
    if (!fields)
        return std::nullopt;
    return LocalTimeOfDay{fields->tm_hour, fields->tm_min};
}

std::optional<std::int64_t> LocalMoment(const LocalDate& date, const LocalTimeOfDay& time_of_day)
{
    std::tm fields{};
    fields.tm_year = date.year - 1900;
    fields.tm_mon = date.month - 1;
    fields.tm_mday = date.day;
    fields.tm_hour = time_of_day.hour;
    fields.tm_min = time_of_day.minute;
    fields.tm_sec = 0;
    fields.tm_isdst = -1; // whichever offset the zone has on that date
    const std::time_t moment = std::mktime(&fields);
    // With seconds 0 the moment is never -1 (23:59:59 before 1970), so -1
    // is mktime's failure.
    if (moment == static_cast<std::time_t>(-1))
        return std::nullopt;
    return static_cast<std::int64_t>(moment);
}

LocalDate DayBefore(const LocalDate& date)
{
    if (date.day > 1)
        return LocalDate{date.year, date.month, date.day - 1};
    LocalDate before{date.year, date.month - 1, 31};
    if (before.month == 0) {
        before.year -= 1;
        before.month = 12;
    }
    EnsureValidMonthDay(before.year, &before.day, before.month);
    return before;
}

int WeekdayOf(const LocalDate& date)
{
    // 1970-01-01 was a Thursday, the fifth day of a week that starts on Sunday.
    const std::int64_t days = DaysSinceEpoch(date);
    return static_cast<int>(((days % 7) + 7 + 4) % 7) + 1;
}

bool MonthIsEarlier(const LocalDate& a, const LocalDate& b)
{
    return a.year < b.year || (a.year == b.year && a.month < b.month);
}

} // namespace vc::backup
