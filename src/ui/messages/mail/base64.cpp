/*
 * Converts bytes to Base64 and back. Both string encoders end in EncodeTo, which writes into room
 * its caller has already made. Decoding looks each character up in a table built at compile time,
 * which yields a six-bit value or one of two marks, skip or refuse.
 */
#include "ui/messages/mail/base64.h"

#include <array>

namespace vc::mail {

namespace {

// Both marks lie above 63, the largest six-bit value, so they cannot be taken for data.
constexpr std::uint8_t kSkip = 0xFE;
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeDecodeTable()
{
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table)
        entry = kInvalid;
    for (std::size_t i = 0; i < CBase64::kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(CBase64::kAlphabet[i])] = static_cast<std::uint8_t>(i);
    table['='] = kSkip;
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = MakeDecodeTable();

} // namespace

char* CBase64::EncodeTo(const std::uint8_t* bytes, std::size_t length, char* out)
{
    const char* alphabet = kAlphabet.data();
    std::size_t i = 0;
    // Three bytes become four characters of six bits each: "Man" is 0x4D616E, which splits into
    // 19, 22, 5 and 46, or "TWFu".
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t group =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        *out++ = alphabet[group >> 18];
        *out++ = alphabet[(group >> 12) & 0x3F];
        *out++ = alphabet[(group >> 6) & 0x3F];
        *out++ = alphabet[group & 0x3F];
    }
    const std::size_t rest = length - i;
    // One byte left gives two characters and "==", two give three and "=": "M" alone becomes
    // "TQ==".
    if (rest > 0) {
        const std::uint32_t group =
            (std::uint32_t{bytes[i]} << 16) | (rest == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
        *out++ = alphabet[group >> 18];
        *out++ = alphabet[(group >> 12) & 0x3F];
        *out++ = rest == 2 ? alphabet[(group >> 6) & 0x3F] : '=';
        *out++ = '=';
    }
    return out;
}

void CBase64::AppendEncoded(const std::uint8_t* bytes, std::size_t length, std::string& text)
{
    if (bytes == nullptr || length == 0)
        return;
    const std::size_t start = text.size();
    text.resize(start + EncodedLength(length));
    EncodeTo(bytes, length, text.data() + start);
}

std::string CBase64::EncodeToText(const std::uint8_t* bytes, std::size_t length) const
{
    std::string text;
    AppendEncoded(bytes, length, text);
    return text;
}

std::size_t CBase64::DecodeToBuffer(std::string_view text, std::vector<std::uint8_t>& buffer) const
{
    // One byte longer than the text and filled with zeros, so a zero follows the decoded bytes.
    // Callers must go by the returned count, not by the buffer's size.
    buffer.assign(text.size() + 1, 0);
    if (text.empty())
        return 0;
    std::uint32_t accumulator = 0;
    int bits = 0;
    std::size_t stored = 0;
    for (const char c : text) {
        const std::uint8_t value = kDecode[static_cast<unsigned char>(c)];
        if (value == kSkip)
            continue;
        // The buffer may already hold bytes decoded before the bad character; the 0 returned
        // disowns them. Empty text answers 0 too.
        if (value == kInvalid)
            return 0;
        accumulator = (accumulator << 6) | value;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            buffer[stored++] = static_cast<std::uint8_t>(accumulator >> bits);
            // Keeps just the bits not yet stored, at most six, so the accumulator never exceeds
            // twelve bits however long the text is.
            accumulator &= (1u << bits) - 1;
        }
    }
    return stored;
}

} // namespace vc::mail
