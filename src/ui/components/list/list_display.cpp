/*
 * Turns a list cell's stored number into display text and derives the stripe colour of odd rows.
 * ListValueText picks the format by column type and asks IsSameLocalDay when the form depends on
 * the day. Nothing is kept between calls; the caller supplies the current time.
 */
#include "ui/components/list/list_display.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/components/list/list_column.h"

#include <array>
#include <ctime>

namespace {

constexpr std::size_t kDisplayBufferSize = 260;
constexpr std::int64_t kBytesPerKilobyte = 1024;
constexpr int kShadeStep = 10;

std::string DateTimeText(std::int64_t time)
{
    std::array<char, kDisplayBufferSize> buffer{};
    DateTimeFormatTruncated(buffer.size(), time, buffer.data());
    return buffer.data();
}

std::string TimeText(std::int64_t time)
{
    std::array<char, kDisplayBufferSize> buffer{};
    TimeFormatToBuffer(buffer.size(), time, buffer.data());
    return buffer.data();
}

} // namespace

bool IsSameLocalDay(std::int64_t a, std::int64_t b)
{
    const std::time_t when_a = static_cast<std::time_t>(a);
    const std::time_t when_b = static_cast<std::time_t>(b);
    std::tm fields_a{};
    std::tm fields_b{};
    // A time that cannot be converted counts as another day, so ListValueText falls back to date
    // and time.
    if (!localtime_r(&when_a, &fields_a) || !localtime_r(&when_b, &fields_b))
        return false;
    return fields_a.tm_year == fields_b.tm_year && fields_a.tm_mon == fields_b.tm_mon &&
           fields_a.tm_mday == fields_b.tm_mday;
}

std::string ListValueText(std::int32_t type, std::int64_t value, std::int64_t now,
                          ListNumberFormat number_format)
{
    switch (type) {
    case ColumnDateTime:
        return DateTimeText(value);
    case ColumnTimeIfToday:
        // Zero shows as blank here, whereas a ColumnDateTime cell formats it like any other time.
        if (value == 0)
            return {};
        return IsSameLocalDay(value, now) ? TimeText(value) : DateTimeText(value);
    case ColumnSize:
        if (value < 0)
            return {};
        if (value < kBytesPerKilobyte)
            return number_format(value) + " bytes";
        // Integer division drops the remainder: 1024 and 2047 both give 1 KB.
        return number_format(value / kBytesPerKilobyte) + " KB";
    case ColumnInteger:
        return number_format(value);
    default:
        VC_FATAL("CVellumListCtrl::OnGetDispInfo");
    }
}

std::string ListValueText(std::int32_t type, std::int64_t value, std::int64_t now)
{
    return ListValueText(type, value, now, &NumberFormat);
}

QColor ShadedRowColour(QColor background)
{
    const QColor rgb = background.toRgb();
    // One channel below 10 lightens all three: (5, 100, 250) becomes (15, 110, 4), because 260
    // wraps to 4.
    const bool lighter = rgb.red() < kShadeStep || rgb.green() < kShadeStep || rgb.blue() < kShadeStep;
    const int step = lighter ? kShadeStep : -kShadeStep;
    // Channels wrap like the bytes of a colour reference.
    const auto shade = [step](int channel) { return (channel + step) & 0xFF; };
    return QColor(shade(rgb.red()), shade(rgb.green()), shade(rgb.blue()));
}
