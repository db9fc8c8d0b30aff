/*
 * Builds the table that gives each code byte its one or two instruction halves. It is filled on
 * the first call, and later calls return the same object. COPY sizes are stored as offsets from W,
 * so one table serves each value of W.
 */
#include "engine/storage/delta/vellumcrest_delta_code_table.h"

namespace {

DeltaCodeHalf add(int size)
{
    return {DeltaOp::Add, 0, static_cast<std::uint8_t>(size), size == 0};
}

DeltaCodeHalf copy(int mode, int size_over_w, bool explicit_size)
{
    return {DeltaOp::Copy, static_cast<std::uint8_t>(mode), static_cast<std::uint8_t>(size_over_w),
            explicit_size};
}

std::array<DeltaCode, 256> build_table()
{
    std::array<DeltaCode, 256> table{};
    table[0].first = {DeltaOp::Run, 0, 0, true};
    table[1].first = add(0);
    for (int code = 2; code <= 18; ++code)
        table[code].first = add(code - 1);
    for (int mode = 0; mode < kDeltaModeCount; ++mode) {
        table[19 + 16 * mode].first = copy(mode, 0, true);
        for (int k = 0; k <= 14; ++k)
            table[20 + 16 * mode + k].first = copy(mode, k, false);
    }
    for (int code = 163; code <= 234; ++code) {
        // The COPY size runs fastest, then the ADD size, then the mode: code 168 gives t = 5, an
        // ADD of 2 with a COPY of W + 2 in mode 0.
        const int t = code - 163;
        table[code].first = add((t % 12) / 3 + 1);
        table[code].second = copy(t / 12, t % 3, false);
    }
    for (int code = 235; code <= 246; ++code) {
        const int t = code - 235;
        table[code].first = add(t % 4 + 1);
        table[code].second = copy(6 + t / 4, 0, false);
    }
    for (int code = 247; code <= 255; ++code) {
        table[code].first = copy(code - 247, 0, false);
        table[code].second = add(1);
    }
    return table;
}

} // namespace

const std::array<DeltaCode, 256>& DeltaCodeTable()
{
    static const std::array<DeltaCode, 256> table = build_table();
    return table;
}
