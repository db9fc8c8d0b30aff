/*
 * Checks that protect_memory encrypts a buffer in place, that unprotect_memory undoes it, and that
 * lengths of 17, 0 and 15 bytes are refused.
 */
#include "platform/vc_memory_protection.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>

TEST(MemoryProtection, EncryptsInPlaceAndRestores)
{
    ASSERT_TRUE(vc::platform::memory_protection_available());
    std::array<std::uint8_t, 48> block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i);
    // The call below overwrites block, so this copy is the only record of the clear bytes.
    const auto clear = block;
    ASSERT_TRUE(vc::platform::protect_memory(block.data(), block.size()));
    EXPECT_NE(block, clear);
    // Not a fixed transformation of each 16-byte block: equal clear blocks
    // would otherwise show through.
    std::array<std::uint8_t, 32> zeros{};
    ASSERT_TRUE(vc::platform::protect_memory(zeros.data(), zeros.size()));
    EXPECT_FALSE(std::equal(zeros.begin(), zeros.begin() + 16, zeros.begin() + 16));
    ASSERT_TRUE(vc::platform::unprotect_memory(block.data(), block.size()));
    EXPECT_EQ(block, clear);
}

TEST(MemoryProtection, RefusesSizesThatAreNotWholeBlocks)
{
    std::array<std::uint8_t, 17> block{};
    // 17 is one byte over a block and 15 one byte under. Zero divides evenly by 16 but is refused
    // all the same.
    EXPECT_FALSE(vc::platform::protect_memory(block.data(), block.size()));
    EXPECT_FALSE(vc::platform::protect_memory(block.data(), 0));
    EXPECT_FALSE(vc::platform::unprotect_memory(block.data(), 15));
}
