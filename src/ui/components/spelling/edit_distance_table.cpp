/*
 * Fills a row-by-row table in which each cell is the cost of turning a prefix of one string into a
 * prefix of the other. Both public methods share the same loop and the kept buffer, so one object
 * must not be used by two threads at once.
 */
#include "ui/components/spelling/edit_distance_table.h"

#include <algorithm>
#include <limits>

std::int32_t EditDistanceTable::Compute(std::string_view a, std::string_view b)
{
    // Keeps limit + 1 from overflowing in ComputeWithin.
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

    // Rows are addressed through plain pointers: a scan computes millions of
    // cells, and an unoptimised build (the sanitizer tests) would otherwise
    // call an accessor several times for each.
    const std::size_t width = m + 1;
    // Old values may remain after the resize, but each cell is written before it is read.
    cells_.resize((n + 1) * width);
    std::int32_t* const cells = cells_.data();
    for (std::size_t i = 0; i <= n; ++i)
        cells[i * width] = static_cast<std::int32_t>(i);
    for (std::size_t j = 0; j <= m; ++j)
        cells[j] = static_cast<std::int32_t>(j);

    // a[i - 1] is the i-th byte counted from 1.
    const char* const a_bytes = a.data();
    const char* const b_bytes = b.data();
    bool previous_row_above_limit = false;
    for (std::size_t i = 1; i <= n; ++i) {
        std::int32_t* const row = cells + i * width;
        const std::int32_t* const above = row - width;
        const std::int32_t* const two_above = i >= 2 ? above - width : nullptr;
        const char a_byte = a_bytes[i - 1];
        std::int32_t row_minimum = row[0];
        for (std::size_t j = 1; j <= m; ++j) {
            std::int32_t best =
                std::min({above[j] + 1, row[j - 1] + 1, above[j - 1] + (a_byte == b_bytes[j - 1] ? 0 : 1)});
            if (i >= 3 && j >= 3) {
                // For "abcd" and "abdc" at i = j = 4, both crossed comparisons match, so the cost
                // is two_above[2] + 1 = 0 + 1 = 1.
                const std::int32_t exchange = two_above[j - 2] + 1 +
                                              (a_bytes[i - 2] != b_bytes[j - 1] ? 1 : 0) +
                                              (a_byte != b_bytes[j - 2] ? 1 : 0);
                best = std::min(best, exchange);
            }
            row[j] = best;
            row_minimum = std::min(row_minimum, best);
        }
        const bool row_above_limit = row_minimum > limit;
        // One row above the limit is not enough to stop, because an exchange reads from two rows
        // up.
        if (row_above_limit && previous_row_above_limit)
            return limit + 1;
        previous_row_above_limit = row_above_limit;
    }
    return cells[n * width + m];
}
