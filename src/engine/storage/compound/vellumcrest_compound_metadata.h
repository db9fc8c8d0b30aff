#pragma once
// The metadata block of a compound stream: which files the content holds, in
// order, and how long each is. The content is the files' bytes back to back.
//
//   offset  size  field
//   0       1     type: 2
//   1       1     version: 0
//   2       ...   one entry per file, in content order:
//                   size       stream varint (most significant group first)
//                   read-only  1 byte: 1 when the file was read-only, else 0
//                   name       bytes relative to the root, '\' between
//                              components, then one zero byte
//
// The block comes from another client: the parser checks every field against
// the end of the block and every name with SplitCompoundName, and refuses with
// the reason instead of trusting it.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "platform/vc_secure_bytes.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint8_t kCompoundMetadataType = 2;
inline constexpr std::uint8_t kCompoundMetadataVersion = 0;

struct CompoundEntry
{
    std::uint64_t size = 0;
    bool read_only = false;
    // The stream name, '\' between components.
    std::string name;
    // The checked components of the name (filled by the parser).
    std::vector<std::string> components;
};

// The size of the block for these entries (2 + per entry: varint + 1 + name +
// 1); false when it would not fit the 32-bit size field.
bool CompoundMetadataSize(const std::vector<CompoundEntry>& entries, std::uint32_t* size);

// Writes the block; the entries' names must be valid stream names.
vc::platform::SecureBytes BuildCompoundMetadata(const std::vector<CompoundEntry>& entries);

// Reads a block; the sizes must also add up without overflow. The refusal's
// reason says which entry and field went wrong.
vc::Status ParseCompoundMetadata(const std::uint8_t* data, std::size_t size,
                                 std::vector<CompoundEntry>& entries);
