// The status bar's progress bars and byte counts follow the engine's
// transfer reports, thinned to one per 100 ms between the start and the end.
#include "indicators_fixture.h"

#include <QLocale>

namespace vc::test {
namespace {

struct ReportCase
{
    std::uint32_t message; // 3071 sent, 3072 received, 3073 background
    std::uint32_t value;
    std::uint32_t milliseconds_later;
    int bar_after; // the bar's value after the report
};

int BarOf(std::uint32_t message)
{
    return static_cast<int>(message - 3071);
}

TEST(TransferProgress, ReportsAreThinnedExceptAtTheStartAndTheEnd)
{
    constexpr int kBefore = 500; // the bar after the last accepted report
    const ReportCase cases[] = {
        {3071, 10, 200, kBefore}, {3071, 30, 200, kBefore}, {3071, 50, 200, kBefore}, {3071, 51, 101, 51},
        {3071, 51, 100, kBefore}, {3071, 0, 0, 0},          {3071, 976, 0, 976},      {3071, 1200, 0, 1000},
        {3072, 30, 200, kBefore}, {3072, 51, 101, 51},      {3072, 800, 50, kBefore}, {3072, 976, 0, 976},
        {3072, 1200, 0, 1000},    {3073, 30, 101, 30},      {3073, 30, 100, kBefore}, {3073, 0, 0, 0},
        {3073, 976, 0, 976},      {3073, 1200, 101, 1000},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.message << " value " << c.value << " after " << c.milliseconds_later);
        IndicatorsFixture f;
        ASSERT_TRUE(f.indicators.OnWindowMessage(c.message, kBefore, 1));
        ASSERT_EQ(f.Bar(BarOf(c.message)), kBefore);
        f.harness.clock.Advance(c.milliseconds_later);
        f.indicators.OnWindowMessage(c.message, c.value, 2);
        EXPECT_EQ(f.Bar(BarOf(c.message)), c.bar_after);
        for (int other = 0; other < 3; ++other) {
            if (other != BarOf(c.message)) {
                EXPECT_EQ(f.Bar(other), 0) << "bar " << other;
            }
        }
    }
}

TEST(TransferProgress, CountsShowInBytesOrGroupedKilobytes)
{
    IndicatorsFixture f;
    f.indicators.OnBytesSent(vc::shell::CMainFrameIndicators::kKilobyteFlag | 976, 1234567);
    f.indicators.OnBytesReceived(0, 512);
    EXPECT_EQ(f.bar.PaneText(3), QLocale().toString(1234567) + " KB");
    EXPECT_EQ(f.bar.PaneText(4), QStringLiteral("512 bytes"));
    EXPECT_EQ(f.Bar(0), 976) << "the kilobyte flag is no part of the progress";
}

} // namespace
} // namespace vc::test
