/*
 * Percent-encodes text and converts between bytes and Base64 through two buffers the coder owns.
 * Encode copies its input into plain_ and fills encoded_; Decode filters its input into encoded_
 * and fills plain_. Both size the output buffer before writing and work on groups of three bytes
 * and four 6-bit values. Preparing a buffer wipes or replaces it, so a result lasts only until the
 * next call that prepares the same one.
 */
#include "engine/foundation/utilities/vellumcrest_text_encoding.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <openssl/crypto.h>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kBufferStep = 4096;
// Lies outside 0 to 63, so it cannot be mistaken for a decoded value.
constexpr std::uint8_t kInvalid = 0xFF;

const std::array<std::uint8_t, 256>& decoding_table()
{
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        t.fill(kInvalid);
        for (std::uint8_t i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(kAlphabet[i])] = i;
        return t;
    }();
    return table;
}

bool is_alnum_ascii(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::string UrlEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Only ASCII letters and digits pass; everything else is escaped byte by byte, so "a-b c"
        // becomes "a%2db%20c".
        if (is_alnum_ascii(c)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

Base64Coder::~Base64Coder()
{
    release(plain_);
    release(encoded_);
}

void Base64Coder::release(Buffer& buffer)
{
    if (buffer.data != nullptr) {
        // Wipes the full capacity, not just length. A plain memset right before free could be
        // optimised away.
        OPENSSL_cleanse(buffer.data, buffer.capacity);
        std::free(buffer.data);
    }
    buffer = Buffer{};
}

void Base64Coder::prepare(Buffer& buffer, std::size_t size)
{
    // Equality also reallocates, so at least one zero byte follows the requested size: 4095 gets
    // 4096 bytes, 4096 gets 8192, and 0 still gets 4096.
    if (size >= buffer.capacity || buffer.data == nullptr) {
        release(buffer);
        const std::size_t capacity = (size / kBufferStep + 1) * kBufferStep;
        buffer.data = static_cast<std::uint8_t*>(std::calloc(capacity, 1));
        if (buffer.data == nullptr)
            throw std::bad_alloc();
        buffer.capacity = capacity;
    } else {
        OPENSSL_cleanse(buffer.data, buffer.capacity);
    }
    buffer.length = 0;
}

void Base64Coder::PrepareEncodedBuffer(std::size_t size)
{
    prepare(encoded_, size);
}

void Base64Coder::PreparePlainBuffer(std::size_t size)
{
    prepare(plain_, size);
}

void Base64Coder::SetPlainInput(const std::uint8_t* bytes, std::size_t length)
{
    PreparePlainBuffer(length);
    // The pointer may be null when the length is 0, as after Encode with null text.
    if (length > 0)
        std::memcpy(plain_.data, bytes, length);
    plain_.length = length;
}

void Base64Coder::SetEncodedInput(const std::uint8_t* bytes, std::size_t length)
{
    // Sized for the unfiltered input, the most that can remain after skipping.
    PrepareEncodedBuffer(length);
    for (std::size_t i = 0; i < length; ++i)
        if (!IsSkippedCharacter(static_cast<char>(bytes[i])))
            encoded_.data[encoded_.length++] = bytes[i];
}

void Base64Coder::SplitQuantum(const std::uint8_t* group, std::uint8_t* sextets) const
{
    // The bytes of "Man", 77 97 110, split into 19 22 5 46, which the alphabet turns into "TWFu".
    sextets[0] = group[0] >> 2;
    sextets[1] = static_cast<std::uint8_t>(((group[0] & 0x03) << 4) | (group[1] >> 4));
    sextets[2] = static_cast<std::uint8_t>(((group[1] & 0x0F) << 2) | (group[2] >> 6));
    sextets[3] = group[2] & 0x3F;
}

void Base64Coder::JoinQuantum(const std::uint8_t* sextets, std::uint8_t* group) const
{
    // The casts drop the high bits that already went into the byte before: 22 << 4 is 352, kept as
    // 96, and with 5 >> 2 gives 97.
    group[0] = static_cast<std::uint8_t>((sextets[0] << 2) | (sextets[1] >> 4));
    group[1] = static_cast<std::uint8_t>((sextets[1] << 4) | (sextets[2] >> 2));
    group[2] = static_cast<std::uint8_t>((sextets[2] << 6) | sextets[3]);
}

void Base64Coder::EncodeQuantum(const std::uint8_t* group, char* out) const
{
    std::uint8_t sextets[4];
    SplitQuantum(group, sextets);
    for (int i = 0; i < 4; ++i)
        out[i] = kAlphabet[sextets[i]];
}

bool Base64Coder::IsSkippedCharacter(char c) const
{
    // Covers codes 7 to 13, tab and line breaks among them, and the space. Any other character
    // outside the alphabet stays in and makes Decode fail, apart from closing padding.
    return (c >= 7 && c <= 13) || c == ' ';
}

void Base64Coder::Encode(const char* text)
{
    const std::size_t length = text ? std::strlen(text) : 0;
    Encode(reinterpret_cast<const std::uint8_t*>(text), length);
}

void Base64Coder::Encode(const std::uint8_t* bytes, std::size_t length)
{
    SetPlainInput(bytes, length);
    // Four characters per started group of three bytes fit in twice the length from two bytes on.
    // A single byte needs 4, which the 4096-byte minimum of prepare covers.
    PrepareEncodedBuffer(2 * length);
    char* out = reinterpret_cast<char*>(encoded_.data);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        EncodeQuantum(plain_.data + i, out + encoded_.length);
        encoded_.length += 4;
    }
    const std::size_t rest = length - i;
    if (rest > 0) {
        // The zero bytes supply the missing low bits of the last data character; the characters
        // made from them alone are overwritten with "=". So "M" gives "TQ==" and "Ma" gives
        // "TWE=".
        std::uint8_t group[3] = {0, 0, 0};
        std::memcpy(group, plain_.data + i, rest);
        EncodeQuantum(group, out + encoded_.length);
        out[encoded_.length + 3] = '=';
        if (rest == 1)
            out[encoded_.length + 2] = '=';
        encoded_.length += 4;
        OPENSSL_cleanse(group, sizeof group);
    }
}

bool Base64Coder::Decode(const char* text)
{
    const std::size_t length = text ? std::strlen(text) : 0;
    return Decode(reinterpret_cast<const std::uint8_t*>(text), length);
}

bool Base64Coder::Decode(const std::uint8_t* bytes, std::size_t length)
{
    SetEncodedInput(bytes, length);
    PreparePlainBuffer(encoded_.length);
    const auto& table = decoding_table();

    // Padding may only close the text: count the data characters before it.
    std::size_t data_length = encoded_.length;
    std::size_t padding = 0;
    // Takes at most two; a third "=" stays among the data and is refused by the table.
    while (data_length > 0 && encoded_.data[data_length - 1] == '=' && padding < 2) {
        --data_length;
        ++padding;
    }
    // One leftover character holds 6 bits, too few for a byte. Padding may be left out, but if
    // present it must complete the group: "TWE" and "TWE=" decode alike, "TW=" is refused.
    if (data_length % 4 == 1 || (padding > 0 && (data_length + padding) % 4 != 0))
        return false;

    std::uint8_t sextets[4];
    std::uint8_t group[3];
    std::size_t i = 0;
    while (i < data_length) {
        // A short last group has 2 or 3 characters, since 1 was ruled out above, so bytes_out is
        // never 0.
        const std::size_t count = data_length - i < 4 ? data_length - i : 4;
        std::memset(sextets, 0, sizeof sextets);
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint8_t value = table[encoded_.data[i + k]];
            // Groups decoded before a bad character remain in plain_; its content counts only
            // after a true result.
            if (value == kInvalid)
                return false;
            sextets[k] = value;
        }
        JoinQuantum(sextets, group);
        // A final group of n characters carries n - 1 bytes.
        const std::size_t bytes_out = count - 1;
        std::memcpy(plain_.data + plain_.length, group, bytes_out);
        plain_.length += bytes_out;
        i += count;
    }
    OPENSSL_cleanse(sextets, sizeof sextets);
    OPENSSL_cleanse(group, sizeof group);
    return true;
}
