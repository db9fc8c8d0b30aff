// Feeds hostile password archives to the extractor's reading library: the
// input is an archive whose extractor image has length 0 (offsets count from
// the input's start). It is opened, unlocked with the empty phrase, its
// directory read and every entry extracted into a sink that counts bytes. The
// seeds are archives of the writer without a phrase, so that mutations reach
// the directory and the entries.
#include "extractor/archive_reader.h"

#include <cstddef>
#include <cstdint>

namespace {

struct CountingSink
{
    std::uint64_t bytes = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using vc::extractor::ArchiveError;
    vc::extractor::MemoryArchive memory{data, size};
    const vc::extractor::ArchiveSource source = vc::extractor::MakeMemorySource(memory);
    vc::extractor::ArchiveReader reader(source, 0);
    // Stored counts are the archive's to choose; a bound keeps each input quick.
    reader.SetMaximumRounds(64);
    if (reader.Open() != ArchiveError::kNone || reader.Unlock(nullptr, 0) != ArchiveError::kNone ||
        reader.ReadDirectory() != ArchiveError::kNone)
        return 0;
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
        if (reader.ReadEntrySizes(i, size, compressed) == ArchiveError::kNone &&
            reader.ExtractEntry(i, sink) == ArchiveError::kNone &&
            counter.bytes > reader.Entry(i).size + (1u << 30))
            __builtin_trap();
        counter.bytes = 0;
    }
    return 0;
}
