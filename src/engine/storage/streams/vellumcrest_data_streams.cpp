/*
 * Carries the shared half of chunk passing: counting chunks, fanning them out to outputs, pulling
 * from a source and measuring progress. A stage exposes its current chunk through the virtual
 * accessors, and PushChunkToOutputs reads it there, adds its size to total_ and feeds the outputs.
 * Both total_ and the output list live in the base class, so outputs have to be attached before
 * the first counted chunk. The free functions work from the consumer's side, turning a source's
 * state into result codes.
 */
#include "engine/storage/streams/vellumcrest_data_streams.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <cstring>

void OutputStream::SetMetadata(vc::platform::SecureBytes metadata)
{
    metadata_ = std::move(metadata);
}

InputStream::InputStream(std::uint32_t chunk_size, std::uint64_t resume_offset, std::uint64_t object_id,
                         std::uint32_t version, std::unique_ptr<OutputStreamArray> output_streams)
    : chunk_size_(chunk_size), resume_offset_(resume_offset), object_id_(object_id), version_(version),
      output_streams_(std::move(output_streams))
{}

InputStream::~InputStream() = default;

void InputStream::SetChunkSize(std::uint32_t size)
{
    chunk_size_ = size;
}

// A valid chunk takes precedence over the end of data, so the outputs are ended only by a call
// that finds no valid chunk. The first output to fail stops the loop and its refusal becomes this
// stream's own; outputs after it miss the chunk, and none is aborted here.
bool InputStream::PushChunkToOutputs()
{
    const bool chunk_valid = IsChunkValid();
    // Counted even with no outputs, because GetChunkOffset subtracts the current size from total_:
    // after chunks of 4096 and 904 bytes, total_ is 5000 and the offset 4096.
    if (chunk_valid)
        total_ += GetChunkSize();
    if (!output_streams_)
        return true;
    if (chunk_valid) {
        const bool is_last = IsLastChunk();
        const std::uint32_t size = GetChunkSize();
        const std::uint8_t* chunk = GetChunk();
        for (const auto& output : *output_streams_) {
            if (!output->AppendData(chunk, size, is_last))
                return Fail(output->failure());
        }
        return true;
    }
    if (IsEndOfData()) {
        for (const auto& output : *output_streams_) {
            if (!output->SetEndOfData())
                return Fail(output->failure());
        }
    }
    return true;
}

void InputStream::AbortOutputStreams()
{
    if (!output_streams_)
        return;
    for (const auto& output : *output_streams_)
        output->Abort();
}

void InputStream::SetOutputStreamsMetadata(vc::platform::SecureBytes metadata)
{
    if (metadata.empty() || !output_streams_)
        return;
    for (const auto& output : *output_streams_)
        output->SetMetadata(vc::platform::SecureBytes(metadata.data(), metadata.size()));
}

void InputStream::SetOutputStreams(std::unique_ptr<OutputStreamArray> output_streams)
{
    // Once total_ is above 0, a newly attached output would have missed the start of the data.
    if (!output_streams || output_streams_ || total_ > 0)
        VC_FATAL("InputStream::SetOutputStreams");
    output_streams_ = std::move(output_streams);
}

void InputStream::InvalidateChunk()
{
    if (!chunk_valid_ || !IsChunkValid())
        VC_FATAL("InputStream::InvalidateChunk");
    chunk_valid_ = false;
}

ReconstructorInputStream::ReconstructorInputStream(std::uint32_t chunk_size, std::uint64_t resume_offset,
                                                   std::uint64_t object_id, std::uint32_t version,
                                                   std::unique_ptr<OutputStreamArray> output_streams,
                                                   const std::uint8_t* metadata, std::uint32_t metadata_size,
                                                   const ReconstructorInputStream* upstream)
    : InputStream(chunk_size, resume_offset, object_id, version, std::move(output_streams))
{
    // A non-null pointer wins even with size 0; upstream is asked only when the pointer is null.
    if (metadata != nullptr)
        metadata_ = vc::platform::SecureBytes(metadata, metadata_size);
    else if (upstream != nullptr)
        metadata_ = upstream->GetSlaveMetadata();
}

double StreamProgress(std::uint64_t done, std::uint64_t total_size)
{
    if (total_size == 0)
        return 1.0;
    const double progress = static_cast<double>(done) / static_cast<double>(total_size);
    // Large counts lose precision as doubles: 2^60 - 1 of 2^60 would divide to exactly 1.0.
    if (done < total_size && progress >= 1.0)
        return 0.9999999;
    return progress;
}

StreamChunkResult GetNextStreamChunk(InputStream* stream, bool wait)
{
    if (stream->IsEndOfData())
        return StreamChunkResult::end_of_data;
    do {
        if (!stream->ProcessNextChunk())
            return StreamChunkResult::failed;
    } while (wait && !stream->IsChunkValid() && !stream->IsEndOfData());
    if (stream->IsEndOfData())
        return StreamChunkResult::end_of_data;
    return stream->IsChunkValid() ? StreamChunkResult::chunk : StreamChunkResult::pending;
}

StreamFillResult GetUnbufferedStreamData(InputStream* stream, std::uint8_t* buffer, std::uint64_t size,
                                         std::uint64_t* count)
{
    // Whole chunks are copied straight into the buffer, so with any other size a full chunk could
    // overrun the space left.
    if (stream->chunk_size() == 0 || size % stream->chunk_size() != 0)
        VC_FATAL_TEXT("GetUnbufferedStreamData", "illegal use of function");
    *count = 0;
    std::uint64_t wanted = size;
    while (wanted > 0) {
        // A short final chunk leaves wanted above 0 and the next pass meets the end: with
        // 4096-byte chunks and size 8192, a 5000-byte source gives count 5000 and end_of_data.
        if (stream->IsEndOfData())
            return StreamFillResult::end_of_data;
        do {
            if (!stream->ProcessNextChunk())
                return StreamFillResult::failed;
        } while (!stream->IsChunkValid() && !stream->IsEndOfData());
        if (stream->IsEndOfData())
            return StreamFillResult::end_of_data;
        const std::uint32_t chunk_size = stream->GetChunkSize();
        VC_CHECK(chunk_size <= wanted, "GetUnbufferedStreamData");
        std::memcpy(buffer + *count, stream->GetChunk(), chunk_size);
        *count += chunk_size;
        wanted -= chunk_size;
    }
    return StreamFillResult::filled;
}

std::string GetParentDirectory(const std::string& path)
{
    // UTF-8 never uses the byte of a backslash inside a multibyte character,
    // so a plain search is multibyte-aware.
    const std::size_t last = path.rfind('\\');
    // "a\b\c" gives "a\b", while "\a" gives an empty string, just as "a" does.
    return last == std::string::npos ? std::string() : path.substr(0, last);
}
