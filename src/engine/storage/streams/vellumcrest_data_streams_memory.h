/*
 * Declares an input stream whose whole content is in memory from construction on, so that reading
 * it involves no file and no short reads. Its state is a block, its size and the start of the
 * current chunk; the inline queries derive their answers from these.
 */
#pragma once
// A block of memory read as a chunked constructor stream (the bytes are
// copied; the copy is wiped when the stream ends or is destroyed).
#include "engine/storage/streams/vellumcrest_data_streams.h"

class MemoryConstructorInputStream : public ConstructorInputStream
{
public:
    MemoryConstructorInputStream(std::uint32_t chunk_size, std::uint64_t resume_offset,
                                 std::uint64_t object_id, std::uint32_t version,
                                 std::unique_ptr<OutputStreamArray> output_streams, const std::uint8_t* data,
                                 std::uint32_t size);
    // Takes the block over instead of copying it.
    MemoryConstructorInputStream(std::uint32_t chunk_size, std::uint64_t resume_offset,
                                 std::uint64_t object_id, std::uint32_t version,
                                 std::unique_ptr<OutputStreamArray> output_streams,
                                 vc::platform::SecureBytes data);

    bool ProcessNextChunk() override;
    bool IsChunkValid() const override { return chunk_valid_ && position_ < size_; }
    const std::uint8_t* GetChunk() const override;
    std::uint32_t GetChunkSize() const override;
    bool IsEndOfData() const override { return end_of_data_; }
    // Widened to 64 bits so the sum cannot wrap. With 10 bytes and chunks of 4 it is false at
    // position 4 (8 < 10) and true at 8; an empty block gives true at once.
    bool IsLastChunk() const override { return std::uint64_t{position_} + chunk_size_ >= size_; }
    void Abort() override;
    double GetProgress() const override;
    std::uint64_t GetTotalSize() const override { return size_; }
    // The whole block is held throughout, so the chunk size plays no part.
    std::uint32_t GetMemoryUsage() const override { return size_; }
    std::uint32_t GetCostWeight() const override { return 100; }
    const std::uint8_t* GetMetadata() override { return nullptr; }
    std::uint32_t GetMetadataSize() override { return 0; }

private:
    // Must stay declared before size_, which the second constructor initializes from data_.size().
    vc::platform::SecureBytes data_;
    std::uint32_t size_;
    std::uint32_t position_ = 0;
    bool end_of_data_ = false;
};
