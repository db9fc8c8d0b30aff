/*
 * Measures, writes and reads the block that lists a compound stream's files. Building goes over
 * the entries twice, once for the size and once for the bytes, so both passes must count every
 * field alike. Parsing walks the block once with a single position and refuses at the first field
 * that breaks a rule. Each name also goes through SplitCompoundName, which leaves the checked
 * components in the entry.
 */
#include "engine/storage/compound/vellumcrest_compound_metadata.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/storage/compound/vellumcrest_compound_names.h"
#include "engine/storage/streams/vellumcrest_data_streams_varint.h"

#include <cstring>
#include <limits>

// The sum is 64-bit and tested after each entry, so an excess is caught before it could wrap. A
// 5-byte name whose file size takes v varint bytes adds v + 7. On false, *size is left untouched.
bool CompoundMetadataSize(const std::vector<CompoundEntry>& entries, std::uint32_t* size)
{
    std::uint64_t total = 2;
    for (const CompoundEntry& entry : entries) {
        total += StreamVarintSize(entry.size) + 1 + std::uint64_t{entry.name.size()} + 1;
        if (total > std::numeric_limits<std::uint32_t>::max())
            return false;
    }
    *size = static_cast<std::uint32_t>(total);
    return true;
}

vc::platform::SecureBytes BuildCompoundMetadata(const std::vector<CompoundEntry>& entries)
{
    std::uint32_t expected = 0;
    VC_CHECK(CompoundMetadataSize(entries, &expected), "CompoundFileConstructorInputStream::GetMetadataSize");
    vc::platform::SecureBytes block(expected);
    std::uint8_t* out = block.data();
    *out++ = kCompoundMetadataType;
    *out++ = kCompoundMetadataVersion;
    for (const CompoundEntry& entry : entries) {
        out += EncodeStreamVarint(entry.size, out);
        *out++ = entry.read_only ? 1 : 0;
        if (!entry.name.empty())
            std::memcpy(out, entry.name.data(), entry.name.size());
        out += entry.name.size();
        *out++ = 0;
    }
    // Catches a StreamVarintSize that disagrees with what EncodeStreamVarint wrote.
    if (static_cast<std::size_t>(out - block.data()) != expected)
        VC_FATAL_TEXT("CompoundFileConstructorInputStream::GetMetadata", "metadata size problem");
    return block;
}

// After a refusal `entries` still holds the entries read before the bad one, so use it only when
// the status is ok. A block of just the two header bytes is valid and lists no files.
vc::Status ParseCompoundMetadata(const std::uint8_t* data, std::size_t size,
                                 std::vector<CompoundEntry>& entries)
{
    entries.clear();
    if (data == nullptr || size < 2)
        return vc::Status::refused("illegal metadata size");
    if (data[0] != kCompoundMetadataType)
        return vc::Status::refused("illegal metadata type");
    if (data[1] != kCompoundMetadataVersion)
        return vc::Status::refused("illegal version");
    std::size_t position = 2;
    std::uint64_t total = 0;
    while (position < size) {
        const std::string which = "entry " + std::to_string(entries.size()) + ": ";
        CompoundEntry entry;
        const std::size_t used = DecodeStreamVarint(data + position, size - position, &entry.size);
        if (used == 0)
            return vc::Status::refused(which + "file size runs past the metadata");
        position += used;
        // Subtracting from the maximum avoids the wrap that total + entry.size could have.
        // ReadTargets relies on this when it adds up the start offsets.
        if (entry.size > std::numeric_limits<std::uint64_t>::max() - total)
            return vc::Status::refused(which + "file sizes add up beyond 64 bits");
        total += entry.size;
        if (position >= size)
            return vc::Status::refused(which + "read-only flag runs past the metadata");
        if (data[position] > 1)
            return vc::Status::refused(which + "read-only flag is neither 0 nor 1");
        entry.read_only = data[position] == 1;
        ++position;
        // If the flag was the last byte, the search length is zero, nothing is found and the entry
        // is refused.
        const void* terminator = std::memchr(data + position, 0, size - position);
        if (terminator == nullptr)
            return vc::Status::refused(which + "name has no terminating zero byte");
        const auto name_end = static_cast<const std::uint8_t*>(terminator);
        entry.name.assign(reinterpret_cast<const char*>(data + position), name_end - (data + position));
        position = static_cast<std::size_t>(name_end - data) + 1;
        if (vc::Status checked = SplitCompoundName(entry.name, entry.components); !checked)
            return vc::Status::refused(which + "name refused: " + checked.reason());
        entries.push_back(std::move(entry));
    }
    return vc::Status::ok();
}
