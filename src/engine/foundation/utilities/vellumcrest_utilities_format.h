#pragma once
// Locale-aware texts for numbers, dates and times (the user's locale from the
// environment), ordinal day texts and the calendar clamp.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// Times are seconds since 1970-01-01 UTC, shown as local time. Times come
// with records from other users; one that has no local calendar date (year
// beyond what the system calendar holds) is shown as kInvalidDateText, in
// place of the whole date, time or date and time.
inline constexpr char kInvalidDateText[] = "(invalid date)";
// True when the time has a local calendar date.
bool IsCalendarTime(std::int64_t time);
std::string NumberFormat(std::int64_t value);
std::string DateFormat(std::int64_t time);
std::string DateFormat(const std::int64_t* time);
std::string LongDateFormat(std::int64_t time);
std::string LongDateFormat(const std::int64_t* time);
std::string TimeFormat(std::int64_t time);
std::string TimeFormat(const std::int64_t* time);
std::string DateTimeFormat(std::int64_t time);
std::string DateTimeFormat(const std::int64_t* time);
std::string LongDateTimeFormat(std::int64_t time);
std::string LongDateTimeFormat(const std::int64_t* time);
// Copy into a caller's buffer of size characters, cut to size - 1; the
// temporary text is wiped afterwards.
void DateTimeFormatTruncated(std::size_t size, std::int64_t time, char* buffer);
void TimeFormatToBuffer(std::size_t size, std::int64_t time, char* buffer);
// 1 = Sunday ... 7 = Saturday.
std::string DayOfWeekFormat(int index);
// "1st", "2nd", "11th" ...; a day outside 1 to 31 is fatal.
std::string DayOfMonthFormat(int day);
// Clamps day to the length of the month; bad month, year or day is fatal.
void EnsureValidMonthDay(int year, int* day, int month);

namespace vc {
// The grouping step of NumberFormat: digits grouped from the right by a C
// locale grouping string ("\3" = threes; CHAR_MAX or its end = no more groups,
// its last size repeats).
std::string FormatGroupedNumber(std::int64_t value, std::string_view separator, std::string_view grouping);
} // namespace vc
