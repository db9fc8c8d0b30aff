/*
 * Turns integers and times into text in the user's locale, and handles ordinal days and month
 * lengths. The date and time functions meet in format_time, which converts to local time and
 * applies one strftime pattern. Combined forms test the time first, then join two such texts. The
 * buffer variants build the full text, copy what fits and wipe the rest. The locale object is
 * created on first use and shared from then on.
 */
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <climits>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string.h>

namespace {

// The user's locale as the environment gives it; the C locale when the
// environment names one that is not installed.
locale_t user_locale()
{
    // Initialised once, even with several threads, so later changes to the environment have no
    // effect. The object is never freed, and the global locale of the process stays untouched.
    static const locale_t locale = [] {
        locale_t result = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        if (!result)
            result = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return result;
    }();
    if (!locale)
        VC_FATAL_TEXT("user_locale", "newlocale failed");
    return locale;
}

std::string format_time(std::int64_t time, const char* format, const char* function)
{
    const std::time_t when = static_cast<std::time_t>(time);
    std::tm fields{};
    // Fails when the year does not fit the int field of std::tm, which a 64-bit time can cause.
    if (!localtime_r(&when, &fields)) {
        LogMessageFormat("%s: time %lld has no calendar date", function, static_cast<long long>(time));
        return kInvalidDateText;
    }
    char buffer[256];
    const std::size_t length = strftime_l(buffer, sizeof buffer, format, &fields, user_locale());
    // strftime_l answers 0 both for a full buffer and for an empty result, so only an empty
    // pattern is excused here.
    if (length == 0 && format[0] != '\0')
        VC_FATAL(function);
    return std::string(buffer, length);
}

void copy_truncated(std::string text, std::size_t size, char* buffer)
{
    // A size of 0 leaves the buffer untouched; without this test size - 1 would wrap to a huge
    // value. With size 6, "12:34:56" is stored as "12:34" and a terminator.
    if (size > 0) {
        const std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
    }
    // The text was passed by value, so it can be wiped in place without touching a caller's
    // string.
    explicit_bzero(text.data(), text.size());
}

} // namespace

namespace vc {

std::string FormatGroupedNumber(std::int64_t value, std::string_view separator, std::string_view grouping)
{
    const bool negative = value < 0;
    // Through unsigned so that the smallest value negates without overflow.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits;
    // Runs at least once so that 0 gives "0" and not an empty text.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);

    std::string result;
    std::size_t remaining = digits.size();
    std::size_t group_index = 0;
    int group = 0;
    std::string tail;
    while (true) {
        // Once the sizes run out, group keeps its last value, which makes that size repeat. With
        // "\3\2" and ",", 1234567 gives 12,34,567.
        if (group_index < grouping.size())
            group = static_cast<unsigned char>(grouping[group_index++]);
        // An empty grouping leaves group at 0 and ends here. The "<=" keeps a separator from
        // leading the number: 123 in threes stays "123".
        if (group <= 0 || group == CHAR_MAX || separator.empty() ||
            remaining <= static_cast<std::size_t>(group))
            break;
        // Groups are cut from the right and put in front of the tail. For 1234567 in threes the
        // tail grows from ",567" to ",234,567", and the remaining "1" goes before it.
        tail.insert(0, std::string(separator) + digits.substr(remaining - group, group));
        remaining -= group;
    }
    result = (negative ? "-" : "") + digits.substr(0, remaining) + tail;
    return result;
}

} // namespace vc

bool IsCalendarTime(std::int64_t time)
{
    const std::time_t when = static_cast<std::time_t>(time);
    std::tm fields{};
    return localtime_r(&when, &fields) != nullptr;
}

std::string NumberFormat(std::int64_t value)
{
    const locale_t locale = user_locale();
    const char* separator = nl_langinfo_l(THOUSEP, locale);
    const char* grouping = nl_langinfo_l(GROUPING, locale);
    // The separator may be several bytes long in UTF-8 locales, hence text rather than a char.
    return vc::FormatGroupedNumber(value, separator ? separator : "", grouping ? grouping : "");
}

std::string DateFormat(std::int64_t time)
{
    return format_time(time, "%x", "DateFormat");
}
// The pointer overloads read through the pointer at once, so it must not be null.
std::string DateFormat(const std::int64_t* time)
{
    return DateFormat(*time);
}

std::string LongDateFormat(std::int64_t time)
{
    // The "-" in "%-d" is a GNU extension that drops the padding: "5", not "05".
    return format_time(time, "%A, %-d %B %Y", "LongDateFormat");
}
std::string LongDateFormat(const std::int64_t* time)
{
    return LongDateFormat(*time);
}

std::string TimeFormat(std::int64_t time)
{
    return format_time(time, "%X", "TimeFormat");
}
std::string TimeFormat(const std::int64_t* time)
{
    return TimeFormat(*time);
}

std::string DateTimeFormat(std::int64_t time)
{
    if (!IsCalendarTime(time))
        return DateFormat(time); // the fixed text once, not once per half
    return DateFormat(time) + " " + TimeFormat(time);
}
std::string DateTimeFormat(const std::int64_t* time)
{
    return DateTimeFormat(*time);
}

std::string LongDateTimeFormat(std::int64_t time)
{
    if (!IsCalendarTime(time))
        return LongDateFormat(time);
    return LongDateFormat(time) + ", " + TimeFormat(time);
}
std::string LongDateTimeFormat(const std::int64_t* time)
{
    return LongDateTimeFormat(*time);
}

void DateTimeFormatTruncated(std::size_t size, std::int64_t time, char* buffer)
{
    copy_truncated(DateTimeFormat(time), size, buffer);
}

void TimeFormatToBuffer(std::size_t size, std::int64_t time, char* buffer)
{
    copy_truncated(TimeFormat(time), size, buffer);
}

std::string DayOfWeekFormat(int index)
{
    // 4 January 1970 was a Sunday; only the weekday field matters to "%A".
    std::tm fields{};
    fields.tm_year = 70;
    fields.tm_mday = index + 3;
    // Maps 1 to 0 (Sunday) and 7 to 6. The added 7 is needed because % keeps the sign: index 0
    // gives -1, then 6, a Saturday. Indexes outside the week therefore wrap.
    fields.tm_wday = ((index - 1) % 7 + 7) % 7;
    char buffer[128];
    const std::size_t length = strftime_l(buffer, sizeof buffer, "%A", &fields, user_locale());
    return std::string(buffer, length);
}

std::string DayOfMonthFormat(int day)
{
    if (day < 1 || day > 31)
        VC_FATAL("DayOfMonthFormat");
    const char* suffix = "th";
    // The days are listed instead of testing the last digit, so 11, 12 and 13 keep "th".
    if (day == 1 || day == 21 || day == 31)
        suffix = "st";
    else if (day == 2 || day == 22)
        suffix = "nd";
    else if (day == 3 || day == 23)
        suffix = "rd";
    return std::to_string(day) + suffix;
}

void EnsureValidMonthDay(int year, int* day, int month)
{
    // The null test has to stand before *day is read.
    if (month < 1 || month > 12 || year < 1 || !day || *day < 1)
        VC_FATAL("EnsureValidMonthDay");
    static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int length = kLengths[month - 1];
    // Gregorian rule: 2000 is a leap year, 1900 is not. Day 31 in February 2023 thus becomes 28,
    // and in 2024 it becomes 29.
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))
        length = 29;
    if (*day > length)
        *day = length;
}
