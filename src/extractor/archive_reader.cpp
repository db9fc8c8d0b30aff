/*
 * Opens a password archive, turns a phrase into its keys, and delivers the directory and the
 * unpacked entries. Calls run in order: Open reads the key header, Unlock recovers the data and
 * MAC keys, ReadDirectory decrypts and parses the record, and ReadEntrySizes or ExtractEntry then
 * work by index. Bytes come through an ArchiveSource over a file descriptor or memory, and ReadAt
 * checks each range against its size. Names and info texts point into record_, so they last only
 * until the next ReadDirectory or the reader's destruction.
 */
#include "extractor/archive_reader.h"

#include "extractor/archive_format.h"
#include "extractor/sha1.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace vc::extractor {
namespace fmt = vc::archive_format;
namespace {

std::uint32_t Load32(const std::uint8_t* bytes)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit. The bytes 01 02 00 00 give 513.
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[3]} << 24);
}

std::uint64_t Load64(const std::uint8_t* bytes)
{
    return std::uint64_t{Load32(bytes)} | (std::uint64_t{Load32(bytes + 4)} << 32);
}

// True when [offset, offset + length) lies within size, without overflow.
bool Fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    // Subtracting after the first test cannot wrap, whereas offset + length could. Offset 90 and
    // length 20 in size 100 fail, because only 10 bytes remain.
    return offset <= size && length <= size - offset;
}

// deflate expands nothing by more than 1032 to 1, so a record claiming more
// than that is refused before its buffer is allocated.
constexpr std::uint64_t kMaximumInflation = 1032;

// Wipes the digest on scope exit, so every return path of Unlock is covered.
struct StretchedKey
{
    std::uint8_t digest[kSha1DigestSize] = {};
    ~StretchedKey() { WipeBytes(digest, sizeof digest); }
};

// Hashes the phrase followed by the salt, then stretches the digest in place. Callers use the
// first 16 of its 20 bytes as a key.
void DeriveKey(const std::uint8_t* phrase, std::size_t length, const std::uint8_t* salt, std::uint32_t rounds,
               StretchedKey& out)
{
    Sha1Context context;
    Sha1Init(context);
    Sha1Update(context, phrase, length);
    Sha1Update(context, salt, fmt::kSaltSize);
    Sha1Final(out.digest, context);
    Sha1Repeat(out.digest, rounds);
}

void HmacOver(const std::uint8_t* key, const std::uint8_t* bytes, std::size_t length,
              std::uint8_t mac[kSha1DigestSize])
{
    HmacSha1Context context;
    HmacSha1Init(context, key, fmt::kKeySize);
    HmacSha1Update(context, bytes, length);
    HmacSha1Final(mac, context);
}

// A block from malloc that is wiped and freed when it goes.
struct WipedBlock
{
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    // Asks for at least one byte, because malloc(0) may return null; null therefore means out of
    // memory, and the user of the block has to test for it.
    explicit WipedBlock(std::size_t n)
        : bytes(static_cast<std::uint8_t*>(std::malloc(n == 0 ? 1 : n))), length(n)
    {}
    ~WipedBlock()
    {
        if (bytes != nullptr) {
            WipeBytes(bytes, length);
            std::free(bytes);
        }
    }
    // A copy would wipe and free the same memory twice.
    WipedBlock(const WipedBlock&) = delete;
    WipedBlock& operator=(const WipedBlock&) = delete;
};

struct InflateStream
{
    // Zeroed fields select zlib's default allocators and mean no pending input, which inflateInit
    // needs to find set.
    z_stream stream = {};
    bool open = false;
    ~InflateStream()
    {
        // Only a stream that inflateInit accepted may be ended, hence the flag.
        if (open)
            inflateEnd(&stream);
    }
};

bool ReadFromFd(void* context, std::uint64_t offset, void* out, std::size_t length)
{
    // The descriptor number itself travels in the context pointer; there is no object behind it.
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(context));
    auto* bytes = static_cast<std::uint8_t*>(out);
    while (length > 0) {
        // pread may return fewer bytes than asked, so the loop goes on from there. End of file
        // counts as failure, since callers need the full length.
        const ssize_t got = pread(fd, bytes, length, static_cast<off_t>(offset));
        if (got <= 0)
            return false;
        bytes += got;
        length -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool ReadFromMemory(void* context, std::uint64_t offset, void* out, std::size_t length)
{
    const auto* memory = static_cast<const MemoryArchive*>(context);
    if (!Fits(offset, length, memory->size))
        return false;
    std::memcpy(out, memory->bytes + offset, length);
    return true;
}

} // namespace

// Accepts a single path component: no empty name, no "." or "..", no slash and no control byte.
// The name is not null-terminated, so length decides where it ends.
bool IsSafeEntryName(const char* name, std::uint32_t length)
{
    if (length == 0)
        return false;
    if ((length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.'))
        return false;
    for (std::uint32_t i = 0; i < length; ++i) {
        // The unsigned cast keeps bytes of 0x80 and above, as in UTF-8 names, from comparing as
        // negative and so below 0x20. A zero byte is refused here too.
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '/' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

const char* ArchiveErrorText(ArchiveError error)
{
    switch (error) {
    case ArchiveError::kNone:
        return "";
    case ArchiveError::kInvalidData:
        return "Error: invalid data";
    case ArchiveError::kIncorrectPassword:
        return "Error: incorrect password";
    case ArchiveError::kHmacIncorrect:
        return "Error: HMAC incorrect";
    case ArchiveError::kDecompressionFailed:
        // Unlike the other texts this one is a format with a %s to fill in.
        return "Error: decompression failed:\n%s";
    case ArchiveError::kReadFailed:
        return "Error: failed to read from file";
    case ArchiveError::kOutOfMemory:
        return "Error: out of memory";
    case ArchiveError::kWriteFailed:
        return "Error: failed to write to file";
    case ArchiveError::kExists:
        return "Error: the file exists already; it was left as it is";
    }
    // Reached only by a value outside the enumerators listed above.
    return "Error: invalid data";
}

bool MakeFileSource(int fd, ArchiveSource& source)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || status.st_size < 0)
        return false;
    // The source borrows the descriptor, which must stay open for as long as the source is read.
    // The size is fixed here and does not follow later growth.
    source.context = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
    source.read_at = &ReadFromFd;
    source.size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

ArchiveSource MakeMemorySource(MemoryArchive& memory)
{
    ArchiveSource source;
    // Keeps a pointer to the caller's MemoryArchive, which must outlive the source and any reader
    // built on it.
    source.context = &memory;
    source.read_at = &ReadFromMemory;
    source.size = memory.size;
    return source;
}

ArchiveReader::ArchiveReader(const ArchiveSource& source, std::uint64_t base)
    : source_(source), base_(base), maximum_rounds_(fmt::kMaximumStretchRounds)
{}

ArchiveReader::~ArchiveReader()
{
    FreeDirectory();
    WipeBytes(data_key_, sizeof data_key_);
    WipeBytes(mac_key_, sizeof mac_key_);
    WipeBytes(&data_schedule_, sizeof data_schedule_);
    WipeBytes(key_header_, sizeof key_header_);
}

// Drops the record together with the two arrays whose texts point into it. Pointers and counts are
// reset, so a repeated call does nothing and a new directory can be read.
void ArchiveReader::FreeDirectory()
{
    if (record_ != nullptr) {
        WipeBytes(record_, record_length_);
        std::free(record_);
    }
    std::free(infos_);
    std::free(entries_);
    record_ = nullptr;
    record_length_ = 0;
    infos_ = nullptr;
    entries_ = nullptr;
    info_count_ = 0;
    entry_count_ = 0;
}

bool ArchiveReader::RoundsAllowed() const
{
    // Offsets 28 and 52 hold the two round counts. Both are tested, because Unlock stretches the
    // phrase once for each.
    return Load32(key_header_ + 28) <= maximum_rounds_ && Load32(key_header_ + 52) <= maximum_rounds_;
}

bool ArchiveReader::ReadAt(std::uint64_t offset, void* out, std::size_t length)
{
    // The range test comes first, so the callback is never asked for bytes beyond the source's
    // size.
    return Fits(offset, length, source_.size) && source_.read_at(source_.context, offset, out, length);
}

ArchiveError ArchiveReader::Open()
{
    std::uint8_t header[fmt::kArchiveHeaderSize];
    if (!ReadAt(base_, header, sizeof header))
        return ArchiveError::kInvalidData;
    flags_ = Load32(header);
    const std::uint32_t layout_length = Load32(header + 4);
    // Without the flag no layout follows, so a nonzero length contradicts the header.
    if ((flags_ & fmt::kFlagLayout) == 0 && layout_length != 0)
        return ArchiveError::kInvalidData;
    // With base 0 and no layout the key header starts at 12 and the entries at 132.
    const std::uint64_t key_header_offset = base_ + fmt::kArchiveHeaderSize + layout_length;
    if (!ReadAt(key_header_offset, key_header_, sizeof key_header_) || !RoundsAllowed())
        return ArchiveError::kInvalidData;
    entries_offset_ = key_header_offset + fmt::kKeyHeaderSize;
    return ArchiveError::kNone;
}

// Stretches the phrase into two keys: the first decrypts the key block, the second checks it.
// Members change only when the check succeeds, apart from the round counter, so a wrong phrase can
// be followed by another attempt.
ArchiveError ArchiveReader::Unlock(const std::uint8_t* phrase, std::size_t length)
{
    if (!RoundsAllowed())
        return ArchiveError::kInvalidData;
    const std::uint32_t rounds_1 = Load32(key_header_ + 28);
    const std::uint32_t rounds_2 = Load32(key_header_ + 52);
    // Adds up over all attempts. Widening the first term makes the sum 64-bit, so two large counts
    // cannot wrap.
    stretched_rounds_ += std::uint64_t{rounds_1} + rounds_2;
    StretchedKey key_1;
    StretchedKey key_2;
    DeriveKey(phrase, length, key_header_ + 8, rounds_1, key_1);
    DeriveKey(phrase, length, key_header_ + 32, rounds_2, key_2);

    BlowfishSchedule schedule;
    BlowfishSetKey(schedule, key_1.digest, fmt::kKeySize);
    std::uint8_t iv[fmt::kBlockSize];
    std::memcpy(iv, key_header_ + 56, sizeof iv);
    std::uint8_t block[fmt::kKeyBlockSize];
    BlowfishCbcDecrypt(schedule, iv, key_header_ + fmt::kKeyBlockOffset, block, sizeof block);
    WipeBytes(&schedule, sizeof schedule);

    std::uint8_t expected[kSha1DigestSize];
    // Within the decrypted block the HMAC sits at 4, the data key at 24 and the MAC key at 40. The
    // HMAC covers the 32 bytes of both keys.
    HmacOver(key_2.digest, block + 24, 2 * fmt::kKeySize, expected);
    // A damaged key block fails here just as a wrong phrase does; the two cannot be told apart.
    const bool right = DigestsEqual(expected, block + 4);
    if (right) {
        std::memcpy(data_key_, block + 24, fmt::kKeySize);
        std::memcpy(mac_key_, block + 40, fmt::kKeySize);
        // Directory and entry headers are both decrypted with this schedule, so it is set up once
        // and kept.
        BlowfishSetKey(data_schedule_, data_key_, fmt::kKeySize);
        unlocked_ = true;
    }
    WipeBytes(block, sizeof block);
    WipeBytes(expected, sizeof expected);
    return right ? ArchiveError::kNone : ArchiveError::kIncorrectPassword;
}

ArchiveError ArchiveReader::ReadDirectory()
{
    if (!unlocked_)
        return ArchiveError::kIncorrectPassword;
    // Runs before anything can fail below, so a failed second read does not leave the earlier
    // directory in place.
    FreeDirectory();
    const std::uint64_t offset = Load64(key_header_);
    std::uint8_t head[fmt::kDirectoryFixedSize];
    if (offset < entries_offset_ || !ReadAt(offset, head, sizeof head))
        return ArchiveError::kInvalidData;
    const std::uint32_t total = Load32(head);
    // For a compressed record of 50 bytes, 28 + 50 rounds up to 80 and total is 92. The smallest
    // total, 40, guarantees that the HMAC and both lengths are present.
    if (total < fmt::kDirectoryFixedSize + fmt::kDirectorySealedHead ||
        (total - fmt::kDirectoryFixedSize) % 8 != 0 || !Fits(offset, total, source_.size))
        return ArchiveError::kInvalidData;
    const std::uint32_t sealed_length = total - fmt::kDirectoryFixedSize;
    WipedBlock sealed(sealed_length);
    if (sealed.bytes == nullptr)
        return ArchiveError::kOutOfMemory;
    if (!ReadAt(offset + fmt::kDirectoryFixedSize, sealed.bytes, sealed_length))
        return ArchiveError::kReadFailed;
    std::uint8_t iv[fmt::kBlockSize];
    std::memcpy(iv, head + 4, sizeof iv);
    // Decrypts in place; the block wipes the plaintext on every return.
    BlowfishCbcDecrypt(data_schedule_, iv, sealed.bytes, sealed.bytes, sealed_length);

    const std::uint32_t record_length = Load32(sealed.bytes + 20);
    const std::uint32_t compressed_length = Load32(sealed.bytes + 24);
    // Has to precede the HMAC, whose length comes from this still unverified field.
    if (compressed_length > sealed_length - fmt::kDirectorySealedHead)
        return ArchiveError::kInvalidData;
    std::uint8_t expected[kSha1DigestSize];
    // Starts behind the stored HMAC and covers both lengths and the compressed record, but not the
    // padding.
    HmacOver(mac_key_, sealed.bytes + 20, 8 + std::size_t{compressed_length}, expected);
    if (!DigestsEqual(expected, sealed.bytes))
        return ArchiveError::kHmacIncorrect;
    // Every entry has a header of its own between the key header and the
    // directory, so their room bounds the entry count, and with it the record.
    const std::uint64_t largest_record =
        8 + std::uint64_t{fmt::kMaximumInfoStrings} * (4 + fmt::kMaximumInfoLength) +
        (offset - entries_offset_) / fmt::kEntryHeaderSize * fmt::kLargestDirectoryEntry;
    // The products are 64-bit, so the comparison cannot wrap. 100 compressed bytes allow a record
    // of at most 103264.
    if (record_length == 0 || record_length > kMaximumInflation * compressed_length + 64 ||
        record_length > largest_record)
        return ArchiveError::kInvalidData;

    record_ = static_cast<std::uint8_t*>(std::malloc(record_length));
    if (record_ == nullptr)
        return ArchiveError::kOutOfMemory;
    // Set before unpacking, so that FreeDirectory wipes and frees the buffer even if a later step
    // fails.
    record_length_ = record_length;
    uLongf unpacked = record_length;
    const int code =
        uncompress(record_, &unpacked, sealed.bytes + fmt::kDirectorySealedHead, compressed_length);
    // zlib wanted more room than the record's stated length, so that length is wrong.
    if (code == Z_BUF_ERROR)
        return ArchiveError::kInvalidData;
    if (code != Z_OK) {
        zlib_code_ = code;
        return ArchiveError::kDecompressionFailed;
    }
    if (unpacked != record_length)
        return ArchiveError::kInvalidData;
    return ParseDirectory(record_, record_length, offset);
}

// Walks the unpacked record with one cursor, filling infos_ and then entries_. Every field is
// checked against the bytes left, and the arrays belong to the reader from the moment they are
// allocated, so an error can simply return.
ArchiveError ArchiveReader::ParseDirectory(std::uint8_t* record, std::uint32_t length,
                                           std::uint64_t directory_offset)
{
    std::uint32_t at = 0;
    const auto take32 = [&](std::uint32_t& value) {
        // at never passes length, so the difference is the number of bytes left and cannot wrap.
        if (length - at < 4)
            return false;
        value = Load32(record + at);
        at += 4;
        return true;
    };
    const auto take64 = [&](std::uint64_t& value) {
        if (length - at < 8)
            return false;
        value = Load64(record + at);
        at += 8;
        return true;
    };
    // The texts stay in the record, which the reader keeps.
    const auto take_text = [&](ArchiveText& text, std::uint32_t maximum) {
        std::uint32_t n = 0;
        // take32 has already moved the cursor, so n is compared with what follows the length
        // field.
        if (!take32(n) || n > maximum || n > length - at)
            return false;
        text.bytes = reinterpret_cast<char*>(record + at);
        text.length = n;
        at += n;
        return true;
    };

    std::uint32_t infos = 0;
    if (!take32(infos) || infos > fmt::kMaximumInfoStrings)
        return ArchiveError::kInvalidData;
    // At least one element is requested, because calloc may return null for a count of zero, which
    // would read as out of memory.
    infos_ = static_cast<ArchiveText*>(std::calloc(infos == 0 ? 1 : infos, sizeof(ArchiveText)));
    if (infos_ == nullptr)
        return ArchiveError::kOutOfMemory;
    for (std::uint32_t i = 0; i < infos; ++i) {
        ++info_count_;
        if (!take_text(infos_[i], fmt::kMaximumInfoLength))
            return ArchiveError::kInvalidData;
    }
    std::uint32_t entries = 0;
    // Two length fields and two 64-bit values with empty texts: 4 + 4 + 8 + 8.
    constexpr std::uint32_t kSmallestEntry = 24;
    // Both limits apply before the allocation. With entries starting at 132 and the directory at
    // 1172, the 1040 bytes between them hold at most 10 headers.
    if (!take32(entries) || entries > (length - at) / kSmallestEntry ||
        entries > (directory_offset - entries_offset_) / fmt::kEntryHeaderSize)
        return ArchiveError::kInvalidData;
    entries_ = static_cast<ArchiveEntry*>(std::calloc(entries == 0 ? 1 : entries, sizeof(ArchiveEntry)));
    if (entries_ == nullptr)
        return ArchiveError::kOutOfMemory;
    // Entry headers follow one another, each after the one before it and
    // before the directory, as the writer lays them out.
    std::uint64_t next_header = entries_offset_;
    for (std::uint32_t i = 0; i < entries; ++i) {
        ArchiveEntry& entry = entries_[i];
        ++entry_count_;
        ArchiveText folder;
        // A maximum of 0 for the folder refuses any nonempty text.
        const bool read = take_text(entry.name, fmt::kMaximumNameLength) && take_text(folder, 0) &&
                          take64(entry.size) && take64(entry.header_offset);
        // Entries go into the target folder itself: a folder text would lead
        // elsewhere, and this writer never sets one.
        if (!read || !IsSafeEntryName(entry.name.bytes, entry.name.length) ||
            entry.header_offset < next_header ||
            !Fits(entry.header_offset, fmt::kEntryHeaderSize, directory_offset))
            return ArchiveError::kInvalidData;
        // A header at 132 means the next one may start at 236 at the earliest, so headers cannot
        // overlap or go backwards.
        next_header = entry.header_offset + fmt::kEntryHeaderSize;
        if (i > 0)
            entries_[i - 1].data_limit = entry.header_offset;
        // Holds for the last entry; if another follows, the next pass lowers it to that entry's
        // header offset.
        entry.data_limit = directory_offset;
    }
    // Bytes left over after the last entry make the record invalid.
    if (at != length)
        return ArchiveError::kInvalidData;
    return ArchiveError::kNone;
}

// Decrypts and checks one entry header, leaving the plain record, keys included, in the caller's
// buffer. The caller wipes it whatever the result.
ArchiveError ArchiveReader::OpenEntryRecord(const ArchiveEntry& entry, std::uint8_t record[96])
{
    std::uint8_t header[fmt::kEntryHeaderSize];
    if (!ReadAt(entry.header_offset, header, sizeof header))
        return ArchiveError::kInvalidData;
    std::uint8_t iv[fmt::kBlockSize];
    std::memcpy(iv, header, sizeof iv);
    BlowfishCbcDecrypt(data_schedule_, iv, header + 8, record, fmt::kEntryRecordSize);
    std::uint8_t expected[kSha1DigestSize];
    HmacOver(mac_key_, record + 20, fmt::kEntryCheckedSize, expected);
    if (!DigestsEqual(expected, record))
        return ArchiveError::kHmacIncorrect;
    const std::uint64_t size = Load64(record + 80);
    const std::uint64_t stream_length = Load64(record + 88);
    // A header at 132 puts the data at 236; a 13-byte stream occupies 16 there, so data_limit must
    // be at least 252.
    const std::uint64_t data_offset = entry.header_offset + fmt::kEntryHeaderSize;
    // An entry's data lies between its header and the next one: a stream that
    // ran over later entries would have each of them read again.
    if (size != entry.size || stream_length > source_.size ||
        !Fits(data_offset, fmt::RoundUpToBlock(stream_length), entry.data_limit) ||
        (stream_length == 0 && size != 0) || size > kMaximumInflation * stream_length + 64)
        return ArchiveError::kInvalidData;
    return ArchiveError::kNone;
}

// Reads both sizes from the authenticated entry header. The outputs are left untouched on failure.
ArchiveError ArchiveReader::ReadEntrySizes(std::uint32_t index, std::uint64_t& size,
                                           std::uint64_t& compressed)
{
    if (index >= entry_count_)
        return ArchiveError::kInvalidData;
    std::uint8_t record[fmt::kEntryRecordSize];
    const ArchiveError result = OpenEntryRecord(entries_[index], record);
    if (result == ArchiveError::kNone) {
        size = Load64(record + 80);
        compressed = Load64(record + 88);
    }
    WipeBytes(record, sizeof record);
    return result;
}

// Runs begin, the writes and finish on the sink. Once begin succeeds, finish is called exactly
// once, whatever happens to the data.
ArchiveError ArchiveReader::ExtractEntry(std::uint32_t index, const EntrySink& sink)
{
    if (index >= entry_count_)
        return ArchiveError::kInvalidData;
    const ArchiveEntry& entry = entries_[index];
    std::uint8_t record[fmt::kEntryRecordSize];
    ArchiveError result = OpenEntryRecord(entry, record);
    if (result == ArchiveError::kNone) {
        result = sink.begin(sink.context, entry);
        if (result == ArchiveError::kNone) {
            result = StreamEntryData(entry, entry.header_offset + fmt::kEntryHeaderSize, record, sink);
            // Data reaches the sink before its MAC is known, so this flag is what tells the sink
            // whether the written bytes may be kept.
            const ArchiveError finished = sink.finish(sink.context, result == ArchiveError::kNone);
            if (result == ArchiveError::kNone)
                result = finished;
        }
    }
    WipeBytes(record, sizeof record);
    return result;
}

// Decrypts, authenticates and inflates in one pass. The record supplies the entry key at 20, MAC
// key at 36, IV at 52, MAC at 60 and stream length at 88.
ArchiveError ArchiveReader::StreamEntryData(const ArchiveEntry& entry, std::uint64_t data_offset,
                                            const std::uint8_t* record, const EntrySink& sink)
{
    const std::uint64_t stream_length = Load64(record + 88);
    BlowfishSchedule schedule;
    BlowfishSetKey(schedule, record + 20, fmt::kKeySize);
    std::uint8_t iv[fmt::kBlockSize];
    std::memcpy(iv, record + 52, sizeof iv);
    HmacSha1Context mac;
    HmacSha1Init(mac, record + 36, fmt::kKeySize);

    InflateStream inflater;
    if (stream_length > 0) {
        if (inflateInit(&inflater.stream) != Z_OK) {
            WipeBytes(&schedule, sizeof schedule);
            return ArchiveError::kOutOfMemory;
        }
        inflater.open = true;
    }
    // Once inflating fails the data is still read to its end, so that a
    // damaged archive is reported by its MAC rather than by zlib.
    ArchiveError inflate_error = ArchiveError::kNone;
    // An empty stream needs no inflater and counts as ended; OpenEntryRecord has made sure that
    // its size is 0.
    bool stream_ended = stream_length == 0;
    std::uint64_t produced = 0;
    // Eight of the writer's chunks at a time: fewer reads, the same memory
    // whatever the file's size.
    std::uint8_t cipher[8 * fmt::kDataChunkSize];
    std::uint8_t plain[8 * fmt::kDataChunkSize];
    std::uint8_t out[4 * fmt::kDataChunkSize];
    const std::uint64_t padded = fmt::RoundUpToBlock(stream_length);
    ArchiveError result = ArchiveError::kNone;
    for (std::uint64_t done = 0; done < padded && result == ArchiveError::kNone;) {
        // Both the buffer size and padded are multiples of 8, so each piece is a whole number of
        // cipher blocks.
        const std::size_t piece =
            padded - done < sizeof cipher ? static_cast<std::size_t>(padded - done) : sizeof cipher;
        if (!ReadAt(data_offset + done, cipher, piece)) {
            result = ArchiveError::kReadFailed;
            break;
        }
        BlowfishCbcDecrypt(schedule, iv, cipher, plain, piece);
        // Leaves out the padding: for a 13-byte stream the piece is 16 and the payload 13. MAC and
        // inflater see only the payload.
        const std::size_t payload =
            stream_length - done < piece ? static_cast<std::size_t>(stream_length - done) : piece;
        done += piece;
        HmacSha1Update(mac, plain, payload);
        if (inflate_error != ArchiveError::kNone)
            continue;
        if (stream_ended) {
            // The zlib stream ended in an earlier piece, so further payload is excess.
            if (payload > 0)
                inflate_error = ArchiveError::kInvalidData;
            continue;
        }
        inflater.stream.next_in = plain;
        inflater.stream.avail_in = static_cast<uInt>(payload);
        // A full output buffer may hide more output even when the input is used up. 40000 bytes
        // from one piece take three passes of 16384, 16384 and 7232.
        while (inflate_error == ArchiveError::kNone && !stream_ended &&
               (inflater.stream.avail_in > 0 || inflater.stream.avail_out == 0)) {
            inflater.stream.next_out = out;
            inflater.stream.avail_out = sizeof out;
            const int code = inflate(&inflater.stream, Z_NO_FLUSH);
            const std::size_t got = sizeof out - inflater.stream.avail_out;
            if (code == Z_STREAM_END) {
                stream_ended = true;
                // The stream ended inside this piece with payload bytes left behind it.
                if (inflater.stream.avail_in > 0)
                    inflate_error = ArchiveError::kInvalidData;
            } else if (code == Z_BUF_ERROR) {
                // No progress was possible: the last pass filled the buffer exactly and nothing
                // was pending. The next piece brings more input.
                break;
            } else if (code != Z_OK) {
                zlib_code_ = code;
                inflate_error = ArchiveError::kDecompressionFailed;
                break;
            }
            // produced never exceeds entry.size, so the subtraction cannot wrap. Testing before
            // the write keeps the sink from receiving more than the declared size.
            if (got > entry.size - produced) {
                inflate_error = ArchiveError::kInvalidData;
                break;
            }
            produced += got;
            if (got > 0 && !sink.write(sink.context, out, got))
                result = ArchiveError::kWriteFailed;
            // Leaves the inner loop; the outer one stops on the same condition.
            if (result != ArchiveError::kNone)
                break;
        }
    }
    WipeBytes(cipher, sizeof cipher);
    WipeBytes(plain, sizeof plain);
    WipeBytes(out, sizeof out);
    WipeBytes(&schedule, sizeof schedule);
    std::uint8_t computed[kSha1DigestSize];
    HmacSha1Final(computed, mac);
    const bool mac_right = DigestsEqual(computed, record + 60);
    // A read or write failure comes first, because the MAC then covers only part of the data and
    // would mislead.
    if (result != ArchiveError::kNone)
        return result;
    if (!mac_right)
        return ArchiveError::kHmacIncorrect;
    if (inflate_error != ArchiveError::kNone)
        return inflate_error;
    // Catches a stream cut off before its zlib end and one that unpacked to fewer bytes than
    // declared.
    if (!stream_ended || produced != entry.size)
        return ArchiveError::kInvalidData;
    return ArchiveError::kNone;
}

} // namespace vc::extractor
