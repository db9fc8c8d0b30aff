/*
 * Serves a block held in memory as successive chunks, without copying them out: GetChunk points
 * into the block at position_, and GetChunkSize gives what is left there, up to a chunk.
 * ProcessNextChunk moves position_ and pushes to the outputs, and sets end_of_data_ once a call
 * finds position_ at the end.
 */
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <algorithm>

MemoryConstructorInputStream::MemoryConstructorInputStream(std::uint32_t chunk_size,
                                                           std::uint64_t resume_offset,
                                                           std::uint64_t object_id, std::uint32_t version,
                                                           std::unique_ptr<OutputStreamArray> output_streams,
                                                           const std::uint8_t* data, std::uint32_t size)
    : ConstructorInputStream(chunk_size, resume_offset, object_id, version, std::move(output_streams)),
      size_(size)
{
    // A null pointer with a non-zero size must also give size_ 0, or position_ < size_ would
    // announce bytes that are not there.
    if (data != nullptr && size > 0)
        data_ = vc::platform::SecureBytes(data, size);
    else
        size_ = 0;
}

MemoryConstructorInputStream::MemoryConstructorInputStream(std::uint32_t chunk_size,
                                                           std::uint64_t resume_offset,
                                                           std::uint64_t object_id, std::uint32_t version,
                                                           std::unique_ptr<OutputStreamArray> output_streams,
                                                           vc::platform::SecureBytes data)
    : ConstructorInputStream(chunk_size, resume_offset, object_id, version, std::move(output_streams)),
      data_(std::move(data)), size_(static_cast<std::uint32_t>(data_.size()))
{
    // The cast to 32 bits above would silently shorten a larger block.
    VC_CHECK(data_.size() <= UINT32_MAX, "MemoryConstructorInputStream::MemoryConstructorInputStream");
}

const std::uint8_t* MemoryConstructorInputStream::GetChunk() const
{
    if (data_.empty() || !IsChunkValid())
        VC_FATAL("MemoryConstructorInputStream::GetChunk");
    return data_.data() + position_;
}

std::uint32_t MemoryConstructorInputStream::GetChunkSize() const
{
    // The inner min keeps the subtraction from wrapping. With 10 bytes and chunks of 4, position 8
    // gives 2 and position 10 gives 0.
    return std::min(chunk_size_, size_ - std::min(position_, size_));
}

bool MemoryConstructorInputStream::ProcessNextChunk()
{
    chunk_valid_ = true;
    if (end_of_data_)
        VC_FATAL_TEXT("MemoryConstructorInputStream::ProcessNextChunk", "illegal state");
    VC_CHECK(chunk_size_ > 0, "MemoryConstructorInputStream::ProcessNextChunk");
    if (position_ >= size_) {
        end_of_data_ = true;
        return PushChunkToOutputs();
    }
    // The first chunk stays at position 0. The sum is taken in 64 bits, as it could wrap in 32 for
    // a block near 4 GiB.
    if (total_ > 0)
        position_ = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{position_} + chunk_size_, size_));
    return PushChunkToOutputs();
}

void MemoryConstructorInputStream::Abort()
{
    AbortOutputStreams();
    data_.clear();
    // With size_ at 0 no chunk is valid and progress reads 1.0.
    size_ = 0;
    position_ = 0;
}

double MemoryConstructorInputStream::GetProgress() const
{
    if (end_of_data_ || size_ == 0)
        return 1.0;
    return StreamProgress(position_, size_);
}
