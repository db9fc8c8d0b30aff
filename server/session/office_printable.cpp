/*
 * Turns names from outside into text fit for refusals, the log and the operator's screen.
 * printable replaces a bad name as a whole with a description, while escaped keeps the name and
 * spells out just the bytes that cannot be shown.
 */
#include "server/session/office_printable.h"

#include "engine/objects/users/vellumcrest_user_name_rules.h"

namespace vc::office {

namespace {

// The length of the UTF-8 sequence that `lead` begins; 1 for a byte that
// begins none, which is then escaped alone.
std::size_t sequence_length(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

void append_escaped_byte(std::string& out, unsigned char byte)
{
    constexpr const char* kHex = "0123456789abcdef";
    out += "\\x";
    // High half first: byte 0x1b becomes \x1b.
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0f];
}

} // namespace

std::string printable(std::string_view name)
{
    if (vc::users::contains_control_character(name))
        return "a name with a control character";
    if (!vc::users::is_valid_utf8(name))
        return "a name that is not UTF-8";
    return std::string(name);
}

std::string escaped(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    std::size_t at = 0;
    while (at < name.size()) {
        const auto lead = static_cast<unsigned char>(name[at]);
        if (lead == '\\') {
            out += "\\\\";
            ++at;
            continue;
        }
        const std::size_t length = sequence_length(lead);
        const std::string_view sequence = name.substr(at, length);
        // sequence_length gives 1 for plain ASCII and for stray bytes alike, hence the test
        // against 0x80. A sequence cut off by the end of the name is not whole: a final E2 82
        // comes out as \xe2\x82, one byte a turn.
        const bool whole = sequence.size() == length && (length > 1 || lead < 0x80);
        if (whole && vc::users::is_valid_utf8(sequence) && !vc::users::contains_control_character(sequence)) {
            out += sequence;
            at += length;
            continue;
        }
        append_escaped_byte(out, lead);
        ++at;
    }
    return out;
}

} // namespace vc::office
