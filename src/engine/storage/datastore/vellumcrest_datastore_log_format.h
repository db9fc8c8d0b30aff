#pragma once
// The layout of the datastore's transaction log (".dat_transaction", renamed
// to ".dat_commit_transaction" at commit), shared by the writer, the replay
// that checks and applies a committed log, and the tests that build logs.
//
// All integers little-endian.
//
//   offset  size  field
//   0       4     version, 2
//   4       4     Adler-32 of every byte from offset 8 to the end of the log
//   8       8     size of the data file when the transaction began
//   16      ...   entries, back to back to the end of the log
//
// Entry:
//   0       8     offset of the block in the data file
//   8       4     block word: the payload size, with kFreeBit set for a free block
//   12      n     payload, n = the size in the block word; a free block has none
//
// The block word is the block's own 4-byte header in the data file: applying
// an entry writes the word and the payload at the offset. The checksum is
// filled in when the transaction commits (1 until then); a committed log is
// applied only after all of it checks out, the checksum included.
//
// A deleted or moved record is wiped: a live entry of zeros at its place
// comes before the free entry (or the record) that takes the place over, so
// that no freed block keeps the old bytes. A merge of free blocks zeroes the
// block words it takes inside the merged block with live entries of size 0
// (the word alone), so that a free block holds zeros only.
#include "engine/foundation/utilities/vellumcrest_little_endian.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <zlib.h>

namespace vc::storage::log_format {

inline constexpr std::uint32_t kVersion = 2;

inline constexpr std::size_t kVersionOffset = 0;
inline constexpr std::size_t kChecksumOffset = 4;
inline constexpr std::size_t kDataSizeOffset = 8;
inline constexpr std::size_t kHeaderSize = 16;
// The checksum covers the log from here to its end.
inline constexpr std::size_t kChecksumStart = kDataSizeOffset;

inline constexpr std::size_t kEntryOffsetOffset = 0;
inline constexpr std::size_t kEntryWordOffset = 8;
inline constexpr std::size_t kEntryHeaderSize = 12;

inline constexpr std::uint32_t kFreeBit = 0x80000000u;

// Adler-32's starting value: the checksum of no bytes.
inline constexpr std::uint32_t kEmptyChecksum = 1;

struct Header
{
    std::uint32_t version = kVersion;
    std::uint32_t checksum = kEmptyChecksum;
    std::uint64_t data_size = 0;
};

struct EntryHeader
{
    std::uint64_t offset = 0;
    std::uint32_t word = 0;

    bool is_free() const { return (word & kFreeBit) != 0; }
    // The block's size as its word gives it, free or live.
    std::uint32_t block_size() const { return word & ~kFreeBit; }
    // The bytes that follow the entry header in the log.
    std::uint32_t payload_size() const { return is_free() ? 0 : word; }
};

inline std::uint32_t block_word(bool free, std::uint32_t size)
{
    return free ? (size | kFreeBit) : size;
}

inline void encode_header(std::uint8_t* out, const Header& header)
{
    vc::store_le32(out + kVersionOffset, header.version);
    vc::store_le32(out + kChecksumOffset, header.checksum);
    vc::store_le64(out + kDataSizeOffset, header.data_size);
}

inline Header decode_header(const std::uint8_t* in)
{
    return Header{vc::load_le32(in + kVersionOffset), vc::load_le32(in + kChecksumOffset),
                  vc::load_le64(in + kDataSizeOffset)};
}

inline void encode_entry_header(std::uint8_t* out, const EntryHeader& entry)
{
    vc::store_le64(out + kEntryOffsetOffset, entry.offset);
    vc::store_le32(out + kEntryWordOffset, entry.word);
}

inline EntryHeader decode_entry_header(const std::uint8_t* in)
{
    return EntryHeader{vc::load_le64(in + kEntryOffsetOffset), vc::load_le32(in + kEntryWordOffset)};
}

// Continues an Adler-32 over more bytes of the log; zlib takes at most a
// uInt at a time, a payload may be larger.
inline std::uint32_t extend_checksum(std::uint32_t checksum, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const Bytef*>(data);
    while (size > 0) {
        const uInt piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        checksum = static_cast<std::uint32_t>(adler32(checksum, bytes, piece));
        bytes += piece;
        size -= piece;
    }
    return checksum;
}

// The checksum of the part of an encoded header that it covers: where the
// checksum of a whole log starts before the first entry.
inline std::uint32_t header_checksum(const std::uint8_t* header)
{
    return extend_checksum(kEmptyChecksum, header + kChecksumStart, kHeaderSize - kChecksumStart);
}

} // namespace vc::storage::log_format
