#pragma once
// Base64 as mail carries it (the alphabet of RFC 2045), without line breaks:
// callers cut the input into blocks and write one line per block.
//
// Decoding skips '=' and refuses any other character outside the alphabet
// (line breaks and bytes above 0x7F included): the result is then 0.
#include "ui/messages/mail/mime_code.h"

namespace vc::mail {

class CBase64 final : public CMIMECode
{
public:
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    std::size_t DecodeToBuffer(std::string_view text, std::vector<std::uint8_t>& buffer) const override;
    std::string EncodeToText(const std::uint8_t* bytes, std::size_t length) const override;

    // Appends the encoding of the bytes to `text` (the attachment writer's
    // fast path; the same characters EncodeToText gives).
    static void AppendEncoded(const std::uint8_t* bytes, std::size_t length, std::string& text);
    // Writes the encoding to `out`, which has room for EncodedLength(length);
    // returns the end of what was written.
    static char* EncodeTo(const std::uint8_t* bytes, std::size_t length, char* out);
    static std::size_t EncodedLength(std::size_t length) { return (length + 2) / 3 * 4; }
};

} // namespace vc::mail
