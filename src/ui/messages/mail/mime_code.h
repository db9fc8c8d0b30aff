#pragma once
// A transfer encoding of bytes as mail text. Encoders are cheap to make: a
// message part makes one per block it writes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vc::mail {

class CMIMECode
{
public:
    virtual ~CMIMECode() = default;

    // The bytes the text stands for, into `buffer` (resized to the text's
    // length + 1 and zeroed first); the number of bytes stored, 0 when the
    // text holds a character the encoding does not use.
    virtual std::size_t DecodeToBuffer(std::string_view text, std::vector<std::uint8_t>& buffer) const = 0;
    virtual std::string EncodeToText(const std::uint8_t* bytes, std::size_t length) const = 0;
};

} // namespace vc::mail
