/*
 * Turns object and state ids into the file and folder names of the datastream tree, and reads such
 * names back into ids. Both directions share the same hexadecimal helpers, and a parsed id counts
 * only if formatting it again gives the very same text, so making and reading agree. The functions
 * keep no state and touch no file. Reading a name can give more than one answer, which is why
 * object_file_owners returns a list.
 */
#include "engine/database/datastreams/vellumcrest_datastream_names.h"

#include <optional>

namespace vc::database {
namespace {

// Names are made once per read of a chunk: digits by hand, not by a
// formatted print.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value's lowest `count` nibbles, most significant first.
void append_hex(std::string& out, std::uint64_t value, int count)
{
    // Higher bits are dropped, so callers can pass a shifted id without masking it: 0x1234 with
    // count 2 uses shifts 4 and 0 and gives "34".
    for (int shift = 4 * (count - 1); shift >= 0; shift -= 4)
        out += kHexDigits[(value >> shift) & 0xF];
}

std::string hex_byte(std::uint64_t value)
{
    std::string text;
    append_hex(text, value, 2);
    return text;
}

// At least 8 digits, as many more as the id needs.
void append_id(std::string& out, std::uint64_t id)
{
    int count = 8;
    // The limit of 16 is tested first because a shift by 64 bits would be undefined. For
    // 0x123456789 the shift by 32 leaves 1, so count becomes 9.
    while (count < 16 && (id >> (4 * count)) != 0)
        ++count;
    append_hex(out, id, count);
}

std::string hex_id(std::uint64_t id)
{
    std::string text;
    append_id(text, id);
    return text;
}

std::string hex_32(std::uint32_t value)
{
    std::string text;
    append_hex(text, value, 8);
    return text;
}

// The value of upper-case hexadecimal digits (at most 16).
std::optional<std::uint64_t> parse_hex(std::string_view digits)
{
    // Sixteen digits fill the 64 bits; one more would push the top digit out unnoticed.
    if (digits.empty() || digits.size() > 16)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char digit : digits) {
        unsigned nibble = 0;
        if (digit >= '0' && digit <= '9')
            nibble = static_cast<unsigned>(digit - '0');
        else if (digit >= 'A' && digit <= 'F')
            nibble = static_cast<unsigned>(digit - 'A' + 10);
        else
            return std::nullopt;
        value = (value << 4) | nibble;
    }
    return value;
}

// The object id whose name is exactly these digits.
std::optional<std::uint64_t> parse_id(std::string_view digits)
{
    const auto value = parse_hex(digits);
    // "000000001" parses to 1, but hex_id gives "00000001", so the nine-digit spelling is refused.
    if (!value || hex_id(*value) != digits)
        return std::nullopt;
    return value;
}

bool in_folders_of(std::uint64_t object_id, std::string_view outer, std::string_view inner)
{
    const auto folders = object_folder_names(object_id);
    return folders[0] == outer && folders[1] == inner;
}

} // namespace

std::vector<std::string> object_folder_names(std::uint64_t object_id)
{
    // For id 0x12345678 this gives "34" and "56", the outer folder first.
    return {hex_byte(object_id >> 16), hex_byte(object_id >> 8)};
}

std::string object_file_relative_path(std::uint64_t object_id, std::string_view file_name)
{
    std::string path;
    path.reserve(6 + file_name.size());
    // These two levels must stay equal to object_folder_names, which object_file_owners checks
    // against.
    append_hex(path, object_id >> 16, 2);
    path += '/';
    append_hex(path, object_id >> 8, 2);
    path += '/';
    path += file_name;
    return path;
}

std::string version_datastream_file_name(std::uint64_t object_id)
{
    return hex_id(object_id) + std::string(kObjectFileSuffix);
}

std::string cached_version_file_name(std::uint64_t object_id, std::uint32_t version_id)
{
    return hex_id(object_id) + hex_32(version_id) + std::string(kObjectFileSuffix);
}

std::string state_stream_file_name(std::uint32_t state_id, bool transaction)
{
    return hex_32(state_id) + std::string(transaction ? kStateTransactionSuffix : kStateSuffix);
}

std::string state_replace_note_file_name(std::uint32_t state_id)
{
    return hex_32(state_id) + std::string(kStateReplaceNoteSuffix);
}

bool is_object_folder_name(std::string_view name)
{
    const auto value = parse_hex(name);
    return value && name.size() == 2;
}

std::vector<object_file_owner> object_file_owners(std::string_view outer_folder,
                                                  std::string_view inner_folder, std::string_view name)
{
    std::vector<object_file_owner> owners;
    if (name.size() <= kObjectFileSuffix.size() || !name.ends_with(kObjectFileSuffix))
        return owners;
    const std::string_view digits = name.substr(0, name.size() - kObjectFileSuffix.size());
    if (const auto id = parse_id(digits); id && in_folders_of(*id, outer_folder, inner_folder))
        owners.push_back({*id, false, 0});
    constexpr std::size_t kVersionDigits = 8;
    // An id has at least 8 digits, so this reading needs 16 or more. In folders 34/56,
    // "1234567812345678" has two owners: object 0x1234567812345678, and version 0x12345678 of
    // object 0x12345678.
    if (digits.size() > kVersionDigits) {
        const std::string_view version_digits = digits.substr(digits.size() - kVersionDigits);
        const auto id = parse_id(digits.substr(0, digits.size() - kVersionDigits));
        const auto version = parse_hex(version_digits);
        if (id && version && in_folders_of(*id, outer_folder, inner_folder))
            owners.push_back({*id, true, static_cast<std::uint32_t>(*version)});
    }
    return owners;
}

} // namespace vc::database
