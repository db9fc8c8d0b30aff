#pragma once
// Produces the delta stream of a new version against the previous one: the
// target is cut into blocks of B bytes and each block is encoded against a
// sliding window of the reference around the same position, so memory stays
// bounded by the window sizes whatever the version's size.
#include "engine/storage/delta/vellumcrest_delta_computor.h"
#include "engine/storage/delta/vellumcrest_delta_stream_format.h"
#include "engine/storage/streams/vellumcrest_data_streams.h"

class DeltaConstructorInputStream : public ConstructorInputStream
{
public:
    // B must be even and above 0; M at least 1; W at least 4. The reference's
    // chunk size becomes B / 2 and the target's B.
    DeltaConstructorInputStream(std::uint32_t chunk_size, std::uint64_t resume_offset,
                                std::uint64_t object_id, std::uint32_t version,
                                std::unique_ptr<OutputStreamArray> output_streams, std::uint32_t block_size,
                                std::unique_ptr<InputStream> reference,
                                std::unique_ptr<ConstructorInputStream> target, DeltaComputor* computor,
                                std::uint8_t window_factor, std::uint8_t minimum_copy);

    bool ProcessNextChunk() override;
    bool IsChunkValid() const override;
    const std::uint8_t* GetChunk() const override;
    std::uint32_t GetChunkSize() const override;
    bool IsEndOfData() const override { return end_of_data_; }
    bool IsLastChunk() const override;
    void Abort() override;
    double GetProgress() const override;
    std::uint64_t GetTotalSize() const override;
    std::uint32_t GetMemoryUsage() const override;
    std::uint32_t GetCostWeight() const override;
    const std::uint8_t* GetMetadata() override;
    std::uint32_t GetMetadataSize() override;

    std::uint64_t window_count() const { return window_count_; }

private:
    bool Present();
    void Release();

    std::unique_ptr<InputStream> reference_;
    std::unique_ptr<ConstructorInputStream> target_;
    DeltaComputor* computor_;
    std::uint32_t block_size_;
    std::uint8_t window_factor_;
    std::uint8_t minimum_copy_;
    bool end_of_data_ = false;
    bool target_ended_ = false;
    vc::platform::SecureBytes output_;
    std::size_t output_fill_ = 0;
    std::uint32_t presented_ = 0;
    DeltaReferenceWindow window_;
    bool allocated_ = false;
    std::uint64_t target_read_ = 0;
    std::uint64_t window_count_ = 0;
    double target_progress_at_window_ = 0.0;
    std::uint64_t last_encoding_start_ = 0;
    std::uint64_t last_encoding_size_ = 0;
    std::uint64_t bytes_encoded_ = 0;
    vc::platform::SecureBytes metadata_;
    bool metadata_final_ = false;
};
