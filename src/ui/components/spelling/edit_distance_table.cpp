#include "ui/components/spelling/edit_distance_table.h"

#include <algorithm>
#include <limits>

std::int32_t EditDistanceTable::Compute(std::string_view a, std::string_view b)
{
    return ComputeWithin(a, b, std::numeric_limits<std::int32_t>::max() - 2);
}

std::int32_t EditDistanceTable::ComputeWithin(std::string_view a, std::string_view b, std::int32_t limit)
{
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    if (n == 0)
        return static_cast<std::int32_t>(m);
    if (m == 0)
        return static_cast<std::int32_t>(n);

    const std::size_t width = m + 1;
    cells_.resize((n + 1) * width);
    const auto d = [&](std::size_t i, std::size_t j) -> std::int32_t& { return cells_[i * width + j]; };
    for (std::size_t i = 0; i <= n; ++i)
        d(i, 0) = static_cast<std::int32_t>(i);
    for (std::size_t j = 0; j <= m; ++j)
        d(0, j) = static_cast<std::int32_t>(j);

    // a[i - 1] is the i-th byte counted from 1.
    bool previous_row_above_limit = false;
    for (std::size_t i = 1; i <= n; ++i) {
        std::int32_t row_minimum = d(i, 0);
        for (std::size_t j = 1; j <= m; ++j) {
            std::int32_t best = std::min(
                {d(i - 1, j) + 1, d(i, j - 1) + 1, d(i - 1, j - 1) + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i >= 3 && j >= 3) {
                const std::int32_t exchange =
                    d(i - 2, j - 2) + 1 + (a[i - 2] != b[j - 1] ? 1 : 0) + (a[i - 1] != b[j - 2] ? 1 : 0);
                best = std::min(best, exchange);
            }
            d(i, j) = best;
            row_minimum = std::min(row_minimum, best);
        }
        const bool row_above_limit = row_minimum > limit;
        if (row_above_limit && previous_row_above_limit)
            return limit + 1;
        previous_row_above_limit = row_above_limit;
    }
    return d(n, m);
}
