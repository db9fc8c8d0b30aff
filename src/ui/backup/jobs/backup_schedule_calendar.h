#pragma once
// The local calendar as the backup schedule reads it: the date, hour and
// minute of a time in the local time zone, the moment of a date at an hour
// and minute, and stepping back by whole days.
//
// A day is stepped back on the calendar, never by subtracting 86,400
// seconds: on the days summer time begins or ends a day is 23 or 25 hours
// long, and a moment built again from the day before at the same hour and
// minute keeps the schedule's local time of day.
//
// Times may come from other users' objects: a time without a local calendar
// date, or a date whose moment the system cannot represent, gives no value
// instead of a result.
#include <cstdint>
#include <optional>

namespace vc::backup {

struct LocalDate
{
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to the length of the month
};

struct LocalTimeOfDay
{
    int hour = 0;
    int minute = 0;
};

// The local date of a time.
std::optional<LocalDate> LocalDateOf(std::int64_t time);
// The local hour and minute of a time.
std::optional<LocalTimeOfDay> LocalTimeOfDayOf(std::int64_t time);
// The moment of the date at the hour and minute, seconds 0. An hour that the
// start of summer time skips is read as the system does (moved on by the
// skipped hour); one that its end repeats takes the system's choice.
std::optional<std::int64_t> LocalMoment(const LocalDate& date, const LocalTimeOfDay& time_of_day);
// The date before (the last day of the month before on the first of a month).
// For the days of the clock's "now": a date before the year 1 is fatal.
LocalDate DayBefore(const LocalDate& date);
// 1 = Sunday to 7 = Saturday.
int WeekdayOf(const LocalDate& date);
// True when a's month comes before b's (years first).
bool MonthIsEarlier(const LocalDate& a, const LocalDate& b);

} // namespace vc::backup
