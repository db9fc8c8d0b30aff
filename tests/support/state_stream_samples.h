#pragma once
// Streams for the tests of the user interface's stored state: bytes that do
// not compress, a source of them (or one that fails after some chunks) and a
// destination that records what it received, even after the engine deleted
// it. Needs no GoogleTest.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vc::test {

using Bytes = std::vector<std::uint8_t>;

// Bytes deflate cannot shrink, so a stream of n bytes spans n / chunk chunks.
inline Bytes noise(std::size_t size, std::uint32_t seed)
{
    Bytes out(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return out;
}

inline std::unique_ptr<ConstructorInputStream> source_of(const Bytes& bytes)
{
    return std::make_unique<MemoryConstructorInputStream>(16, 0, 0, 0, nullptr, bytes.data(),
                                                          static_cast<std::uint32_t>(bytes.size()));
}

// A source that refuses its chunk after the first `good` chunks.
class FailingSource : public MemoryConstructorInputStream
{
public:
    FailingSource(const Bytes& bytes, int good)
        : MemoryConstructorInputStream(16, 0, 0, 0, nullptr, bytes.data(),
                                       static_cast<std::uint32_t>(bytes.size())),
          good_(good)
    {}
    bool ProcessNextChunk() override
    {
        if (good_-- <= 0)
            return Fail(vc::refuse("FailingSource", "read error"));
        return MemoryConstructorInputStream::ProcessNextChunk();
    }

private:
    int good_;
};

// What a destination received, kept after the engine deletes it.
struct Received
{
    Bytes bytes;
    bool ended = false;
    bool deleted = false;
    bool aborted = false;
};

class RecordingDestination : public OutputStream
{
public:
    RecordingDestination(Received* received, bool refuse_data)
        : received_(received), refuse_data_(refuse_data)
    {}
    ~RecordingDestination() override { received_->deleted = true; }
    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool) override
    {
        if (refuse_data_)
            return Fail(vc::refuse("RecordingDestination", "disk full"));
        received_->bytes.insert(received_->bytes.end(), data, data + size);
        return true;
    }
    bool SetEndOfData() override
    {
        received_->ended = true;
        return true;
    }
    void Abort() override { received_->aborted = true; }

private:
    Received* received_;
    bool refuse_data_;
};

inline std::unique_ptr<OutputStream> destination(Received* received, bool refuse_data = false)
{
    return std::make_unique<RecordingDestination>(received, refuse_data);
}

} // namespace vc::test
