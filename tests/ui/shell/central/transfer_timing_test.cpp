// The elapsed-time texts of finished transfers and the progress thinning,
// on the tick values where the rules change.
#include "ui/shell/central/dispatch_codes.h"
#include "ui/shell/central/transfer_timing.h"

#include <gtest/gtest.h>

namespace vc::test {
namespace {

using namespace vc::shell;

// The values sit in pairs on both sides of each change of unit. The unit is chosen from the raw
// milliseconds before rounding to one decimal, so 59999 is still in seconds and reads 60.0 secs,
// and one more millisecond gives 1.0 mins. The largest tick difference, 4294967295 divided by
// 3600000, is 1193.05 and prints as 1193.0.
TEST(TransferTiming, ElapsedTextChangesUnitAtASecondAMinuteAndAnHour)
{
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, " (0 ms)"},          {999, " (999 ms)"},
        {1000, " (1.0 secs)"},   {59999, " (60.0 secs)"},
        {60000, " (1.0 mins)"},  {3599999, " (60.0 mins)"},
        {3600000, " (1.0 hrs)"}, {4294967295u, " (1193.0 hrs)"},
    };
    for (const auto& [elapsed, text] : cases)
        EXPECT_EQ(ElapsedText(elapsed), QString::fromLatin1(text)) << elapsed;
}

TEST(TransferTiming, ProgressPassesAfterASecondOrWhenFinalAcrossTheTicksWrap)
{
    struct Step
    {
        std::uint32_t now;
        double progress;
        bool passes;
        std::uint32_t last_after;
    };
    // 256 below the wrap, so start + 1000 is already 744 as a 32-bit number. The unsigned
    // difference to start is still 1000, which is why the steps can be written as plain sums.
    const std::uint32_t start = 0xFFFFFF00u; // the tick wraps during the steps
    const Step steps[] = {
        {start + 1000, 0.1, false, start},       // exactly a second: still too soon
        {start + 1001, 0.2, true, start + 1001}, // wraps past zero
        {start + 1500, 0.3, false, start + 1001}, {start + 1600, 1.0, true, start + 1600}, // final: always
        {start + 1601, 1.0, true, start + 1601},
    };
    // Carried from step to step. A report that is held back leaves it alone, so the third step is
    // measured from start + 1001 and is only 499 ms late.
    std::uint32_t last = start;
    for (const Step& step : steps) {
        EXPECT_EQ(PassProgressReport(step.progress, step.now, last), step.passes) << step.now;
        EXPECT_EQ(last, step.last_after);
    }
}

TEST(TransferTiming, EngineCodesMapToTheDispatchIndexes)
{
    // Indexed by code - 17. The order is not a plain offset: code 22 gives 9, and the codes 26 and
    // 27 share index 8.
    const std::int32_t responses[] = {0, 1, 2, 3, 4, 9, 5, 6, 7, 8, 8, 10, 13, 11, 12};
    for (std::int32_t code = 17; code <= 31; ++code)
        EXPECT_EQ(ResponseIndexOfCode(code), responses[code - 17]) << code;
    const std::optional<std::int32_t> notifications[] = {0, 1, 2, 3, 4, std::nullopt, std::nullopt,
                                                         5, 6, 7, 8, 9};
    for (std::int32_t code = 34; code <= 45; ++code)
        EXPECT_EQ(NotificationIndexOfCode(code), notifications[code - 34]) << code;
    // The codes next to both ranges, and the two between them, belong to neither mapping.
    for (const std::int32_t code : {16, 32, 33, 46})
        EXPECT_FALSE(ResponseIndexOfCode(code) || NotificationIndexOfCode(code)) << code;
}

} // namespace
} // namespace vc::test
