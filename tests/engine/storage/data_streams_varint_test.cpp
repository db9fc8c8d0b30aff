/*
 * Checks the stream varint against fixed byte sequences in both directions, then feeds the decoder
 * input it must refuse. Seven bits go in each byte, highest group first, and the top bit marks
 * that more follow; a return of 0 means nothing was decoded.
 */
#include "engine/storage/streams/vellumcrest_data_streams_varint.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct VarintCase
{
    std::uint64_t value;
    std::vector<std::uint8_t> encoding;
};

TEST(StreamVarint, EncodesMostSignificantGroupFirstAndDecodesBack)
{
    // 300 is 2 * 128 + 44, hence 0x82, 0x2C. Lengths jump from four bytes to ten at 0x10000000,
    // whose leading groups are zero and written as 0x80.
    const VarintCase cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {300, {0x82, 0x2C}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0x10000000, {0x80, 0x80, 0x80, 0x80, 0x80, 0x81, 0x80, 0x80, 0x80, 0x00}},
        {0xFFFFFFFFFFFFFFFF, {0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(StreamVarintSize(c.value), c.encoding.size());
        std::uint8_t buffer[16] = {};
        ASSERT_EQ(EncodeStreamVarint(c.value, buffer), c.encoding.size());
        EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + c.encoding.size()), c.encoding);
        std::uint64_t decoded = 0;
        EXPECT_EQ(DecodeStreamVarint(c.encoding.data(), c.encoding.size(), &decoded), c.encoding.size());
        EXPECT_EQ(decoded, c.value);
        // A 32-bit target still consumes the whole encoding and keeps the low 32 bits.
        std::uint32_t low = 0;
        EXPECT_EQ(DecodeStreamVarint(c.encoding.data(), c.encoding.size(), &low), c.encoding.size());
        EXPECT_EQ(low, static_cast<std::uint32_t>(c.value));
    }
}

TEST(StreamVarint, DecoderStopsAtTheEndOfItsInput)
{
    const std::uint8_t unfinished[] = {0x81, 0x80, 0x80};
    const std::uint8_t too_long[] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
    const std::uint8_t shorter_than_written[] = {0x00};
    // Preset to 77 to show that a refused decode leaves the target untouched.
    std::uint64_t value = 77;
    EXPECT_EQ(DecodeStreamVarint(unfinished, sizeof unfinished, &value), 0u);
    EXPECT_EQ(DecodeStreamVarint(too_long, sizeof too_long, &value), 0u);
    EXPECT_EQ(DecodeStreamVarint(shorter_than_written, 0, &value), 0u);
    EXPECT_EQ(value, 77u);
    // A non-minimal encoding of a small value is still accepted.
    const std::uint8_t padded[] = {0x80, 0x80, 0x05};
    EXPECT_EQ(DecodeStreamVarint(padded, sizeof padded, &value), 3u);
    EXPECT_EQ(value, 5u);
}

} // namespace
