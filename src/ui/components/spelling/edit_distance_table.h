#pragma once
// The edit distance of the spell checker over a table that is kept between
// calls, so that a scan over many candidates allocates once.
//
// Costs: insertion, deletion and substitution 1; from the second and third
// bytes on (i and j at least 3, counted from 1), d[i-2][j-2] + 1 plus one for
// each of a[i-1] != b[j] and a[i] != b[j-1], so that an exchange of two
// neighbours costs 1 there while an exchange of the first two bytes costs 2.
#include <cstdint>
#include <string_view>
#include <vector>

class EditDistanceTable
{
public:
    std::int32_t Compute(std::string_view a, std::string_view b);
    // The distance when it is at most limit, otherwise some value above limit.
    // Stops once two neighbouring rows lie wholly above limit: every later
    // cell is built from those rows (or from its left neighbour, which starts
    // at its row number) by adding, so none can come back down.
    std::int32_t ComputeWithin(std::string_view a, std::string_view b, std::int32_t limit);
    std::size_t CellCapacity() const { return cells_.capacity(); }

private:
    std::vector<std::int32_t> cells_;
};
