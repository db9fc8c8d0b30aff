#pragma once
// Reads a password archive (the layout is in archive_format.h) from any
// source of bytes: the extractor's own file, another file, or memory (tests and
// the fuzz target). Everything the archive says is outside input: counts,
// lengths and offsets are checked against the archive's size before anything
// is allocated, and names, sizes and data are used only once their HMACs
// (directory, entry check value, data MAC) are right. A refusal is an error
// value, never an end of the process.
//
// Plain C++ over libc and zlib only (no exceptions, no standard library
// containers): the extractor program carries this code to machines that have
// nothing else.
#include "extractor/blowfish.h"

#include <cstddef>
#include <cstdint>

namespace vc::extractor {

enum class ArchiveError {
    kNone,
    kInvalidData,
    kIncorrectPassword,
    kHmacIncorrect,
    kDecompressionFailed,
    kReadFailed,
    kOutOfMemory,
    kWriteFailed,
    kExists,
};

struct ArchiveSource
{
    void* context = nullptr;
    // Reads exactly length bytes at offset; false when it cannot.
    bool (*read_at)(void* context, std::uint64_t offset, void* out, std::size_t length) = nullptr;
    std::uint64_t size = 0;
};

struct ArchiveText
{
    char* bytes = nullptr; // not terminated
    std::uint32_t length = 0;
};

struct ArchiveEntry
{
    ArchiveText name;
    std::uint64_t size = 0;
    std::uint64_t header_offset = 0;
    // Where the entry's data must end at the latest: the next entry's header,
    // or the directory after the last entry.
    std::uint64_t data_limit = 0;
};

// Where an entry's bytes go. begin may refuse the entry (kExists, kWriteFailed);
// finish(keep = false) throws away what was written.
struct EntrySink
{
    void* context = nullptr;
    ArchiveError (*begin)(void* context, const ArchiveEntry& entry) = nullptr;
    bool (*write)(void* context, const std::uint8_t* bytes, std::size_t length) = nullptr;
    ArchiveError (*finish)(void* context, bool keep) = nullptr;
};

// True for a name that may become a file in the target folder: not empty, not
// "." or "..", no "/", NUL or control character.
bool IsSafeEntryName(const char* name, std::uint32_t length);

class ArchiveReader
{
public:
    // base: where the archive header lies (after the extractor image).
    ArchiveReader(const ArchiveSource& source, std::uint64_t base);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Reads the archive header and the key header.
    ArchiveError Open();
    bool NeedsPhrase() const { return (flags_ & 1u) == 0; }
    // Lowers the ceiling on stored iteration counts (the fuzz target's bound);
    // it never rises above kMaximumStretchRounds. Open and Unlock refuse
    // counts above it before any stretching.
    void SetMaximumRounds(std::uint32_t rounds)
    {
        maximum_rounds_ = rounds < maximum_rounds_ ? rounds : maximum_rounds_;
    }
    // The rounds of key stretching run so far.
    std::uint64_t StretchedRounds() const { return stretched_rounds_; }

    // Derives both keys from the phrase with the stored salts and counts and
    // checks the key block: kIncorrectPassword when its HMAC is wrong.
    ArchiveError Unlock(const std::uint8_t* phrase, std::size_t length);
    // Reads, checks and unpacks the directory (after Unlock). Its record is
    // bounded by what the archive between key header and directory can hold
    // (each entry has a header of its own there) and by fixed ceilings for the
    // info strings and names; the texts point into the one record kept.
    ArchiveError ReadDirectory();

    std::uint32_t InfoCount() const { return info_count_; }
    const ArchiveText& Info(std::uint32_t index) const { return infos_[index]; }
    std::uint32_t EntryCount() const { return entry_count_; }
    const ArchiveEntry& Entry(std::uint32_t index) const { return entries_[index]; }

    // The entry's sizes from its checked header: uncompressed and the length
    // of its zlib stream.
    ArchiveError ReadEntrySizes(std::uint32_t index, std::uint64_t& size, std::uint64_t& compressed);

    // Checks the entry's header, decrypts, checks and inflates its data into
    // the sink; the sink keeps the bytes only when MAC and size are right.
    ArchiveError ExtractEntry(std::uint32_t index, const EntrySink& sink);

    // zlib's code behind the last kDecompressionFailed.
    int LastZlibCode() const { return zlib_code_; }

private:
    bool ReadAt(std::uint64_t offset, void* out, std::size_t length);
    // Reads and decrypts an entry's record and checks its check value.
    ArchiveError OpenEntryRecord(const ArchiveEntry& entry, std::uint8_t record[96]);
    ArchiveError ParseDirectory(std::uint8_t* record, std::uint32_t length, std::uint64_t directory_offset);
    ArchiveError StreamEntryData(const ArchiveEntry& entry, std::uint64_t data_offset,
                                 const std::uint8_t* record, const EntrySink& sink);
    void FreeDirectory();
    bool RoundsAllowed() const;

    ArchiveSource source_;
    std::uint64_t base_;
    std::uint32_t flags_ = 0;
    std::uint32_t maximum_rounds_;
    std::uint64_t stretched_rounds_ = 0;
    std::uint8_t key_header_[120] = {};
    // Where the first entry header may lie: just after the key header.
    std::uint64_t entries_offset_ = 0;
    bool unlocked_ = false;
    std::uint8_t data_key_[16] = {};
    std::uint8_t mac_key_[16] = {};
    BlowfishSchedule data_schedule_ = {};
    std::uint8_t* record_ = nullptr;
    std::uint32_t record_length_ = 0;
    ArchiveText* infos_ = nullptr;
    std::uint32_t info_count_ = 0;
    ArchiveEntry* entries_ = nullptr;
    std::uint32_t entry_count_ = 0;
    int zlib_code_ = 0;
};

// The text the extractor shows for an error ("Error: incorrect password", ...).
// For kDecompressionFailed it is the format "Error: decompression failed:\n%s".
const char* ArchiveErrorText(ArchiveError error);

// A source over a file descriptor (pread); size from fstat. False when the
// descriptor cannot be measured.
bool MakeFileSource(int fd, ArchiveSource& source);
// A source over bytes in memory, which must outlive it.
struct MemoryArchive
{
    const std::uint8_t* bytes;
    std::size_t size;
};
ArchiveSource MakeMemorySource(MemoryArchive& memory);

} // namespace vc::extractor
