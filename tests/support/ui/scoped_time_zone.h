#pragma once
// The local time zone of the process set for a test's scope (TZ, then
// tzset, so that the C library's local-time calls see it at once); the
// earlier zone comes back when the scope ends, also when an assertion
// returns early. Zones given as POSIX rules ("CET-1CEST,M3.5.0,M10.5.0/3")
// need no time-zone database on the machine.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace vc::test {

class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* previous = std::getenv("TZ")) {
            was_set_ = true;
            previous_ = previous;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (was_set_)
            ::setenv("TZ", previous_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool was_set_ = false;
    std::string previous_;
};

// UTC, and central Europe with its summer time (from the last Sunday of March
// at 02:00 to the last Sunday of October at 03:00).
inline constexpr char kUtcZone[] = "UTC0";
inline constexpr char kSummerTimeZone[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// The moment of a local date and time in the current zone (summer time as
// the zone has it on that date).
inline std::int64_t LocalTime(int year, int month, int day, int hour, int minute, int second = 0)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

} // namespace vc::test
