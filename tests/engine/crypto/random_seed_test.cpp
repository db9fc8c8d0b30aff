#include "engine/crypto/manager/vellumcrest_random_seed.h"
#include "support/log_to_stderr.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(RandomSeed, FillsAPreallocatedBufferWithVolatileBytesThatDifferEachCall)
{
    ClearBuffer first;
    get_random_seed(first);
    ClearBuffer second;
    get_random_seed(second);
    // 64 bytes of the kernel's generator, then the identities, clocks, usage
    // and memory figures, counters and the /proc figures.
    EXPECT_GT(first.GetSize(), 1024u);
    EXPECT_GE(first.GetCapacity(), 65536u);
    EXPECT_FALSE(first.IsZero());
    EXPECT_TRUE(first != second);
    // The first 64 bytes come from the kernel's generator and differ as a whole.
    EXPECT_FALSE(std::equal(first.GetData(), first.GetData() + 64, second.GetData()));
}

TEST(RandomSeedDeath, ANonEmptyBufferIsFatal)
{
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            ClearBuffer used("x");
            get_random_seed(used);
        },
        ::testing::ExitedWithCode(255), "Function: get_random_seed");
}
