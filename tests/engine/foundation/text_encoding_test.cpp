/*
 * Checks percent-encoding and the Base64 coder against known texts, then runs the coder both ways
 * over generated bytes. One coder object keeps the encoded text and the plain bytes in separate
 * buffers, each with its own length and capacity, and a refused text shows as a false result from
 * Decode.
 */
#include "engine/foundation/utilities/vellumcrest_text_encoding.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(UrlEncode, KeepsLettersAndDigitsAndEncodesEverythingElseInLowerCaseHex)
{
    EXPECT_EQ(UrlEncode("Az09"), "Az09");
    EXPECT_EQ(UrlEncode("a b/c\n"), "a%20b%2fc%0a");
    EXPECT_EQ(UrlEncode("\xE9"), "%e9");
    // The explicit length of 2 keeps the zero byte in the string; a plain literal would end before
    // it.
    EXPECT_EQ(UrlEncode(std::string("\0.", 2)), "%00%2e");
}

TEST(Base64Coder, EncodesGroupsWithPadding)
{
    struct Case
    {
        std::string plain;
        std::string encoded;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& c : cases) {
        Base64Coder coder;
        coder.Encode(c.plain.c_str());
        // The buffer may be null when nothing was encoded, and a std::string must not be built
        // from a null pointer.
        EXPECT_EQ(std::string(coder.GetEncodedBuffer() ? coder.GetEncodedBuffer() : ""), c.encoded)
            << c.plain;
        EXPECT_EQ(coder.GetEncodedLength(), c.encoded.size());
    }
}

TEST(Base64Coder, BuffersGrowInWholeSteps)
{
    // 5000 bytes make 1667 groups of three, the last one short, so the text has 1667 * 4 = 6668
    // characters. Both capacities are multiples of 4096: 3 * 4096 and 2 * 4096. The terminator at
    // index 6668 is not part of the length.
    std::vector<std::uint8_t> bytes(5000, 0x5A);
    Base64Coder coder;
    coder.Encode(bytes.data(), bytes.size());
    EXPECT_EQ(coder.GetEncodedCapacity(), 12288u);
    EXPECT_EQ(coder.GetPlainCapacity(), 8192u);
    EXPECT_EQ(coder.GetEncodedLength(), 6668u);
    EXPECT_EQ(coder.GetEncodedBuffer()[6668], '\0');
}

TEST(Base64Coder, DecodesWhatItEncodesAndSkipsLineBreaks)
{
    std::vector<std::uint8_t> bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    // The lengths cover empty input and each remainder modulo 3, so no padding, one sign and two
    // signs all occur.
    for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 299u, 300u}) {
        Base64Coder encoder;
        encoder.Encode(bytes.data(), length);
        std::string text(encoder.GetEncodedBuffer(), encoder.GetEncodedLength());
        // Only the 400-character texts of lengths 299 and 300 get the break; 4 bytes encode to
        // exactly 8 characters.
        if (text.size() > 8)
            text.insert(8, "\r\n ");
        Base64Coder decoder;
        ASSERT_TRUE(decoder.Decode(text.c_str())) << length;
        ASSERT_EQ(decoder.GetPlainLength(), length);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + length, decoder.GetPlainBuffer()));
    }
}

TEST(Base64Coder, PaddingYieldsOnlyTheRealBytesAndBadTextIsRefused)
{
    Base64Coder coder;
    ASSERT_TRUE(coder.Decode("QQ=="));
    EXPECT_EQ(coder.GetPlainLength(), 1u);
    EXPECT_EQ(coder.GetPlainBuffer()[0], 'A');
    // Three characters hold 18 bits: two whole bytes and two bits left over, which are dropped.
    ASSERT_TRUE(coder.Decode("QUI")); // unpadded
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(coder.GetPlainBuffer()), coder.GetPlainLength()),
              "AB");
    // In turn: too few bits for a byte, data after padding, too much padding, a second text after
    // the padding, a character outside the alphabet, and a byte above ASCII.
    for (const char* bad : {"Q", "QQ=A", "Q===", "QQ==QQ==", "QQ*=", "\x80QQ="})
        EXPECT_FALSE(coder.Decode(bad)) << bad;
}
