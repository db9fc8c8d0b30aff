// Feeds hostile password archives to the extractor's reading library, in two
// modes chosen by the input's first bytes:
// - raw (any input that does not start with "PLN:"): the input is an archive
//   whose extractor image has length 0 (offsets count from the input's start).
//   Nearly every mutation stops at a MAC; this mode fuzzes what lies before.
// - plain ("PLN:" first): the input is the archive's plain content, and a
//   valid archive is written around it under a fixed phrase, so that the
//   directory parser, the names, the sizes and the inflating of the entries
//   are what is fuzzed. After the tag: an entry count byte (its low four
//   bits, at most 4 are taken; its high four bits make every entry's header
//   state a stream that many half headers longer than it is, over the next
//   entry's header), per entry its zlib stream's length (u16), the stream and
//   the uncompressed size its header states (u64); the rest is the directory
//   record. Entry headers lie at fixed places after the key header, in order.
// Either way the archive is opened, unlocked, its directory read and every
// entry extracted into a sink that counts bytes; the archive is read about
// once, whatever its headers claim. The seeds are archives of the writer
// without a phrase (raw) and forged plain layouts.
#include "extractor/archive_reader.h"
#include "support/forged_password_archive.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

namespace fmt = vc::archive_format;
namespace forge = vc::test::forged_archive;

constexpr char kPlainTag[] = "PLN:";
constexpr char kPhrase[] = "fuzz";

struct CountingSink
{
    std::uint64_t bytes = 0;
};

// The archive in memory, and how much of it the reader has read.
struct CountingArchive
{
    const std::uint8_t* bytes;
    std::size_t size;
    std::uint64_t read = 0;
};

bool ReadCounting(void* context, std::uint64_t offset, void* out, std::size_t length)
{
    auto* archive = static_cast<CountingArchive*>(context);
    if (offset > archive->size || length > archive->size - offset)
        return false;
    std::memcpy(out, archive->bytes + offset, length);
    archive->read += length;
    return true;
}

// The plain layout after the tag, wrapped in a valid archive.
std::vector<std::uint8_t> WrapPlainLayout(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    const auto take = [&](std::size_t n, std::uint64_t& value) {
        value = 0;
        for (std::size_t i = 0; i < n && at < size; ++i, ++at)
            value |= std::uint64_t{data[at]} << (8 * i);
    };
    std::uint64_t count = 0;
    take(1, count);
    const std::uint64_t overstated = (count >> 4) * (fmt::kEntryHeaderSize / 2);
    std::vector<forge::ForgedEntry> entries;
    for (std::uint64_t i = 0; i < (count & 0x0F) % 5; ++i) {
        std::uint64_t length = 0;
        take(2, length);
        forge::ForgedEntry entry;
        const std::size_t available = size - at < length ? size - at : static_cast<std::size_t>(length);
        entry.stream.assign(data + at, data + at + available);
        at += available;
        take(8, entry.size);
        if (overstated > 0)
            entry.stated_stream_length = entry.stream.size() + overstated;
        entries.push_back(std::move(entry));
    }
    forge::ForgeOptions options;
    options.phrase = kPhrase;
    forge::ArchiveForge writer(options);
    return writer.Write(entries, {forge::Piece{std::vector<std::uint8_t>(data + at, data + size), 1}});
}

void Extract(const std::uint8_t* data, std::size_t size, const char* phrase)
{
    using vc::extractor::ArchiveError;
    CountingArchive archive{data, size};
    vc::extractor::ArchiveSource source;
    source.context = &archive;
    source.read_at = &ReadCounting;
    source.size = size;
    vc::extractor::ArchiveReader reader(source, 0);
    // Stored counts are the archive's to choose; a bound keeps each input quick.
    reader.SetMaximumRounds(64);
    if (reader.Open() != ArchiveError::kNone ||
        reader.Unlock(reinterpret_cast<const std::uint8_t*>(phrase), std::strlen(phrase)) !=
            ArchiveError::kNone ||
        reader.ReadDirectory() != ArchiveError::kNone)
        return;
    CountingSink counter;
    vc::extractor::EntrySink sink;
    sink.context = &counter;
    sink.begin = [](void*, const vc::extractor::ArchiveEntry&) { return ArchiveError::kNone; };
    sink.write = [](void* context, const std::uint8_t*, std::size_t length) {
        static_cast<CountingSink*>(context)->bytes += length;
        return true;
    };
    sink.finish = [](void*, bool) { return ArchiveError::kNone; };
    for (std::uint32_t i = 0; i < reader.EntryCount(); ++i) {
        std::uint64_t size = 0;
        std::uint64_t compressed = 0;
        // An entry is never given more bytes than its size says.
        if (reader.ReadEntrySizes(i, size, compressed) == ArchiveError::kNone &&
            reader.ExtractEntry(i, sink) == ArchiveError::kNone && counter.bytes != reader.Entry(i).size)
            __builtin_trap();
        if (counter.bytes > reader.Entry(i).size)
            __builtin_trap();
        counter.bytes = 0;
    }
    // Each entry's header is read twice (sizes, then extraction), its data
    // and everything else once.
    if (archive.read > 2 * std::uint64_t{size})
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t tag = sizeof kPlainTag - 1;
    if (size >= tag && std::memcmp(data, kPlainTag, tag) == 0) {
        const std::vector<std::uint8_t> archive = WrapPlainLayout(data + tag, size - tag);
        Extract(archive.data(), archive.size(), kPhrase);
    } else {
        Extract(data, size, "");
    }
    return 0;
}
