#pragma once
// The date of a message as RFC 5322 writes it ("Tue, 05 Mar 2024 14:03:09
// +0100"): English names whatever the locale, a four-digit year and the
// zone as an offset. The clock is a seam so that a message's text can be
// pinned by a known answer.
#include <cstdint>
#include <string>

namespace vc::mail {

struct MailTime
{
    std::int64_t seconds = 0;    // since 1970-01-01 UTC
    std::int32_t utc_offset = 0; // of the local zone at that time, in seconds east
};

class MailClock
{
public:
    virtual ~MailClock() = default;
    virtual MailTime Now() const = 0;
};

// The wall clock and the local time zone.
const MailClock& SystemMailClock();

std::string FormatMailDate(const MailTime& time);

} // namespace vc::mail
