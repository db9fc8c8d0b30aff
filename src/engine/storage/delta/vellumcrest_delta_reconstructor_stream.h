#pragma once
// Rebuilds a new version from the previous version's content (the base) and
// its delta stream, window by window in bounded memory. The delta stream and
// its metadata come from another user's client through the server: every
// size is checked, and a malformed stream makes ProcessNextChunk fail with a
// trace-log line, kept as failure(), instead of ending the process.
#include "engine/storage/delta/vellumcrest_delta_reconstructor.h"
#include "engine/storage/delta/vellumcrest_delta_stream_format.h"
#include "engine/storage/streams/vellumcrest_data_streams.h"

class DeltaReconstructorInputStream : public ReconstructorInputStream
{
public:
    // Without a metadata block, the delta stream (when it is a reconstructor)
    // supplies it through GetSlaveMetadata. The metadata is checked at once; a
    // refused block is logged, kept as failure(), and the stream's first
    // ProcessNextChunk fails.
    DeltaReconstructorInputStream(std::uint32_t chunk_size, std::uint64_t resume_offset,
                                  std::uint64_t object_id, std::uint32_t version,
                                  std::unique_ptr<OutputStreamArray> output_streams,
                                  const std::uint8_t* metadata, std::uint32_t metadata_size,
                                  std::unique_ptr<InputStream> delta, std::unique_ptr<InputStream> base,
                                  DeltaReconstructor* reconstructor);

    bool ProcessNextChunk() override;
    bool IsChunkValid() const override;
    const std::uint8_t* GetChunk() const override;
    std::uint32_t GetChunkSize() const override;
    bool IsEndOfData() const override { return end_of_data_; }
    bool IsLastChunk() const override { return total_ == format_.target_size; }
    void Abort() override;
    double GetProgress() const override;
    std::uint64_t GetTotalSize() const override;
    std::uint32_t GetMemoryUsage() const override;
    std::uint32_t GetCostWeight() const override;
    vc::platform::SecureBytes GetSlaveMetadata() const override;

    // False when the metadata was refused at construction.
    bool metadata_valid() const { return metadata_valid_; }

private:
    bool Present();
    // Logs a refusal of the delta stream and keeps it.
    bool Refuse(const char* reason);
    // The next encoded window of the delta stream: true with `window` null when
    // the delta stream has ended cleanly between windows.
    bool TakeNextWindow(const std::uint8_t** window, std::uint64_t* size);
    // Appends the delta stream's next chunk; false when it failed.
    bool PullDeltaChunk(StreamChunkResult* result);
    void Release();

    std::unique_ptr<InputStream> delta_;
    std::unique_ptr<InputStream> base_;
    DeltaReconstructor* reconstructor_;
    DeltaStreamMetadata format_;
    bool metadata_valid_ = false;
    bool failed_ = false;
    bool end_of_data_ = false;
    // The bytes not yet handed out are output_[output_start_, + output_fill_).
    vc::platform::SecureBytes output_;
    std::size_t output_start_ = 0;
    std::size_t output_fill_ = 0;
    std::uint32_t presented_ = 0;
    DeltaReferenceWindow window_;
    bool allocated_ = false;
    vc::platform::SecureBytes delta_buffer_;
    std::size_t delta_fill_ = 0;
    std::uint64_t last_window_size_ = 0;
    std::uint64_t windows_done_ = 0;
};
