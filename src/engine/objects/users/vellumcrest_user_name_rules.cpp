/*
 * Checks user, section, share group and full names and e-mail addresses, and turns the first rule
 * broken into a short phrase; an empty string means the text is accepted. A strict UTF-8 decoder
 * underlies the validity test, the search for capitals and the trimming of white space. The
 * refusal functions run their checks in order, so in user_name_refusal the later ones can count on
 * what the earlier ones settled. Folding lowers A to Z alone and gives the form in which user
 * names are keyed.
 */
#include "engine/objects/users/vellumcrest_user_name_rules.h"

#include "engine/objects/users/vellumcrest_user_name_capitals.h"

#include <algorithm>
#include <array>

namespace vc::users {

namespace {

constexpr std::string_view kInvalidUserNameCharacters = "\\/:;,*?\"<>|";

// The Unicode white space characters, as the dialogs' trimming knows them.
constexpr std::array<char32_t, 25> kWhiteSpace = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

bool is_white_space(char32_t c)
{
    return std::find(kWhiteSpace.begin(), kWhiteSpace.end(), c) != kWhiteSpace.end();
}

bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at` and its code point; 0 when
// none starts there.
std::size_t decode(std::string_view text, std::size_t at, char32_t& code_point)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!is_continuation(byte))
            return 0;
        // Each continuation byte adds six bits: 0xC3 0x84 starts as 0x03 and becomes 0xC4.
        value = (value << 6) | (byte & 0x3F);
    }
    // The test against smallest rejects a code point written with more bytes than it needs: 0xC0
    // 0xAF decodes to 0x2F, below 0x80. Surrogates and values past 0x10FFFF are not valid in UTF-8
    // either.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    code_point = value;
    return length;
}

// The start of the code point that ends just before `end` (valid UTF-8).
std::size_t previous_start(std::string_view text, std::size_t end)
{
    // The end must be at least 1, or the subtraction wraps; trim_white_space calls this only while
    // text is left.
    std::size_t start = end - 1;
    while (start > 0 && is_continuation(static_cast<unsigned char>(text[start])))
        --start;
    return start;
}

} // namespace

std::string_view invalid_user_name_characters()
{
    return kInvalidUserNameCharacters;
}

bool contains_control_character(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        // C1 controls are U+0080..U+009F, encoded as 0xC2 0x80..0x9F.
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

bool contains_invalid_user_name_character(std::string_view name)
{
    // The listed characters are all ASCII, so a byte search cannot match inside a multi-byte UTF-8
    // sequence.
    return name.find_first_of(kInvalidUserNameCharacters) != std::string_view::npos;
}

bool is_folder_usable_user_name(std::string_view name)
{
    // The limit counts bytes, not characters: 128 two-byte letters make 256 bytes and are too
    // long.
    return name != "." && name != ".." && name.size() <= kMaxUserNameBytes;
}

bool is_valid_utf8(std::string_view text)
{
    char32_t code_point = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = decode(text, at, code_point);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

bool contains_capital_outside_ascii(std::string_view text)
{
    char32_t code_point = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = decode(text, at, code_point);
        // Malformed text also ends in false, so a false result means something only after
        // is_valid_utf8 has passed, as in user_name_refusal.
        if (length == 0)
            return false;
        if (is_capital_outside_ascii(code_point))
            return true;
        at += length;
    }
    return false;
}

std::string_view trim_white_space(std::string_view text)
{
    char32_t code_point = 0;
    while (!text.empty()) {
        const std::size_t length = decode(text, 0, code_point);
        if (length == 0 || !is_white_space(code_point))
            break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        const std::size_t start = previous_start(text, text.size());
        const std::size_t length = decode(text, start, code_point);
        // The decoded sequence must reach exactly to the end. After a space followed by a stray
        // 0x80, the start found is the space, whose length 1 is not the 2 bytes left, so trimming
        // stops.
        if (length != text.size() - start || !is_white_space(code_point))
            break;
        text.remove_suffix(length);
    }
    return text;
}

bool has_email_address_form(std::string_view text, std::size_t after_dot)
{
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos || at == 0)
        return false;
    // Only the first full stop after the at sign counts.
    const std::size_t dot = text.find('.', at);
    // Needs at least one byte between the at sign and the full stop, and after_dot bytes behind
    // it. With after_dot 2, an at sign at 1 and a full stop at 3 need a text of at least 6 bytes.
    return dot != std::string_view::npos && dot >= at + 2 && dot + 1 + after_dot <= text.size();
}

bool is_valid_email_address(std::string_view text)
{
    return has_email_address_form(text, 2);
}

std::string user_name_refusal(std::string_view name)
{
    if (name.empty())
        return "a user name is empty";
    // Comes before the checks that decode, since trimming stops at malformed bytes and the search
    // for capitals answers false there.
    if (!is_valid_utf8(name))
        return "a user name is not UTF-8";
    if (contains_control_character(name))
        return "a user name holds a control character";
    if (trim_white_space(name) != name)
        return "a user name begins or ends with white space";
    if (contains_invalid_user_name_character(name))
        return "a user name holds one of " + std::string(kInvalidUserNameCharacters);
    if (!is_folder_usable_user_name(name))
        return "a user name is \".\", \"..\" or longer than 255 bytes";
    if (contains_capital_outside_ascii(name))
        return "a user name holds a capital other than A to Z";
    return {};
}

std::string section_name_refusal(std::string_view name)
{
    if (name.empty())
        return "a section name is empty";
    if (!is_valid_utf8(name))
        return "a section name is not UTF-8";
    if (contains_control_character(name))
        return "a section name holds a control character";
    if (name.find(';') != std::string_view::npos)
        return "a section name holds \";\"";
    return {};
}

std::string full_name_refusal(std::string_view name)
{
    if (!is_valid_utf8(name))
        return "a full name is not UTF-8";
    // A name of white space alone counts as empty, but white space around other text is let
    // through.
    if (trim_white_space(name).empty())
        return "a full name is empty";
    return {};
}

std::string email_address_refusal(std::string_view address)
{
    if (!is_valid_email_address(address))
        return "an e-mail address is not valid";
    return {};
}

std::string share_group_name_refusal(std::string_view name)
{
    if (name.empty())
        return "a share group without a name";
    if (contains_control_character(name))
        return "a share group name with a control character";
    if (!is_valid_utf8(name))
        return "a share group name that is not UTF-8";
    return {};
}

std::string fold_user_name(std::string_view name)
{
    std::string folded(name);
    // Works on bytes: those of multi-byte sequences lie outside A to Z and stay as they are, so
    // length and UTF-8 validity are kept.
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

std::string section_path_refusal(const std::vector<std::string>& path)
{
    // An empty path passes, since the loop then checks nothing; two components are a section and
    // its subsection.
    if (path.size() > 2)
        return "a section path deeper than a subsection";
    for (const std::string& component : path)
        if (std::string refusal = section_name_refusal(component); !refusal.empty())
            return refusal;
    return {};
}

} // namespace vc::users
