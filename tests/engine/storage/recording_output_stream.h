#pragma once
// An output stream that records what it is given, and can be told to fail.
#include "engine/storage/streams/vellumcrest_data_streams.h"

#include <string>
#include <vector>

namespace vc::test {

struct OutputRecord
{
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> chunk_sizes;
    std::vector<bool> last_flags;
    std::vector<std::uint8_t> metadata;
    int end_calls = 0;
    int abort_calls = 0;
};

class RecordingOutputStream : public OutputStream
{
public:
    explicit RecordingOutputStream(OutputRecord* record, int fail_at_chunk = -1)
        : record_(record), fail_at_chunk_(fail_at_chunk)
    {}
    void SetMetadata(vc::platform::SecureBytes metadata) override
    {
        record_->metadata.assign(metadata.data(), metadata.data() + metadata.size());
        OutputStream::SetMetadata(std::move(metadata));
    }
    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk) override
    {
        if (static_cast<int>(record_->chunk_sizes.size()) == fail_at_chunk_)
            return Fail(vc::Status::refused("disk full"));
        record_->bytes.insert(record_->bytes.end(), data, data + size);
        record_->chunk_sizes.push_back(size);
        record_->last_flags.push_back(is_last_chunk);
        return true;
    }
    bool SetEndOfData() override
    {
        ++record_->end_calls;
        return true;
    }
    void Abort() override { ++record_->abort_calls; }

private:
    OutputRecord* record_;
    int fail_at_chunk_;
};

inline std::unique_ptr<OutputStreamArray> recording_outputs(OutputRecord* record, int fail_at_chunk = -1)
{
    auto outputs = std::make_unique<OutputStreamArray>();
    outputs->push_back(std::make_unique<RecordingOutputStream>(record, fail_at_chunk));
    return outputs;
}

// Runs a stream to its end; false when a ProcessNextChunk failed.
inline bool drive(InputStream& stream, int max_calls = 1 << 24)
{
    while (!stream.IsEndOfData() && max_calls-- > 0)
        if (!stream.ProcessNextChunk())
            return false;
    return stream.IsEndOfData();
}

// Pulls chunks the way a transforming stage does until the stream ends or
// fails; returns end_of_data or failed (chunk when max_calls ran out).
inline StreamChunkResult pull_to_end(InputStream& stream, int max_calls = 1 << 24)
{
    StreamChunkResult result = StreamChunkResult::chunk;
    while (result == StreamChunkResult::chunk && max_calls-- > 0)
        result = GetNextStreamChunk(&stream, true);
    return result;
}

} // namespace vc::test
