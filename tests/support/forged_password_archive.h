/*
 * Builds a complete archive in memory from the inside out. A caller deflates content into entry
 * streams, asks ArchiveForge where the entry headers will fall, puts those offsets into a
 * directory record, and then has Write lay out image, archive header, key header, entries and
 * directory. The per-archive data key encrypts entry headers and the directory, while each entry's
 * data has keys of its own, kept in its header. Keys, salts and IVs come from one counter, so a
 * fresh forge given the same input draws the same ones.
 */
#pragma once
// Writes password archives (layout in extractor/archive_format.h) whose plain
// content is the caller's: any directory record, any entry streams and sizes,
// any stretch counts, all under valid keys and MACs. The tests make archives
// that claim much with it, and the extractor's fuzz target wraps its input in
// one so that its bytes reach the parser behind the MACs. Uses the extractor's
// own cipher and hash; links vc_extractor_reader and zlib.
#include "extractor/archive_format.h"
#include "extractor/blowfish.h"
#include "extractor/sha1.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vc::test::forged_archive {

namespace fmt = vc::archive_format;

// Bytes given as pieces, each repeated: a record of a hundred million zeros
// costs a few bytes here and a few hundred kilobytes once deflated.
struct Piece
{
    std::vector<std::uint8_t> bytes;
    std::uint64_t repeat = 1;
};
using Pieces = std::vector<Piece>;

// Nothing compares size with what the stream really inflates to; both go into the archive as
// given.
struct ForgedEntry
{
    std::vector<std::uint8_t> stream; // the plain zlib stream
    std::uint64_t size = 0;           // the uncompressed size its header states
    // The stream length its header states, when it lies about it.
    std::optional<std::uint64_t> stated_stream_length = {};
};

struct ForgeOptions
{
    std::string phrase = "p";
    std::uint32_t rounds_1 = 1;
    std::uint32_t rounds_2 = 1;
    std::vector<std::uint8_t> image; // the bytes before the archive header
};

// Least significant byte first: 0x01020304 is appended as 04 03 02 01.
inline void Append32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Low word first, which makes the eight bytes little-endian as a whole.
inline void Append64(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    Append32(out, static_cast<std::uint32_t>(value));
    Append32(out, static_cast<std::uint32_t>(value >> 32));
}

// Overwrites four bytes in place, so the caller must already have room for them.
inline void Put32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void Put64(std::uint8_t* at, std::uint64_t value)
{
    Put32(at, static_cast<std::uint32_t>(value));
    Put32(at + 4, static_cast<std::uint32_t>(value >> 32));
}

// Deflates the pieces a megabyte at a time.
inline std::vector<std::uint8_t> Deflate(const Pieces& pieces)
{
    z_stream stream = {};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[1 << 16];
    // A full output buffer may mean that deflate holds more, so the loop goes on until a call
    // leaves room to spare and no input is left. With Z_FINISH that spare room means the stream is
    // complete.
    const auto pump = [&](const std::uint8_t* bytes, std::size_t length, int flush) {
        stream.next_in = const_cast<std::uint8_t*>(bytes);
        stream.avail_in = static_cast<uInt>(length);
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0 || stream.avail_in > 0);
    };
    std::vector<std::uint8_t> chunk;
    for (const Piece& piece : pieces) {
        for (std::uint64_t done = 0; done < piece.repeat;) {
            chunk.clear();
            // Whole copies are added until the chunk reaches a megabyte, so it can overshoot by
            // less than one copy: a 3-byte piece stops at 349526 copies, 1048578 bytes.
            for (; done < piece.repeat && chunk.size() < (1u << 20); ++done)
                chunk.insert(chunk.end(), piece.bytes.begin(), piece.bytes.end());
            pump(chunk.data(), chunk.size(), Z_NO_FLUSH);
        }
    }
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// Computes the expanded length without expanding anything: one byte repeated 1000 times counts as
// 1000.
inline std::uint64_t Length(const Pieces& pieces)
{
    std::uint64_t length = 0;
    for (const Piece& piece : pieces)
        length += piece.bytes.size() * piece.repeat;
    return length;
}

// A directory record of the given info strings and entries (name, size,
// header offset), as the writer makes it.
struct DirectoryEntry
{
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t header_offset = 0;
};

// Strings are written as a 32-bit length and then their bytes, with no terminator. Each entry adds
// 24 bytes to its name: name length, a zero word, size and header offset. One info "ab" and no
// entries give 4 + 4 + 2 + 4 = 14 bytes.
inline std::vector<std::uint8_t> DirectoryRecord(const std::vector<std::string>& infos,
                                                 const std::vector<DirectoryEntry>& entries)
{
    std::vector<std::uint8_t> record;
    Append32(record, static_cast<std::uint32_t>(infos.size()));
    for (const std::string& info : infos) {
        Append32(record, static_cast<std::uint32_t>(info.size()));
        record.insert(record.end(), info.begin(), info.end());
    }
    Append32(record, static_cast<std::uint32_t>(entries.size()));
    for (const DirectoryEntry& entry : entries) {
        Append32(record, static_cast<std::uint32_t>(entry.name.size()));
        record.insert(record.end(), entry.name.begin(), entry.name.end());
        Append32(record, 0);
        Append64(record, entry.size);
        Append64(record, entry.header_offset);
    }
    return record;
}

// The counter behind Fill runs on between calls, so a second Write on the same object draws
// different keys from the first.
class ArchiveForge
{
public:
    explicit ArchiveForge(ForgeOptions options) : options_(std::move(options)) {}

    // Where the entries' headers will lie, in order, once Write lays them out.
    std::vector<std::uint64_t> HeaderOffsets(const std::vector<ForgedEntry>& entries) const
    {
        std::vector<std::uint64_t> offsets;
        std::uint64_t at = options_.image.size() + fmt::kArchiveHeaderSize + fmt::kKeyHeaderSize;
        for (const ForgedEntry& entry : entries) {
            offsets.push_back(at);
            // Steps by the real padded stream, not by stated_stream_length, so an entry that lies
            // about its length does not move the headers after it. This sum must stay in step with
            // what WriteEntry appends.
            at += fmt::kEntryHeaderSize + fmt::RoundUpToBlock(entry.stream.size());
        }
        return offsets;
    }

    // The whole archive: image, headers, the entries, then the directory
    // holding the record given as pieces.
    std::vector<std::uint8_t> Write(const std::vector<ForgedEntry>& entries, const Pieces& record)
    {
        std::vector<std::uint8_t> out(options_.image);
        const std::uint32_t flags = options_.phrase.empty() ? fmt::kFlagNoPhrase : 0;
        Append32(out, flags);
        Append32(out, 0);
        Append32(out, 0);
        // Kept as an index, since appending entries may reallocate the vector and leave a pointer
        // dangling. The header is filled in last because it states where the directory starts,
        // known only after the entries are written.
        const std::size_t key_header = out.size();
        out.resize(out.size() + fmt::kKeyHeaderSize);
        Fill(data_key_, sizeof data_key_);
        Fill(mac_key_, sizeof mac_key_);
        // Must come after the data key is drawn and before the first WriteEntry, as entry headers
        // and the directory are both encrypted with this schedule.
        vc::extractor::BlowfishSetKey(data_schedule_, data_key_, fmt::kKeySize);
        for (const ForgedEntry& entry : entries)
            WriteEntry(entry, out);
        const std::uint64_t directory = out.size();
        WriteDirectory(record, out);
        WriteKeyHeader(directory, out.data() + key_header);
        return out;
    }

private:
    void Fill(std::uint8_t* out, std::size_t length)
    {
        // Takes the top byte of the counter times a constant, modulo 2^32. With next_ at 7 the
        // product is 1401181143 and the byte 83. Adding, dropping or reordering a Fill call
        // changes the bytes that later calls produce.
        for (std::size_t i = 0; i < length; ++i)
            out[i] = static_cast<std::uint8_t>((next_++ * 2654435761u) >> 24);
    }

    // The key is read as kKeySize bytes, and mac must have room for a whole SHA-1 digest.
    static void Hmac(const std::uint8_t* key, const std::uint8_t* bytes, std::size_t length,
                     std::uint8_t* mac)
    {
        vc::extractor::HmacSha1Context context;
        vc::extractor::HmacSha1Init(context, key, fmt::kKeySize);
        vc::extractor::HmacSha1Update(context, bytes, length);
        vc::extractor::HmacSha1Final(mac, context);
    }

    // Hashes the phrase followed by the salt, then passes the digest through Sha1Repeat with the
    // given count.
    void Stretch(const std::uint8_t* salt, std::uint32_t rounds, std::uint8_t* digest) const
    {
        vc::extractor::Sha1Context context;
        vc::extractor::Sha1Init(context);
        vc::extractor::Sha1Update(context, options_.phrase.data(), options_.phrase.size());
        vc::extractor::Sha1Update(context, salt, fmt::kSaltSize);
        vc::extractor::Sha1Final(digest, context);
        vc::extractor::Sha1Repeat(digest, rounds);
    }

    void WriteKeyHeader(std::uint64_t directory, std::uint8_t* header)
    {
        Put64(header, directory);
        // The salts have to be in the header before Stretch runs, because it reads them from
        // there.
        Fill(header + 8, fmt::kSaltSize);
        Put32(header + 28, options_.rounds_1);
        Fill(header + 32, fmt::kSaltSize);
        Put32(header + 52, options_.rounds_2);
        Fill(header + 56, fmt::kBlockSize);
        std::uint8_t key_1[vc::extractor::kSha1DigestSize];
        std::uint8_t key_2[vc::extractor::kSha1DigestSize];
        // Counts above the reader's ceiling are never stretched: the archive
        // is refused before, so its keys need not be right.
        const bool stretch = options_.rounds_1 <= fmt::kMaximumStretchRounds &&
                             options_.rounds_2 <= fmt::kMaximumStretchRounds;
        std::memset(key_1, 0, sizeof key_1);
        std::memset(key_2, 0, sizeof key_2);
        if (stretch) {
            Stretch(header + 8, options_.rounds_1, key_1);
            Stretch(header + 32, options_.rounds_2, key_2);
        }
        std::uint8_t block[fmt::kKeyBlockSize];
        // The block holds 4 filler bytes, the MAC at 4, the data key at 24 and the MAC key at 40.
        // The MAC covers just the two keys, under key_2; key_1 then encrypts the whole block,
        // filler included.
        Fill(block, 4);
        std::memcpy(block + 24, data_key_, fmt::kKeySize);
        std::memcpy(block + 40, mac_key_, fmt::kKeySize);
        Hmac(key_2, block + 24, 2 * fmt::kKeySize, block + 4);
        vc::extractor::BlowfishSchedule schedule;
        vc::extractor::BlowfishSetKey(schedule, key_1, fmt::kKeySize);
        std::uint8_t iv[fmt::kBlockSize];
        // The cipher gets a copy, so the IV stored in the header stays as filled.
        std::memcpy(iv, header + 56, sizeof iv);
        vc::extractor::BlowfishCbcEncrypt(schedule, iv, block, header + fmt::kKeyBlockOffset, sizeof block);
    }

    void WriteEntry(const ForgedEntry& entry, std::vector<std::uint8_t>& out)
    {
        std::uint8_t record[fmt::kEntryRecordSize] = {};
        // One run of filler supplies the entry's own cipher key at 20, its MAC key at 36 and its
        // IV at 52. The first 20 bytes are left for the record's MAC.
        Fill(record + 20, 2 * fmt::kKeySize + fmt::kBlockSize);
        // Taken over the plain stream, before padding and encryption.
        Hmac(record + 36, entry.stream.data(), entry.stream.size(), record + 60);
        Put64(record + 80, entry.size);
        Put64(record + 88, entry.stated_stream_length.value_or(entry.stream.size()));
        // Comes after all other fields are set, so that even a false size or stream length is
        // covered by a valid MAC.
        Hmac(mac_key_, record + 20, fmt::kEntryCheckedSize, record);
        std::uint8_t header[fmt::kEntryHeaderSize];
        Fill(header, fmt::kBlockSize);
        std::uint8_t iv[fmt::kBlockSize];
        std::memcpy(iv, header, sizeof iv);
        vc::extractor::BlowfishCbcEncrypt(data_schedule_, iv, record, header + 8, sizeof record);
        out.insert(out.end(), header, header + sizeof header);

        std::vector<std::uint8_t> data(entry.stream);
        // CBC works on whole blocks, so the tail is zero-filled; with Blowfish's 8-byte blocks a
        // 13-byte stream takes 16.
        data.resize(fmt::RoundUpToBlock(data.size()), 0);
        vc::extractor::BlowfishSchedule schedule;
        vc::extractor::BlowfishSetKey(schedule, record + 20, fmt::kKeySize);
        std::memcpy(iv, record + 52, sizeof iv);
        vc::extractor::BlowfishCbcEncrypt(schedule, iv, data.data(), data.data(), data.size());
        out.insert(out.end(), data.begin(), data.end());
    }

    void WriteDirectory(const Pieces& record, std::vector<std::uint8_t>& out)
    {
        const std::vector<std::uint8_t> compressed = Deflate(record);
        std::vector<std::uint8_t> sealed(fmt::RoundUpToBlock(fmt::kDirectorySealedHead + compressed.size()),
                                         0);
        // The stated length is that of the expanded record, cut to its low 32 bits.
        Put32(sealed.data() + 20, static_cast<std::uint32_t>(Length(record)));
        Put32(sealed.data() + 24, static_cast<std::uint32_t>(compressed.size()));
        std::memcpy(sealed.data() + fmt::kDirectorySealedHead, compressed.data(), compressed.size());
        // Starts at the two length fields and stops at the end of the compressed bytes, leaving
        // the zero padding outside the MAC.
        Hmac(mac_key_, sealed.data() + 20, 8 + compressed.size(), sealed.data());
        std::uint8_t head[fmt::kDirectoryFixedSize];
        // Counts this unencrypted head and the padding as well as the sealed bytes.
        Put32(head, static_cast<std::uint32_t>(fmt::kDirectoryFixedSize + sealed.size()));
        Fill(head + 4, fmt::kBlockSize);
        std::uint8_t iv[fmt::kBlockSize];
        std::memcpy(iv, head + 4, sizeof iv);
        vc::extractor::BlowfishCbcEncrypt(data_schedule_, iv, sealed.data(), sealed.data(), sealed.size());
        out.insert(out.end(), head, head + sizeof head);
        out.insert(out.end(), sealed.begin(), sealed.end());
    }

    ForgeOptions options_;
    std::uint32_t next_ = 7;
    std::uint8_t data_key_[fmt::kKeySize] = {};
    std::uint8_t mac_key_[fmt::kKeySize] = {};
    vc::extractor::BlowfishSchedule data_schedule_ = {};
};

// The zlib stream of the given bytes.
inline std::vector<std::uint8_t> Stream(const Pieces& pieces)
{
    // Fits ForgedEntry::stream; Length of the same pieces gives the matching true size.
    return Deflate(pieces);
}

} // namespace vc::test::forged_archive
