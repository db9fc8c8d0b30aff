// Base64 as mail carries it: the RFC 2045 alphabet and padding, and the
// decoder's rules for '=' and for characters outside the alphabet.
#include "ui/messages/mail/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vc::mail::CBase64;

// Checks the encoder against texts that end in each way a group can: one leftover byte gives "==",
// two give "=", three give none.
TEST(MailBase64, EncodesWithPaddingToWholeGroups)
{
    struct Case
    {
        std::string bytes;
        std::string text;
    };
    // The entries holding raw bytes pass their length, since a string made from a plain literal
    // stops at the first zero byte and the last case would be empty. FB FF BF splits into the
    // six-bit values 62, 63, 62, 63, which reach the last two letters, '+' and '/'.
    const Case cases[] = {
        {"", ""},
        {"M", "TQ=="},
        {"Ma", "TWE="},
        {"Man", "TWFu"},
        {"Many", "TWFueQ=="},
        {std::string("\xFB\xFF\xBF", 3), "+/+/"},
        {std::string("\0\0\0\0", 4), "AAAAAA=="},
    };
    const CBase64 code;
    for (const Case& c : cases)
        EXPECT_EQ(code.EncodeToText(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()),
                  c.text)
            << c.text;
}

TEST(MailBase64, DecodesSkippingPaddingAndRefusesForeignCharacters)
{
    struct Case
    {
        const char* label;
        std::string text;
        std::size_t count;
        std::string bytes;
    };
    // A refused text gives count 0, the same as an empty one, so the count alone cannot tell them
    // apart. 0xF5 without its top bit is 0x75, 'u'; a decoder that masked the byte would read
    // "TWFu".
    const Case cases[] = {
        {"whole group", "TWFu", 3, "Man"},
        {"padding skipped", "TWE=", 2, "Ma"},
        {"padding anywhere skipped", "T=W=F=u", 3, "Man"},
        {"line break is foreign", "TWFu\r\nTWFu", 0, ""},
        {"blank is foreign", "TW Fu", 0, ""},
        {"byte above 0x7F is foreign even when its low bits name a letter", "TWF\xF5", 0, ""},
        {"empty text", "", 0, ""},
    };
    const CBase64 code;
    for (const Case& c : cases) {
        // The two stale bytes show that the decoder sizes the buffer itself.
        std::vector<std::uint8_t> buffer{9, 9};
        const std::size_t count = code.DecodeToBuffer(c.text, buffer);
        EXPECT_EQ(count, c.count) << c.label;
        // The size follows the text, not the result: "TWFu" leaves 5 bytes of which 3 count. A
        // caller must go by the returned count.
        EXPECT_EQ(buffer.size(), c.text.size() + 1) << c.label;
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count)), c.bytes)
            << c.label;
    }
}

} // namespace
