#pragma once
// What a list cell shows besides its own text: the texts of value cells by
// column type, and the shade of odd rows.
#include <QColor>

#include <cstdint>
#include <string>

// Formats a number with the thousands grouping of the user's locale; a seam
// so that tests can fix the grouping.
using ListNumberFormat = std::string (*)(std::int64_t value);

// The text of a date, time-if-today, size or integer cell holding value, with
// now (seconds since 1970) deciding what "today" is. Sizes: nothing for a
// negative one, "n bytes" below 1024, else "n KB" of whole kilobytes. Any
// other column type is fatal.
std::string ListValueText(std::int32_t type, std::int64_t value, std::int64_t now,
                          ListNumberFormat number_format);
std::string ListValueText(std::int32_t type, std::int64_t value, std::int64_t now);

// True when both times fall on the same local calendar day.
bool IsSameLocalDay(std::int64_t a, std::int64_t b);

// Odd rows (1, 3, 5 ...) lie on the list background shaded by 10 in each
// channel: darker, or lighter when any channel is below 10 (so that a black
// background still shows the stripes).
QColor ShadedRowColour(QColor background);
