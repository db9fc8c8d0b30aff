#include "ui/shell/central/dispatch_codes.h"

namespace vc::shell {

namespace {

// Codes 17 to 31 in order; 26 and 27 are both upload progress.
constexpr std::int32_t kResponseIndexes[] = {0, 1, 2, 3, 4, 9, 5, 6, 7, 8, 8, 10, 13, 11, 12};
// Codes 34 to 45 in order; 39 and 40 are no notifications the dispatch takes.
constexpr std::int32_t kNoIndex = -1;
constexpr std::int32_t kNotificationIndexes[] = {0, 1, 2, 3, 4, kNoIndex, kNoIndex, 5, 6, 7, 8, 9};

} // namespace

std::optional<std::int32_t> ResponseIndexOfCode(std::int32_t code)
{
    if (code < 17 || code > 31)
        return std::nullopt;
    return kResponseIndexes[code - 17];
}

std::optional<std::int32_t> NotificationIndexOfCode(std::int32_t code)
{
    if (code < 34 || code > 45 || kNotificationIndexes[code - 34] == kNoIndex)
        return std::nullopt;
    return kNotificationIndexes[code - 34];
}

} // namespace vc::shell
