/*
 * Reads the current time with its zone offset and turns such a pair into the header's date text.
 * The offset is taken for that very instant, and formatting uses only the pair, so the same
 * MailTime gives the same text in whatever zone the machine runs. Neither step throws on a failed
 * conversion: the clock falls back to offset zero, the formatter to an empty string.
 */
#include "ui/messages/mail/mail_date.h"

#include "platform/vc_clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vc::mail {

namespace {

class WallClock final : public MailClock
{
public:
    MailTime Now() const override
    {
        const std::int64_t now = vc::platform::unix_time_seconds();
        const std::time_t as_time = static_cast<std::time_t>(now);
        std::tm local{};
        if (::localtime_r(&as_time, &local) == nullptr)
            return {now, 0};
        return {now, static_cast<std::int32_t>(local.tm_gmtoff)};
    }
};

} // namespace

const MailClock& SystemMailClock()
{
    static const WallClock clock;
    return clock;
}

std::string FormatMailDate(const MailTime& time)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Shifting first and splitting as UTC yields local wall-clock fields without asking the zone
    // again: seconds 0 with offset 3600 prints 01:00:00 and "+0100".
    const std::time_t shifted = static_cast<std::time_t>(time.seconds + time.utc_offset);
    std::tm fields{};
    if (::gmtime_r(&shifted, &fields) == nullptr)
        return {};
    // The sign is printed on its own, so the digits come from the magnitude: -12600 makes 210
    // minutes and "-0330".
    const int offset_minutes = std::abs(time.utc_offset) / 60;
    char text[64];
    const int length = std::snprintf(
        text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", kDays[fields.tm_wday],
        fields.tm_mday, kMonths[fields.tm_mon], fields.tm_year + 1900, fields.tm_hour, fields.tm_min,
        fields.tm_sec, time.utc_offset < 0 ? '-' : '+', offset_minutes / 60, offset_minutes % 60);
    return length > 0 && static_cast<std::size_t>(length) < sizeof text ? std::string(text, length)
                                                                        : std::string();
}

} // namespace vc::mail
