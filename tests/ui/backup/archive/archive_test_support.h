#pragma once
// Shared by the password archive's tests: scripted random bytes, a test clock,
// files of given content, and the extractor's reading library over a file.
#include "extractor/archive_format.h"
#include "extractor/archive_reader.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vc::test::archive {

// Random bytes as a counter: every draw differs from the one before, and the
// same script draws the same bytes in every run.
struct ScriptedRandom
{
    std::uint32_t next = 1;
    std::uint32_t draws = 0;
    // Called with the number of the draw (1, 2, ...) before it is answered.
    std::function<void(std::uint32_t)> on_draw;

    bool operator()(std::uint32_t count, bool non_zero, std::uint8_t* out)
    {
        ++draws;
        if (on_draw)
            on_draw(draws);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t byte = static_cast<std::uint8_t>(next * 2654435761u >> 24);
            if (non_zero && byte == 0)
                byte = 1;
            out[i] = byte;
            ++next;
        }
        return true;
    }
};

// A clock that moves a second at each reading: the key stretching then ends
// at its 10,000 rounds.
inline std::function<std::uint64_t()> SteppingClock()
{
    auto now = std::make_shared<std::uint64_t>(5000);
    return [now] { return *now += 1000; };
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(n);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

inline std::uint32_t Load32(const std::vector<std::uint8_t>& bytes, std::uint64_t at)
{
    return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8) |
           (std::uint32_t{bytes[at + 2]} << 16) | (std::uint32_t{bytes[at + 3]} << 24);
}

inline std::uint64_t Load64(const std::vector<std::uint8_t>& bytes, std::uint64_t at)
{
    return std::uint64_t{Load32(bytes, at)} | (std::uint64_t{Load32(bytes, at + 4)} << 32);
}

// Where the key header of an archive file lies.
inline std::uint64_t KeyHeaderOffset(const std::vector<std::uint8_t>& archive)
{
    return vc::archive_format::kExtractorImageSize + vc::archive_format::kArchiveHeaderSize +
           Load32(archive, vc::archive_format::kExtractorImageSize + 4);
}

// Collects extracted entries in memory.
struct MemorySink
{
    std::vector<std::uint8_t> bytes;
    bool began = false;
    bool kept = false;

    vc::extractor::EntrySink Make()
    {
        vc::extractor::EntrySink sink;
        sink.context = this;
        sink.begin = [](void* context, const vc::extractor::ArchiveEntry&) {
            auto* self = static_cast<MemorySink*>(context);
            self->bytes.clear();
            self->began = true;
            return vc::extractor::ArchiveError::kNone;
        };
        sink.write = [](void* context, const std::uint8_t* data, std::size_t length) {
            auto* self = static_cast<MemorySink*>(context);
            self->bytes.insert(self->bytes.end(), data, data + length);
            return true;
        };
        sink.finish = [](void* context, bool keep) {
            static_cast<MemorySink*>(context)->kept = keep;
            return vc::extractor::ArchiveError::kNone;
        };
        return sink;
    }
};

// An archive read in memory with the extractor's library.
struct OpenedArchive
{
    std::vector<std::uint8_t> bytes;
    vc::extractor::MemoryArchive memory{nullptr, 0};
    vc::extractor::ArchiveSource source;
    vc::extractor::ArchiveReader reader;

    explicit OpenedArchive(std::vector<std::uint8_t> archive)
        : bytes(std::move(archive)), memory{bytes.data(), bytes.size()},
          source(vc::extractor::MakeMemorySource(memory)),
          reader(source, vc::archive_format::kExtractorImageSize)
    {}

    // Open, unlock and read the directory: the first error on the way.
    vc::extractor::ArchiveError Unlock(const std::string& phrase)
    {
        auto error = reader.Open();
        if (error == vc::extractor::ArchiveError::kNone)
            error = reader.Unlock(reinterpret_cast<const std::uint8_t*>(phrase.data()), phrase.size());
        if (error == vc::extractor::ArchiveError::kNone)
            error = reader.ReadDirectory();
        return error;
    }

    std::string Info(std::uint32_t index) const
    {
        return std::string(reader.Info(index).bytes, reader.Info(index).length);
    }
    std::string Name(std::uint32_t index) const
    {
        return std::string(reader.Entry(index).name.bytes, reader.Entry(index).name.length);
    }
};

} // namespace vc::test::archive
