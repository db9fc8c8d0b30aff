#pragma once
// The password archive's layout, shared by its writer (the program) and its
// reader (the extractor). All integers are little-endian and unsigned; 64-bit
// offsets count from the start of the file, extractor image included.
// Blowfish-CBC always runs with 16-byte keys over multiples of 8 bytes.
//
//   extractor image      kExtractorImageSize bytes
//   archive header       12: flags u32, compressed layout length u32, layout length u32
//   compressed layout    present when kFlagLayout is set
//   key header           120: directory offset u64, salt 1 (20), count 1 u32,
//                        salt 2 (20), count 2 u32, IV (8), key block (56, CBC under key 1)
//   entries              per file: 104-byte header (IV 8 + record 96, CBC under the
//                        archive data key), then round_up(Z, 8) bytes of data (zlib
//                        stream, CBC under the entry key, random padding)
//   directory block      T u32, IV (8), then T - 12 bytes CBC under the archive data key:
//                        HMAC (20), record length u32, L u32, compressed record (L), padding
//
// Key block: random (4), HMAC-SHA1 under key 2 over data key and MAC key (20),
// data key (16), MAC key (16). Entry record: check value (20, HMAC under the MAC
// key over the next 68 bytes in the order entry key, entry MAC key, data IV,
// data MAC, sizes), entry key (16), entry MAC key (16), data IV (8), data MAC
// (20, over the Z stream bytes), uncompressed size u64, compressed size Z u64.
// Directory record: info string count u32, per string length u32 and bytes;
// entry count u32, per entry name length u32, name, folder length u32, folder,
// uncompressed size u64, header offset u64.
#include <cstdint>

namespace vc::archive_format {

inline constexpr std::uint64_t kExtractorImageSize = 0x1D000;
inline constexpr std::uint32_t kFlagNoPhrase = 1u << 0;
inline constexpr std::uint32_t kFlagLayout = 1u << 1;

inline constexpr std::uint32_t kArchiveHeaderSize = 12;
inline constexpr std::uint32_t kKeyHeaderSize = 120;
inline constexpr std::uint32_t kKeyBlockOffset = 64;
inline constexpr std::uint32_t kKeyBlockSize = 56;
inline constexpr std::uint32_t kEntryHeaderSize = 104;
inline constexpr std::uint32_t kEntryRecordSize = 96;
inline constexpr std::uint32_t kEntryCheckedSize = 68;
inline constexpr std::uint32_t kDirectoryFixedSize = 12;
inline constexpr std::uint32_t kDirectorySealedHead = 28;

inline constexpr std::uint32_t kKeySize = 16;
inline constexpr std::uint32_t kSaltSize = 20;
inline constexpr std::uint32_t kDigestSize = 20;
inline constexpr std::uint32_t kBlockSize = 8;
inline constexpr std::uint32_t kDataChunkSize = 4096;

inline constexpr std::uint32_t kMinimumStretchRounds = 10000;
inline constexpr std::uint32_t kMinimumStretchMilliseconds = 1000;
// The writer stretches for a second and stops here at the latest; the reader
// refuses more before it stretches at all, so that an archive cannot keep it
// busy for minutes. A second of the writer's stretching is 3 to 5 million
// rounds today; the ceiling stays close above that, and both keys at it
// cost the extractor seconds.
inline constexpr std::uint32_t kMaximumStretchRounds = 1u << 23;

// The longest secret phrase, in bytes, that the wizard takes and the extractor
// reads.
inline constexpr std::uint32_t kMaximumPhraseLength = 1024;

// The directory's texts: a few short info lines ("Created ...", "by ...", "2
// files") and entry names that are file names.
inline constexpr std::uint32_t kMaximumInfoStrings = 16;
inline constexpr std::uint32_t kMaximumInfoLength = 4096;
inline constexpr std::uint32_t kMaximumNameLength = 255;
// The largest directory record entry: name and folder lengths, the name, size
// and header offset (the folder is always empty).
inline constexpr std::uint32_t kLargestDirectoryEntry = 4 + kMaximumNameLength + 4 + 8 + 8;

inline constexpr std::uint64_t RoundUpToBlock(std::uint64_t n)
{
    return (n + kBlockSize - 1) / kBlockSize * kBlockSize;
}

// T of a directory whose compressed record is L bytes.
inline constexpr std::uint64_t DirectoryBlockSize(std::uint64_t compressed_length)
{
    return kDirectoryFixedSize + RoundUpToBlock(kDirectorySealedHead + compressed_length);
}

} // namespace vc::archive_format
